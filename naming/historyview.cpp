/*
 * Shows an engine's history model as a filtered, renumbered tree, with outcome counts on the
 * filter buttons and a button that hides everything recorded so far. The radio slots and outside
 * callers go through refresh. It reads the source rows from firstRow on, counts each by its code
 * cell, and writes the rows that pass the filter into a five-column display model. Between
 * refreshes the view remembers which source row each display row holds and how far it has read, so
 * a refresh after appends reads only the new rows; watch drops that memory when the read model
 * changes in ways that could make it stale.
 */
#include "naming/historyview.h"

#include "core/dialogs.h"
#include "core/modeledit.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {
// Columns 0 to 4 of RvHistoryColumn, number to time; the code column is read for filtering and
// counting but never shown.
constexpr int ShownColumns = 5;
}

RvHistoryView::RvHistoryView(const QString& historyKind, QStandardItemModel* sourceModel)
    : filter(AllItems),
      historyKind(historyKind),
      firstRow(0),
      sourceModel(sourceModel),
      displayModel(new QStandardItemModel(0, ShownColumns))
{
    filterLabel = new QLabel(tr("Show the following items in the history"));
    allItemsRadio = new QRadioButton;
    allItemsRadio->setChecked(true);
    errorItemsRadio = new QRadioButton;
    okItemsRadio = new QRadioButton;
    // Must come after the three radios are created, since it sets their texts; they read "(0)"
    // until the first refresh.
    setCounts(0, 0, 0);
    justAddedRadio = new QRadioButton(tr(" Just added "));
    justAddedRadio->setEnabled(false);
    clearButton = new QPushButton(QStringLiteral("Clear History"));

    historyTree = new QTreeView;
    historyTree->setModel(displayModel);
    historyTree->setRootIsDecorated(false);
    historyTree->setAlternatingRowColors(true);
    historyTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    historyTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    historyTree->header()->setDefaultAlignment(Qt::AlignLeft);

    gridLayout = new QGridLayout;
    gridLayout->addWidget(filterLabel, 1, 0);
    gridLayout->addWidget(allItemsRadio, 1, 1);
    gridLayout->addWidget(errorItemsRadio, 1, 2);
    gridLayout->addWidget(okItemsRadio, 1, 3);
    gridLayout->addWidget(justAddedRadio, 1, 4);
    gridLayout->addWidget(clearButton, 1, 5);
    gridLayout->addWidget(historyTree, 2, 0, 1, 6);
    gridLayout->setRowStretch(2, 8);
    gridLayout->setColumnStretch(4, 8);
    setLayout(gridLayout);
    // Needs historyTree to exist, since it resizes its columns.
    resetDisplay();

    connect(allItemsRadio, SIGNAL(clicked()), this, SLOT(showAllItems()));
    connect(errorItemsRadio, SIGNAL(clicked()), this, SLOT(showErrorItems()));
    connect(okItemsRadio, SIGNAL(clicked()), this, SLOT(showOKItems()));
    connect(clearButton, SIGNAL(clicked()), this, SLOT(clearHistory()));
}

RvHistoryView::~RvHistoryView()
{
    // The widgets belong to this view through the layout; the shown model does not.
    delete displayModel;
}

void RvHistoryView::resetDisplay()
{
    // clear() drops the column count and header labels too, so both are set again below.
    displayModel->clear();
    // Nothing shown, nothing read yet from firstRow on.
    shownRows.clear();
    nextTarget = 0;
    counted = Counts();
    // Read position and first row start equal, so the next refresh reads from firstRow with zero
    // counts.
    syncedRows = firstRow;
    syncedFirstRow = firstRow;
    displayModel->setColumnCount(ShownColumns);
    displayModel->setHeaderData(0, Qt::Horizontal, QStringLiteral("#"));
    displayModel->setHeaderData(1, Qt::Horizontal, tr("Source File"));
    displayModel->setHeaderData(2, Qt::Horizontal, tr("Status"));
    displayModel->setHeaderData(3, Qt::Horizontal, tr("Output File"));
    displayModel->setHeaderData(4, Qt::Horizontal, tr("%1 Time").arg(historyKind));
    for (int column = 0; column < ShownColumns; ++column)
        historyTree->resizeColumnToContents(column);
}

void RvHistoryView::setCounts(int all, int withError, int withoutError)
{
    const QString close = QStringLiteral(") ");
    allItemsRadio->setText(tr(" all (") + QString::number(all) + close);
    errorItemsRadio->setText(tr(" with error (") + QString::number(withError) + close);
    okItemsRadio->setText(tr(" without error (") + QString::number(withoutError) + close);
}

void RvHistoryView::refresh(QStandardItemModel* model, int filter, bool rebuild)
{
    // An empty code shows every row; ErrorItems and OKItems keep rows whose code cell reads
    // "error" or "ok", and any other filter value behaves like AllItems.
    this->filter = filter;
    QString code;
    if (filter == ErrorItems)
        code = QStringLiteral("error");
    else if (filter == OKItems)
        code = QStringLiteral("ok");

    // A rebuild ignores `model`, empties the display and reads the engine's model from firstRow.
    if (rebuild) {
        model = sourceModel;
        resetDisplay();
        shownCode = code;
    }
    watch(model);

    // Rows already shown for this code and counted stay as they are: only the
    // rows written since are read. Anything else is read again from firstRow.
    const bool follows = synced && code == shownCode && syncedFirstRow == firstRow
        && displayModel->rowCount() == nextTarget && !shownRows.contains(-1);
    const int from = follows ? syncedRows : firstRow;
    if (!follows) {
        counted = Counts();
        nextTarget = 0;
    }

    // A missing cell reads as empty, so a row without a code counts only toward all and shows only
    // when the code is empty.
    const auto text = [model](int row, int column) {
        const QStandardItem* item = model->item(row, column);
        return item ? item->text() : QString();
    };
    QList<QStandardItem*> appended;
    {
        RvModelEdit edit(displayModel);
        int target = nextTarget;
        for (int row = from; row < model->rowCount(); ++row) {
            const QString rowCode = text(row, CodeColumn);
            // Every row from `from` on is counted, whatever the filter, so all three button counts
            // stay right under any filter.
            ++counted.all;
            if (rowCode == QLatin1String("error"))
                ++counted.withError;
            else if (rowCode == QLatin1String("ok"))
                ++counted.withoutError;
            if (!code.isEmpty() && code != rowCode)
                continue;

            // A row the display shows already, at its place, is left alone.
            if (target < shownRows.size() && shownRows[target] == row) {
                ++target;
                continue;
            }
            const QStandardItem* source = model->item(row, SourceColumn);
            // Display numbers are positions among the shown rows: with rows 0 to 4 coded ok,
            // error, ok, error, ok under ErrorItems, source rows 1 and 3 show as 1 and 2,
            // shownRows becomes [1, 3], nextTarget 2, and the counts read 5, 2 and 3.
            QList<QStandardItem*> cells = {
                new QStandardItem(QString::number(target + 1)),
                new QStandardItem(source ? source->icon() : QIcon(), text(row, SourceColumn)),
                new QStandardItem(text(row, StatusColumn)),
                new QStandardItem(text(row, OutputColumn)),
                new QStandardItem(text(row, TimeColumn)),
            };
            // A stale display row at this place is overwritten in all five columns; cells past the
            // display's end are collected and added in one appendRows call after the loop.
            if (target < displayModel->rowCount()) {
                for (int column = 0; column < ShownColumns; ++column)
                    edit.setItem(target, column, cells[column]);
                shownRows[target] = row;
            } else {
                appended << cells;
                shownRows.append(row);
            }
            ++target;
        }
        edit.appendRows(appended, ShownColumns);
        nextTarget = target;
    }
    // Rows behind the last one written stay as they were, and the next
    // refresh reads from firstRow again.
    shownCode = code;
    synced = true;
    syncedRows = model->rowCount();
    syncedFirstRow = firstRow;

    for (int column = 0; column < ShownColumns; ++column)
        historyTree->resizeColumnToContents(column);
    setCounts(counted.all, counted.withError, counted.withoutError);
}

void RvHistoryView::watch(QStandardItemModel* model)
{
    if (model == watched)
        return;
    if (watched)
        disconnect(watched, nullptr, this, nullptr);
    watched = model;
    // Rows remembered from another model say nothing about this one.
    forgetShownRows();
    if (!model)
        return;
    // Rows that were read already and change afterwards are read again.
    const auto changedFrom = [this](int row) {
        // Only changes to rows already read matter: with syncedRows 5, a row inserted at 5 keeps
        // the memory, so the next refresh reads just that row.
        if (row < syncedRows)
            forgetShownRows();
    };
    connect(model, &QAbstractItemModel::dataChanged, this,
            [changedFrom](const QModelIndex& topLeft, const QModelIndex&) { changedFrom(topLeft.row()); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [changedFrom](const QModelIndex&, int first, int) { changedFrom(first); });
    // Removals, moves, column and layout changes and resets can shift any row, so they always drop
    // the memory.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { forgetShownRows(); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { forgetShownRows(); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { forgetShownRows(); });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { forgetShownRows(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { forgetShownRows(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { forgetShownRows(); });
}

void RvHistoryView::forgetShownRows()
{
    // Keeping the size with -1 entries makes follows false and lets no shown row match, so the
    // next refresh rewrites every display row it reaches.
    shownRows.fill(-1);
    synced = false;
}

void RvHistoryView::clearHistory()
{
    // Only the exact kind "Copying" gets the copying question; any other kind is asked about
    // renaming.
    const QString text = historyKind == QLatin1String("Copying")
                             ? tr("Do you really want to clear the copying history?")
                             : tr("Do you really want to clear the renaming history?");
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("Quorvix: Clear ") + historyKind + QStringLiteral(" History Message"),
                    text, QMessageBox::Yes | QMessageBox::No);
    box.setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    if (RvDialogs::exec(box) == QMessageBox::No)
        return;
    setCounts(0, 0, 0);
    // The engine's rows stay in its model; the view just starts past them, so later rows are
    // numbered from 1 and counted afresh.
    firstRow = sourceModel->rowCount();
    resetDisplay();
}

void RvHistoryView::showAllItems()
{
    // With rebuild true, refresh reads sourceModel whatever model is passed.
    refresh(displayModel, AllItems, true);
}

void RvHistoryView::showErrorItems()
{
    refresh(displayModel, ErrorItems, true);
}

void RvHistoryView::showOKItems()
{
    refresh(displayModel, OKItems, true);
}
