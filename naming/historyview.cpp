#include "naming/historyview.h"

#include "core/dialogs.h"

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
    displayModel->clear();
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
    this->filter = filter;
    QString code;
    if (filter == ErrorItems)
        code = QStringLiteral("error");
    else if (filter == OKItems)
        code = QStringLiteral("ok");

    if (rebuild) {
        model = sourceModel;
        resetDisplay();
    }

    int all = 0;
    int withError = 0;
    int withoutError = 0;
    int target = 0;
    for (int row = firstRow; row < model->rowCount(); ++row) {
        const QStandardItem* codeItem = model->item(row, CodeColumn);
        const QString rowCode = codeItem ? codeItem->text() : QString();
        ++all;
        if (rowCode == QLatin1String("error"))
            ++withError;
        else if (rowCode == QLatin1String("ok"))
            ++withoutError;
        if (!code.isEmpty() && code != rowCode)
            continue;

        auto text = [&](int column) {
            const QStandardItem* item = model->item(row, column);
            return item ? item->text() : QString();
        };
        const QStandardItem* source = model->item(row, SourceColumn);
        displayModel->setItem(target, 0, new QStandardItem(QString::number(target + 1)));
        displayModel->setItem(target, 1, new QStandardItem(source ? source->icon() : QIcon(),
                                                           text(SourceColumn)));
        displayModel->setItem(target, 2, new QStandardItem(text(StatusColumn)));
        displayModel->setItem(target, 3, new QStandardItem(text(OutputColumn)));
        displayModel->setItem(target, 4, new QStandardItem(text(TimeColumn)));
        ++target;
    }
    for (int column = 0; column < ShownColumns; ++column)
        historyTree->resizeColumnToContents(column);
    setCounts(all, withError, withoutError);
}

void RvHistoryView::clearHistory()
{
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
    firstRow = sourceModel->rowCount();
    resetDisplay();
}

void RvHistoryView::showAllItems()
{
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
