/*
 * Keeps the base delegate's width and sets the height to rowHeight plus 2 pixels.
 */
#include "browse/treeitemdelegate.h"

RvTreeItemDelegate::~RvTreeItemDelegate() = default;

QSize RvTreeItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QItemDelegate::sizeHint(option, index).width(), rowHeight + 2);
}
