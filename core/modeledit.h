#ifndef QUORVIX_MODELEDIT_H
#define QUORVIX_MODELEDIT_H

#include <QList>

class QIcon;
class QStandardItem;
class QStandardItemModel;
class QString;

// Edits the cells of a QStandardItemModel in one batch. The model announces
// every QStandardItemModel::setItem() as a layout change, and a tree view lays
// out all its rows again for each one; here the cells change quietly and the
// views hear of the rows touched through one dataChanged() when the edit ends.
//
//     RvModelEdit edit(model);
//     edit.appendRows(cells, 4);
//     edit.setItem(row, 1, mark);
class RvModelEdit
{
public:
    explicit RvModelEdit(QStandardItemModel* model);
    ~RvModelEdit();

    // Appends cells.size() / columns rows, their cells in row order; a null
    // cell stays empty. The views hear of the new rows at once.
    void appendRows(const QList<QStandardItem*>& cells, int columns);
    // Puts `item` (or nothing, when null) into a cell, deleting what was there.
    void setItem(int row, int column, QStandardItem* item);
    void setText(int row, int column, const QString& text);
    void setIcon(int row, int column, const QIcon& icon);

private:
    Q_DISABLE_COPY(RvModelEdit)
    void touch(int row);

    QStandardItemModel* model;
    bool wasBlocked;
    int firstRow = -1;
    int lastRow = -1;
};

#endif
