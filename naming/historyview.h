#ifndef QUORVIX_HISTORYVIEW_H
#define QUORVIX_HISTORYVIEW_H

#include "naming/historyrow.h"

#include <QPointer>
#include <QStandardItemModel>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTreeView;

// The history tab of the rename and copy dialogs: the engine's rows since the
// last clearing, numbered from 1, filtered by outcome. The engine's model is
// only read; clearing just moves the first row shown.
class RvHistoryView : public QWidget
{
    Q_OBJECT
public:
    RvHistoryView(const QString& historyKind, QStandardItemModel* sourceModel);
    ~RvHistoryView() override;

    // Refills the shown rows from `model`, or from `sourceModel` after emptying
    // the view when `rebuild` is true; counts every row from `firstRow` on.
    void refresh(QStandardItemModel* model, int filter, bool rebuild);

    int filter;
    QString historyKind;
    int firstRow;
    QStandardItemModel* sourceModel;
    QStandardItemModel* displayModel;
    QTreeView* historyTree;
    QLabel* filterLabel;
    QRadioButton* allItemsRadio;
    QRadioButton* errorItemsRadio;
    QRadioButton* okItemsRadio;
    QRadioButton* justAddedRadio;
    QPushButton* clearButton;
    QGridLayout* gridLayout;

private slots:
    void clearHistory();
    void showAllItems();
    void showErrorItems();
    void showOKItems();

private:
    void resetDisplay();
    void setCounts(int all, int withError, int withoutError);
    // Follows the changes of the model the rows are read from.
    void watch(QStandardItemModel* model);
    void forgetShownRows();

    struct Counts {
        int all = 0;
        int withError = 0;
        int withoutError = 0;
    };
    // What the display shows: for each of its rows the source row it holds,
    // or -1 when that is not known; the code it was filtered by; the source
    // rows [syncedFirstRow, syncedRows) already read, and their counts.
    QVector<int> shownRows;
    QString shownCode;
    int syncedRows = 0;
    int syncedFirstRow = 0;
    int nextTarget = 0;
    bool synced = false;
    Counts counted;
    QPointer<QStandardItemModel> watched;
};

#endif
