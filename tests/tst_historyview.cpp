/*
 * Tests RvHistoryRow, which writes one six-column row per processed file (number, source, status,
 * output, time, result code). It also tests RvHistoryView, which shows a renumbered five-column
 * copy of those rows, filtered by result code, with per-code counts in its radio buttons.
 * EngineHistory and HistoryTab drive the view as an engine does: append rows, then refresh.
 * PlainHistory works out the expected display from scratch, and the last test compares the two
 * after every step of forty runs with filter clicks, clearings and an edited row.
 */
#include "core/appcontext.h"
#include "core/filerecord.h"
#include "naming/historyrow.h"
#include "naming/historyview.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>

#include "support/testsupport.h"

namespace {

// An engine's model with the rows written so far, as the engines write them.
class EngineHistory
{
public:
    // Six columns, matching what RvHistoryRow writes.
    EngineHistory() : model(0, 6) {}

    // Appends one row per code: "ok", "error" or anything else.
    void write(const QStringList& codes)
    {
        for (const QString& code : codes) {
            // Numbers continue from the model's row count, so after a clearing the engine goes on
            // with 4, 5 while the view restarts at 1.
            const int number = model.rowCount() + 1;
            // Every row gets the same fixed time, so the time column reads 09:05:07 throughout.
            RvHistoryRow row(number, QStringLiteral("/in/%1.jpg").arg(number), QStringLiteral(" Renamed "),
                             QStringLiteral("/out/%1.jpg").arg(number), QTime(9, 5, 7));
            if (code == QLatin1String("error"))
                row.setFailed(QStringLiteral(" Not Renamed "));
            row.appendTo(&model);
            // The engines write only "ok" and "error"; the view must cope with others.
            if (code != QLatin1String("ok") && code != QLatin1String("error"))
                model.item(number - 1, CodeColumn)->setText(code);
        }
    }

    QStandardItemModel model;
};

// Texts of one column from top to bottom; every item in it must exist.
QStringList column(const QStandardItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->item(row, column)->text();
    return texts;
}

QStringList counts(const RvHistoryView& view)
{
    // In the order all, with error, without error, matching the other overload.
    return {view.allItemsRadio->text(), view.errorItemsRadio->text(), view.okItemsRadio->text()};
}

// Builds the radio texts the view should show; for example counts(3, 1, 2) gives ' all (3) ', '
// with error (1) ' and ' without error (2) '.
QStringList counts(int all, int withError, int withoutError)
{
    return {QStringLiteral(" all (%1) ").arg(all), QStringLiteral(" with error (%1) ").arg(withError),
            QStringLiteral(" without error (%1) ").arg(withoutError)};
}

// A history view on an engine's model, driven as the engines drive it.
struct HistoryTab
{
    // history is declared before view, so its model already exists when the view is given its
    // address.
    explicit HistoryTab(const QString& kind) : view(kind, &history.model) {}

    // One engine run: its rows, then the refresh that ends every run.
    void run(const QStringList& codes)
    {
        history.write(codes);
        view.sourceModel = &history.model;
        view.refresh(&history.model, 0, false);
    }

    EngineHistory history;
    RvHistoryView view;
};

// The history view's refresh done the plain way, over copies of the texts:
// every pass reads every source row from the first one shown.
class PlainHistory
{
public:
    void refresh(const QStandardItemModel& source, const QString& code, bool rebuild)
    {
        // A rebuild starts the list over, as a filter click does. Otherwise rows are overwritten
        // in place, so a source row whose text changed is picked up.
        if (rebuild)
            rows.clear();
        // Counts are redone each pass over every row from firstRow: all rows, 'error' rows and
        // 'ok' rows, so any other code counts only under all.
        counts = {0, 0, 0};
        int target = 0;
        for (int row = firstRow; row < source.rowCount(); ++row) {
            const QString rowCode = source.item(row, CodeColumn)->text();
            ++counts[0];
            if (rowCode == QLatin1String("error"))
                ++counts[1];
            else if (rowCode == QLatin1String("ok"))
                ++counts[2];
            // An empty code keeps every row; otherwise only matching rows are kept, numbered from
            // 1 by their place in the result.
            if (!code.isEmpty() && code != rowCode)
                continue;
            const QStandardItem* sourceItem = source.item(row, SourceColumn);
            // The source cell carries the icon's cache key too, so an icon set later on a shown
            // row must reach the display.
            const QStringList cells = {QString::number(target + 1),
                                       sourceItem->text() + QLatin1Char('|')
                                           + QString::number(sourceItem->icon().cacheKey()),
                                       source.item(row, StatusColumn)->text(), source.item(row, OutputColumn)->text(),
                                       source.item(row, TimeColumn)->text()};
            if (target < rows.size())
                rows[target] = cells;
            else
                rows << cells;
            ++target;
        }
    }
    // Clearing hides every row written so far by starting later passes at the current row count;
    // the source rows themselves stay.
    void clear(const QStandardItemModel& source)
    {
        rows.clear();
        counts = {0, 0, 0};
        firstRow = source.rowCount();
    }

    int firstRow = 0;
    QList<QStringList> rows;
    QList<int> counts{0, 0, 0};
};

QList<QStringList> shownRows(const RvHistoryView& view)
{
    QList<QStringList> rows;
    const QStandardItemModel* model = view.displayModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QStandardItem* item = model->item(row, column);
            // A missing item shows as '-', so a gap in the view turns up as a difference.
            QString text = item ? item->text() : QStringLiteral("-");
            // Column 1 is the source file and gets its icon's cache key, as in PlainHistory.
            if (column == 1 && item)
                text += QLatin1Char('|') + QString::number(item->icon().cacheKey());
            cells << text;
        }
        rows << cells;
    }
    return rows;
}

} // namespace

class TestHistoryView : public QObject
{
    Q_OBJECT
private slots:
    void rowCellsAndFailure();
    void rowTimeText_data();
    void rowTimeText();
    void copyRowIcon_data();
    void copyRowIcon();

    void emptyViewShowsHeadersAndZeroCounts_data();
    void emptyViewShowsHeadersAndZeroCounts();
    void engineRefreshNumbersRowsAndCounts();
    void clearHistory_data();
    void clearHistory();
    void filterClickAfterClearing();
    void checkedFilterKeepsItsMarkAcrossEngineRefresh();
    void otherCodeCountsOnlyUnderAll();
    void manyRunsShowWhatAPlainRefreshShows();
};

void TestHistoryView::rowCellsAndFailure()
{
    QStandardItemModel model(0, 6);
    // Setting the output after construction replaces it in the row; the second row's failure
    // replaces its status and makes its code 'error'.
    RvHistoryRow first(1, "/in/a.jpg", " saved as ", "/out/a.jpg", QTime(9, 5, 7));
    QVERIFY(!first.failed());
    first.setOutput("/out/1-a.jpg");
    first.appendTo(&model);
    RvHistoryRow second(2, "/in/b.jpg", " saved as ", "/out/b.jpg", QTime(9, 5, 8));
    second.setFailed(" Not Saved ");
    QVERIFY(second.failed());
    second.appendTo(&model);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 6);
    // Six cells: number, source, status, output, time as hh:mm:ss, code.
    const QStringList firstRow{"1", "/in/a.jpg", " saved as ", "/out/1-a.jpg", "09:05:07", "ok"};
    const QStringList secondRow{"2", "/in/b.jpg", " Not Saved ", "/out/b.jpg", "09:05:08", "error"};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(model.item(0, c)->text(), firstRow[c]);
        QCOMPARE(model.item(1, c)->text(), secondRow[c]);
    }
    // No icon was given, so the source cell has none.
    QVERIFY(model.item(0, SourceColumn)->icon().isNull());
}

void TestHistoryView::rowTimeText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    // Hours, minutes and seconds are each padded to two digits, on a 24-hour clock.
    QTest::newRow("leading zeros") << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("last second") << QTime(23, 59, 59) << "23:59:59";
}

void TestHistoryView::rowTimeText()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QStandardItemModel model(0, 6);
    RvHistoryRow row(1, "/in/a.jpg", " Renamed ", "/in/b.jpg", time);
    row.appendTo(&model);
    QCOMPARE(model.item(0, TimeColumn)->text(), expected);
}

void TestHistoryView::copyRowIcon_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("expected");
    // Only a ready thumbnail is used as it is. An unavailable one gets the context's no-thumbnail
    // icon, and one not yet made or unset falls back to the plain file icon.
    QTest::newRow("thumbnail ready") << int(ThumbnailReady) << "thumbnail";
    QTest::newRow("no thumbnail") << int(ThumbnailUnavailable) << "noThumbnail";
    QTest::newRow("not made yet") << int(ThumbnailNeeded) << "file";
    QTest::newRow("unset") << int(ThumbnailUnset) << "file";
}

void TestHistoryView::copyRowIcon()
{
    QFETCH(int, state);
    QFETCH(QString, expected);
    RvAppContext context;
    RvFileRecord record("a.jpg", "/in", FileEntry, 1);
    QPixmap thumbnail(8, 8);
    thumbnail.fill(Qt::red);
    record.thumbnail = QIcon(thumbnail);
    record.thumbnailState = state;
    const QIcon icon = RvHistoryRow::sourceIcon(record, context);
    // Cache keys are compared, so the test needs the very icon handed over, not just an equal
    // picture.
    const QIcon& wanted = expected == "thumbnail" ? record.thumbnail
                          : expected == "noThumbnail" ? *context.noThumbnailIcon
                                                      : *context.fileIcon;
    QCOMPARE(icon.cacheKey(), wanted.cacheKey());
}

void TestHistoryView::emptyViewShowsHeadersAndZeroCounts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("renaming") << "Renaming";
    QTest::newRow("copying") << "Copying";
}

void TestHistoryView::emptyViewShowsHeadersAndZeroCounts()
{
    QFETCH(QString, kind);
    HistoryTab tab(kind);
    RvHistoryView& view = tab.view;
    // Before any run the display is empty with five columns; the code column is not shown.
    QCOMPARE(view.displayModel->rowCount(), 0);
    QCOMPARE(view.displayModel->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << view.displayModel->headerData(c, Qt::Horizontal).toString();
    // The last header takes the kind given to the view, for example 'Copying Time'.
    QCOMPARE(headers, (QStringList{"#", "Source File", "Status", "Output File", kind + " Time"}));
    QCOMPARE(counts(view), counts(0, 0, 0));
    // 'all' is checked at the start and the 'Just added' filter is disabled.
    QVERIFY(view.allItemsRadio->isChecked());
    QCOMPARE(view.justAddedRadio->text(), QStringLiteral(" Just added "));
    QVERIFY(!view.justAddedRadio->isEnabled());
    QCOMPARE(view.clearButton->text(), QStringLiteral("Clear History"));
}

void TestHistoryView::engineRefreshNumbersRowsAndCounts()
{
    HistoryTab tab("Copying");
    RvHistoryView& view = tab.view;
    tab.history.write({"ok", "error", "ok"});
    QPixmap thumbnail(8, 8);
    thumbnail.fill(Qt::blue);
    // Only the first row gets a thumbnail, to check that the icon goes with its row.
    tab.history.model.item(0, SourceColumn)->setIcon(QIcon(thumbnail));
    view.refresh(&tab.history.model, 0, false);

    // Three rows: one 'error', two 'ok'.
    QCOMPARE(counts(view), counts(3, 1, 2));
    // The view numbers its own rows and shows source, status, output and time unchanged.
    QCOMPARE(column(view.displayModel, 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/1.jpg", "/in/2.jpg", "/in/3.jpg"}));
    QCOMPARE(column(view.displayModel, 2), (QStringList{" Renamed ", " Not Renamed ", " Renamed "}));
    QCOMPARE(column(view.displayModel, 3), (QStringList{"/out/1.jpg", "/out/2.jpg", "/out/3.jpg"}));
    QCOMPARE(column(view.displayModel, 4), (QStringList(3, "09:05:07")));
    QCOMPARE(view.displayModel->columnCount(), 5);
    QVERIFY(!view.displayModel->item(0, 1)->icon().isNull());
    QVERIFY(view.displayModel->item(1, 1)->icon().isNull());
    // An engine refresh keeps the headers.
    QCOMPARE(view.displayModel->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Copying Time"));
}

void TestHistoryView::clearHistory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    const QString renaming = "Do you really want to clear the renaming history?";
    const QString copying = "Do you really want to clear the copying history?";
    QTest::newRow("renaming, No") << "Renaming" << int(QMessageBox::No) << renaming;
    QTest::newRow("copying, No") << "Copying" << int(QMessageBox::No) << copying;
    QTest::newRow("renaming, Yes") << "Renaming" << int(QMessageBox::Yes) << renaming;
    QTest::newRow("copying, Yes") << "Copying" << int(QMessageBox::Yes) << copying;
}

void TestHistoryView::clearHistory()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, question);
    HistoryTab tab(kind);
    RvHistoryView& view = tab.view;
    tab.run({"ok", "error", "ok"});

    RvAnswers answers;
    // The scripted answer goes to the confirmation box that the clear button opens.
    answers.answer(answer);
    view.clearButton->click();

    QCOMPARE(answers.boxes.size(), 1);
    const RvSeenBox& box = answers.boxes[0];
    // Title and question both name the kind: 'Clear Renaming History' in the title, 'renaming
    // history' in the question.
    QCOMPARE(box.title, "Quorvix: Clear " + kind + " History Message");
    QCOMPARE(box.text, question);
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(box.hasWindowIcon);
    QCOMPARE(tab.history.model.rowCount(), 3); // the engine's rows always stay

    if (answer == QMessageBox::No) {
        // On No nothing moves: firstRow stays 0, and all three rows and their counts remain.
        QCOMPARE(view.firstRow, 0);
        QCOMPARE(view.displayModel->rowCount(), 3);
        QCOMPARE(counts(view), counts(3, 1, 2));
        return;
    }
    // On Yes the display empties but keeps its headers, and the counts drop to zero.
    QCOMPARE(view.displayModel->rowCount(), 0);
    QCOMPARE(view.displayModel->headerData(4, Qt::Horizontal).toString(), kind + " Time");
    QCOMPARE(counts(view), counts(0, 0, 0));

    tab.run({"ok", "ok"});
    // The engine numbers the new rows 4 and 5, while the view shows them as 1 and 2 and counts
    // only them.
    QCOMPARE(column(&tab.history.model, NumberColumn).mid(3), (QStringList{"4", "5"}));
    QCOMPARE(column(view.displayModel, 0), (QStringList{"1", "2"}));
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/4.jpg", "/in/5.jpg"}));
    QCOMPARE(counts(view), counts(2, 0, 2));
}

void TestHistoryView::filterClickAfterClearing()
{
    HistoryTab tab("Copying");
    RvHistoryView& view = tab.view;
    tab.run({"error", "ok"});
    // Confirms the clearing with Yes.
    RvAnswers answers(QMessageBox::Yes);
    view.clearButton->click();
    // Rows 1 and 2 are hidden by the clearing; this run adds rows 3 to 5 as ok, error, error.
    tab.run({"ok", "error", "error"});

    // A filter click also starts after the clearing. The errors are rows 4 and 5, renumbered 1 and
    // 2, and the counts cover only rows 3 to 5.
    view.errorItemsRadio->click();
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/4.jpg", "/in/5.jpg"}));
    QCOMPARE(column(view.displayModel, 0), (QStringList{"1", "2"}));
    QCOMPARE(counts(view), counts(3, 2, 1));
    view.okItemsRadio->click();
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/3.jpg"}));
    view.allItemsRadio->click();
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/3.jpg", "/in/4.jpg", "/in/5.jpg"}));
    QCOMPARE(view.displayModel->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Source File"));
}

void TestHistoryView::checkedFilterKeepsItsMarkAcrossEngineRefresh()
{
    HistoryTab tab("Renaming");
    RvHistoryView& view = tab.view;
    // Row 1 is ok and row 2 an error, so the error filter shows row 2 alone.
    tab.run({"ok", "error"});
    view.errorItemsRadio->click();
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/2.jpg"}));

    // The engine's refresh after a second run lists all four rows although the error filter stays
    // checked, and the counts take all four.
    tab.run({"ok", "error"});
    QVERIFY(view.errorItemsRadio->isChecked());
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/1.jpg", "/in/2.jpg", "/in/3.jpg", "/in/4.jpg"}));
    QCOMPARE(counts(view), counts(4, 2, 2));

    // Clicking the checked filter again applies it: rows 2 and 4, numbered 1 and 2.
    view.errorItemsRadio->click();
    QVERIFY(view.errorItemsRadio->isChecked());
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/2.jpg", "/in/4.jpg"}));
    QCOMPARE(column(view.displayModel, 0), (QStringList{"1", "2"}));
}

void TestHistoryView::otherCodeCountsOnlyUnderAll()
{
    HistoryTab tab("Renaming");
    RvHistoryView& view = tab.view;
    // 'skipped' counts under all (3) but under neither with error (1) nor without error (1), and
    // shows only while all is chosen.
    tab.run({"ok", "skipped", "error"});
    QCOMPARE(counts(view), counts(3, 1, 1));
    QCOMPARE(view.displayModel->rowCount(), 3);
    view.okItemsRadio->click();
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/1.jpg"}));
    view.errorItemsRadio->click();
    QCOMPARE(column(view.displayModel, 1), (QStringList{"/in/3.jpg"}));
    view.allItemsRadio->click();
    QCOMPARE(view.displayModel->rowCount(), 3);
}

void TestHistoryView::manyRunsShowWhatAPlainRefreshShows()
{
    HistoryTab tab(QStringLiteral("Copying"));
    PlainHistory plain;
    // Every clearing is confirmed with Yes.
    RvAnswers answers(QMessageBox::Yes);
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    const QIcon thumbnail(picture);

    // Runs of every length with failures here and there, filter clicks,
    // clearings, and a row that changes after it was shown once.
    const QStringList kinds = {"ok", "error", "ok", "ok", "error", "odd", "ok"};
    // step carries on across runs, so each run takes its codes from kinds where the previous run
    // stopped.
    int step = 0;
    // After every step the shown rows, the counts and the last header must equal the plain
    // version's.
    auto verifySame = [&](const QString& what) {
        QVERIFY2(shownRows(tab.view) == plain.rows, qPrintable(what));
        QCOMPARE(counts(tab.view), counts(plain.counts[0], plain.counts[1], plain.counts[2]));
        QCOMPARE(tab.view.displayModel->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Copying Time"));
    };
    for (int run = 0; run < 40; ++run) {
        QStringList codes;
        // Run lengths are (run * 7) % 23: 0, 7, 14, 21, 5, 12 and so on. Since 7 and 23 share no
        // factor, runs 0 to 22 take each length from 0 to 22 once, and the forty runs add up to
        // 446 rows.
        for (int i = 0; i < (run * 7) % 23; ++i)
            codes << kinds[(step++) % kinds.size()];
        const int before = tab.history.model.rowCount();
        tab.history.write(codes);
        // Every third run that has rows gives its first new row a thumbnail; before is that row's
        // index.
        if (!codes.isEmpty() && run % 3 == 0)
            tab.history.model.item(before, SourceColumn)->setIcon(thumbnail);
        tab.view.sourceModel = &tab.history.model;
        // The engine's refresh is matched by an unfiltered pass that does not rebuild.
        tab.view.refresh(&tab.history.model, 0, false);
        plain.refresh(tab.history.model, QString(), false);
        verifySame(QStringLiteral("run %1").arg(run));

        // Runs that leave 1, 2 or 3 modulo 5 click the error, ok or all filter, each matched by a
        // rebuilding pass with that code.
        if (run % 5 == 1) {
            tab.view.errorItemsRadio->click();
            plain.refresh(tab.history.model, QStringLiteral("error"), true);
            verifySame(QStringLiteral("errors after run %1").arg(run));
        } else if (run % 5 == 2) {
            tab.view.okItemsRadio->click();
            plain.refresh(tab.history.model, QStringLiteral("ok"), true);
            verifySame(QStringLiteral("ok rows after run %1").arg(run));
        } else if (run % 5 == 3) {
            tab.view.allItemsRadio->click();
            plain.refresh(tab.history.model, QString(), true);
            verifySame(QStringLiteral("all after run %1").arg(run));
        }
        // Clearing happens at runs 12, 25 and 38.
        if (run % 13 == 12) {
            tab.view.clearButton->click();
            plain.clear(tab.history.model);
            verifySame(QStringLiteral("cleared after run %1").arg(run));
        }
        // At run 20 the status of the last row, already shown, is changed and refreshed, so the
        // view must update a row it has drawn.
        if (run == 20 && tab.history.model.rowCount() > 0) {
            tab.history.model.item(tab.history.model.rowCount() - 1, StatusColumn)->setText(" changed ");
            tab.view.refresh(&tab.history.model, 0, false);
            plain.refresh(tab.history.model, QString(), false);
            verifySame(QStringLiteral("a shown row changed"));
        }
    }
    // 446 rows are written in all, so this holds whatever the clearings hide.
    QVERIFY(tab.history.model.rowCount() > 300);
}

QTEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
