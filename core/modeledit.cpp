/*
 * Batches edits to a QStandardItemModel. The constructor blocks the model's signals and remembers
 * whether they were already blocked, and each edit widens the range of touched rows. The
 * destructor restores the earlier state and emits one dataChanged covering those rows across all
 * columns.
 */
#include "core/modeledit.h"

#include <QIcon>
#include <QStandardItemModel>

RvModelEdit::RvModelEdit(QStandardItemModel* model)
    : model(model), wasBlocked(model->blockSignals(true))
{
}

RvModelEdit::~RvModelEdit()
{
    model->blockSignals(wasBlocked);
    // No signal is sent when no row was touched or when signals were blocked before the edit
    // began. With rows 3 and 7 touched, the range covers rows 3 to 7.
    if (firstRow >= 0 && !wasBlocked)
        emit model->dataChanged(model->index(firstRow, 0), model->index(lastRow, model->columnCount() - 1));
}

void RvModelEdit::touch(int row)
{
    if (firstRow < 0 || row < firstRow)
        firstRow = row;
    if (row > lastRow)
        lastRow = row;
}

void RvModelEdit::appendRows(const QList<QStandardItem*>& cells, int columns)
{
    const int first = model->rowCount();
    // Integer division: 10 cells in 4 columns make 2 rows, and the last 2 cells are ignored.
    const int count = int(cells.size()) / columns;
    if (count == 0)
        return;
    // The rows themselves are announced, once, so that views count them.
    model->blockSignals(wasBlocked);
    // Signals are restored only around insertRows, so views hear of the inserted rows, then
    // blocked again while the cells are filled.
    model->insertRows(first, count);
    model->blockSignals(true);
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (QStandardItem* item = cells[row * columns + column])
                model->setItem(first + row, column, item);
        }
    }
    touch(first);
    touch(first + count - 1);
}

void RvModelEdit::setItem(int row, int column, QStandardItem* item)
{
    model->setItem(row, column, item);
    touch(row);
}

void RvModelEdit::setText(int row, int column, const QString& text)
{
    if (QStandardItem* item = model->item(row, column)) {
        item->setText(text);
        touch(row);
    }
}

void RvModelEdit::setIcon(int row, int column, const QIcon& icon)
{
    if (QStandardItem* item = model->item(row, column)) {
        item->setIcon(icon);
        touch(row);
    }
}
