/*
 * Tests RvCopyView through RvCopyFixture, which provides the application context, the view, and
 * records of every folder chooser and message box it answered. inDialog runs a lambda while the
 * dialog is open, visible and modal, and the dialog is hidden again once it returns. A click on
 * the copy button finishes the whole run before returning, so the tests see only the final state
 * directly. What the user saw during the run is caught by event filters on the status label, which
 * record the visible state at each paint. The cases cover the dialog's construction, the status
 * line on opening, choosing the destination, running and reopening, and the order in which each
 * file is reported.
 */
#include "core/appcontext.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyview.h"

#include "support/copyfixture.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>

namespace {

// What the dialog showed each time its status line was painted during a run.
class StatusWatcher : public QObject
{
public:
    // Records a line at every paint of the status label; returning false lets the paint go ahead.
    StatusWatcher(RvCopyView& view) : view(view) { view.statusLabel->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Each entry reads "status | copy button text | copy on/off, close on/off".
        if (event->type() == QEvent::Paint)
            seen << QStringLiteral("%1 | %2 | %3%4")
                        .arg(view.statusLabel->text(), view.copyButton->text())
                        .arg(view.copyButton->isEnabled() ? "copy on" : "copy off")
                        .arg(view.closeButton->isEnabled() ? ", close on" : ", close off");
        return false;
    }

    RvCopyView& view;
    QStringList seen;
};

// At each paint of the status line: its text, the rows in the history and
// the bar's value, and whether the newest row's file is there with all its bytes.
class TurnWatcher : public QObject
{
public:
    TurnWatcher(RvCopyView& view) : view(view) { view.statusLabel->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QString status = view.statusLabel->text();
        // Only paints during per-file progress, whose status contains " file of ", are recorded.
        if (event->type() != QEvent::Paint || !status.contains(" file of "))
            return false;
        const int rows = view.historyModel->rowCount();
        paints << QStringLiteral("%1 | rows %2 | bar %3").arg(status).arg(rows).arg(view.progressBar->value());
        // Column 3 holds the output path and column 1 the source path; the newest row counts as
        // whole only if both files open and their contents are equal.
        QFile copy(view.historyModel->item(rows - 1, 3)->text());
        QFile original(view.historyModel->item(rows - 1, 1)->text());
        const bool whole = copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly)
                           && copy.readAll() == original.readAll();
        // Column 5 holds the row's result word, such as "ok" or "error".
        newestRows << view.historyModel->item(rows - 1, 5)->text() + (whole ? " whole" : " missing");
        return false;
    }

    RvCopyView& view;
    QStringList paints;
    QStringList newestRows;
};

} // namespace

class TestCopyView : public QObject
{
    Q_OBJECT
private slots:
    void constructionAndFirstOpening();
    void statusLineOnOpening_data();
    void statusLineOnOpening();
    void choosingTheDestination();
    void runAndReopen();
    void eachFileShownInTurn_data();
    void eachFileShownInTurn();
};

void TestCopyView::constructionAndFirstOpening()
{
    RvCopyFixture fixture;
    RvCopyView& view = fixture.view;
    QCOMPARE(view.dialog->windowTitle(), QStringLiteral("Quorvix: Copy Selected Files Dialog"));
    QVERIFY(!view.dialog->windowIcon().isNull());
    QCOMPARE(view.tabWidget->count(), 2);
    QCOMPARE(view.tabWidget->tabText(0), QStringLiteral("Set Copying Options"));
    QCOMPARE(view.tabWidget->tabText(1), QStringLiteral("View Copying History"));
    QCOMPARE(view.tabWidget->widget(0), view.copyingOptionsView);
    QCOMPARE(view.tabWidget->widget(1), view.historyView);
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("aaa/bbb/ccc"));
    QCOMPARE(view.statusLabel->text(), QStringLiteral("Processing files"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("Choose destination folder ->"));
    QCOMPARE(view.destinationLabel->frameStyle(), int(QFrame::Panel | QFrame::Sunken));
    QCOMPARE(view.destinationLabel->alignment(), Qt::AlignRight);
    QCOMPARE(view.chooseButton->text(), QStringLiteral(" Choose... "));
    QCOMPARE(view.closeButton->text(), QStringLiteral(" Close Dialog"));
    QCOMPARE(view.historyModel->columnCount(), 6);
    QStringList headers;
    for (int column = 0; column < 5; ++column)
        headers << view.historyModel->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"#", "Source File", "Status", "Output File", "Copying Time"}));

    // Opening shows the dialog modal on the options tab; closing copies the destination label's
    // text into the options view.
    bool shown = false;
    fixture.inDialog([&] {
        shown = view.dialog->isVisible() && view.dialog->isModal();
        QCOMPARE(view.tabWidget->currentIndex(), 0);
    });
    QVERIFY(shown);
    QVERIFY(!view.dialog->isVisible());
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("Choose destination folder ->"));
}

void TestCopyView::statusLineOnOpening_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("status");
    // One file uses the singular with no trailing space; other counts, zero included, use the
    // plural with a trailing space.
    QTest::newRow("one") << 1 << "Copying 1 file (is not started)";
    QTest::newRow("twelve") << 12 << "Copying 12 files (is not started) ";
    QTest::newRow("none") << 0 << "Copying 0 files (is not started) ";
}

void TestCopyView::statusLineOnOpening()
{
    QFETCH(int, files);
    RvCopyFixture fixture;
    // Unselected entries and the placeholder of a cleared selection are no files.
    fixture.context.clearSelection();
    fixture.select("/pictures/gone.jpg");
    fixture.context.unselectAt(1);
    for (int i = 0; i < files; ++i)
        fixture.select(QStringLiteral("/pictures/%1.jpg").arg(i));
    QCOMPARE(fixture.view.selectedFileCount(), files);

    // Opening sets fileCount and the status line from the selection.
    fixture.inDialog([] {});

    QCOMPARE(fixture.view.fileCount, files);
    QTEST(fixture.view.statusLabel->text(), "status");
}

void TestCopyView::choosingTheDestination()
{
    RvCopyFixture fixture;
    RvCopyView& view = fixture.view;
    // The chooser is answered with a cancel: the request is still recorded, but no destination
    // directory is created.
    view.chooseButton->click(); // cancelled
    QCOMPARE(fixture.answers.choosers.size(), 1);
    QCOMPARE(fixture.answers.choosers[0].caption, QStringLiteral("Change Destination Folder"));
    QCOMPARE(fixture.answers.choosers[0].startFolder, QString());
    QCOMPARE(fixture.answers.choosers[0].options,
             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    QVERIFY(!fixture.context.destinationDir);
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("Choose destination folder ->"));

    // choosers[1] is this call's request.
    fixture.chooseDestination("/home/user/Pictures/2009");
    QDir* destination = fixture.context.destinationDir;
    QVERIFY(destination);
    QCOMPARE(destination->path(), QStringLiteral("/home/user/Pictures/2009"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("/home/user/Pictures/2009"));
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("/home/user/Pictures/2009"));

    fixture.chooseDestination("/media/stick/Album");
    // The next chooser starts from the last folder name of the current destination, and the same
    // QDir object is reused with a new path.
    QCOMPARE(fixture.answers.choosers[2].startFolder, QStringLiteral("2009"));
    QCOMPARE(fixture.context.destinationDir, destination);
    QCOMPARE(destination->path(), QStringLiteral("/media/stick/Album"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("/media/stick/Album"));

    view.chooseButton->click(); // cancelled
    QCOMPARE(fixture.answers.choosers[3].startFolder, QStringLiteral("Album"));
    QCOMPARE(destination->path(), QStringLiteral("/media/stick/Album"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("/media/stick/Album"));
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("/media/stick/Album"));

    // Reopening keeps the chosen path, because the label now holds it.
    fixture.inDialog([] {});
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("/media/stick/Album"));
}

void TestCopyView::runAndReopen()
{
    RvCopyFixture fixture;
    RvCopyView& view = fixture.view;
    QVERIFY(QDir().mkpath(fixture.path("album")));
    rvWriteFile(fixture.path("in/a.jpg"), "a");
    rvWriteFile(fixture.path("in/b.jpg"), "b");
    fixture.select(fixture.path("in/a.jpg"));
    fixture.select(fixture.path("in/b.jpg"));
    fixture.chooseDestination(fixture.path("album"));
    StatusWatcher watcher(view);

    // The run happens inside the click, so right after it the view already shows the finished
    // state: both buttons enabled, the bar's maximum 2 and its value 0.
    fixture.inDialog([&] {
        // Painting needs a window on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(view.dialog));
        view.copyButton->click();
        QCOMPARE(view.statusLabel->text(), QStringLiteral("Copying is complete"));
        QCOMPARE(view.copyButton->text(), QStringLiteral(" Copy Files One More Time "));
        QVERIFY(view.copyButton->isEnabled());
        QVERIFY(view.closeButton->isEnabled());
        QCOMPARE(view.progressBar->maximum(), 2);
        QCOMPARE(view.progressBar->value(), 0);
    });

    // From the first per-file paint, two paints show both buttons disabled during the run, with
    // the button still reading " Copy Files ".
    QCOMPARE(watcher.seen.mid(watcher.seen.indexOf(QRegularExpression("Copying 1 .*")), 2),
             QStringList({"Copying 1 file of 2 files |  Copy Files  | copy off, close off",
                          "Copying 2 file of 2 files |  Copy Files  | copy off, close off"}));
    // A single message box was recorded for the run.
    QCOMPARE(fixture.answers.boxes.size(), 1);

    fixture.inDialog([&] {
        QCOMPARE(view.copyButton->text(), QStringLiteral(" Copy Files"));
        QCOMPARE(view.statusLabel->text(), QStringLiteral("Copying 2 files (is not started) "));
        // Reopening resets the button text, the status line and the bar; minimum - 1 is the value
        // a reset QProgressBar holds.
        QCOMPARE(view.progressBar->value(), view.progressBar->minimum() - 1);
        QCOMPARE(view.historyView->displayModel->rowCount(), 2);
        view.copyButton->click();
    });
    // History persists across openings: the second run appends rows 3 and 4 after the first run's
    // two.
    QCOMPARE(view.historyRowCount, 4);
    QCOMPARE(fixture.column(0), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(view.historyView->displayModel->rowCount(), 4);
}

void TestCopyView::eachFileShownInTurn_data()
{
    QTest::addColumn<int>("groupFiles");
    QTest::addColumn<bool>("reduce");
    // The default group size is compared with groups of three, with and without re-encoding.
    QTest::newRow("all in one group") << RvCopyEngine::Settings().groupFiles << false;
    QTest::newRow("groups of three") << 3 << false;
    QTest::newRow("groups of three, re-encoded") << 3 << true;
}

void TestCopyView::eachFileShownInTurn()
{
    // Files flushed together still come one by one: row, then status line,
    // then bar, each row only once its file is there whole.
    QFETCH(int, groupFiles);
    QFETCH(bool, reduce);
    // The shared settings are set before the fixture builds anything and restored to defaults
    // after the run, so later tests are unaffected.
    RvCopyEngine::settings().groupFiles = groupFiles;
    RvCopyFixture fixture;
    RvCopyView& view = fixture.view;
    QVERIFY(QDir().mkpath(fixture.path("album")));
    for (int i = 0; i < 7; ++i) {
        // File i holds 1000·i bytes, so 0.txt is empty.
        rvWriteFile(fixture.path(QStringLiteral("in/%1.txt").arg(i)), QByteArray(1000 * i, char('a' + i)));
        fixture.select(fixture.path(QStringLiteral("in/%1.txt").arg(i)));
    }
    // 4.txt is removed after being selected, so the fifth row must report an error and its output
    // must be missing.
    QVERIFY(QFile::remove(fixture.path("in/4.txt")));
    if (reduce)
        view.copyingOptionsView->reduceQualityBox->click();
    fixture.chooseDestination(fixture.path("album"));
    TurnWatcher watcher(view);

    fixture.inDialog([&] {
        QVERIFY(QTest::qWaitForWindowExposed(view.dialog));
        view.copyButton->click();
    });
    RvCopyEngine::settings() = RvCopyEngine::Settings();

    QStringList paints;
    for (int i = 1; i <= 7; ++i)
        paints << QStringLiteral("Copying %1 file of 7 files | rows %1 | bar %2").arg(i).arg(i == 1 ? -1 : i - 1);
    QCOMPARE(watcher.paints, paints);
    QCOMPARE(watcher.newestRows, QStringList({"ok whole", "ok whole", "ok whole", "ok whole", "error missing",
                                        "ok whole", "ok whole"}));
}

QTEST_MAIN(TestCopyView)
#include "tst_copyview.moc"
