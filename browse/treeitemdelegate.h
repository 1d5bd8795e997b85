#ifndef QUORVIX_TREEITEMDELEGATE_H
#define QUORVIX_TREEITEMDELEGATE_H

#include <QItemDelegate>

// The row delegate of both file lists: it only fixes the row height. The tree
// views use uniform row heights, so this one height serves every row.
class RvTreeItemDelegate : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;
    ~RvTreeItemDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Row height in pixels without the 2-pixel margin.
    int rowHeight = 21;
};

#endif
