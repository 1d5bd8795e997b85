#include "core/appcontext.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyview.h"

#include "support/copyfixture.h"
#include "support/testsupport.h"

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
    StatusWatcher(RvCopyView& view) : view(view) { view.statusLabel->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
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

    fixture.inDialog([] {});

    QCOMPARE(fixture.view.fileCount, files);
    QTEST(fixture.view.statusLabel->text(), "status");
}

void TestCopyView::choosingTheDestination()
{
    RvCopyFixture fixture;
    RvCopyView& view = fixture.view;
    view.chooseButton->click(); // cancelled
    QCOMPARE(fixture.answers.choosers.size(), 1);
    QCOMPARE(fixture.answers.choosers[0].caption, QStringLiteral("Change Destination Folder"));
    QCOMPARE(fixture.answers.choosers[0].startFolder, QString());
    QCOMPARE(fixture.answers.choosers[0].options,
             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    QVERIFY(!fixture.context.destinationDir);
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("Choose destination folder ->"));

    fixture.chooseDestination("/home/user/Pictures/2009");
    QDir* destination = fixture.context.destinationDir;
    QVERIFY(destination);
    QCOMPARE(destination->path(), QStringLiteral("/home/user/Pictures/2009"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("/home/user/Pictures/2009"));
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("/home/user/Pictures/2009"));

    fixture.chooseDestination("/media/stick/Album");
    QCOMPARE(fixture.answers.choosers[2].startFolder, QStringLiteral("2009"));
    QCOMPARE(fixture.context.destinationDir, destination);
    QCOMPARE(destination->path(), QStringLiteral("/media/stick/Album"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("/media/stick/Album"));

    view.chooseButton->click(); // cancelled
    QCOMPARE(fixture.answers.choosers[3].startFolder, QStringLiteral("Album"));
    QCOMPARE(destination->path(), QStringLiteral("/media/stick/Album"));
    QCOMPARE(view.destinationLabel->text(), QStringLiteral("/media/stick/Album"));
    QCOMPARE(view.copyingOptionsView->destinationFolder, QStringLiteral("/media/stick/Album"));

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

    QCOMPARE(watcher.seen.mid(watcher.seen.indexOf(QRegularExpression("Copying 1 .*")), 2),
             QStringList({"Copying 1 file of 2 files |  Copy Files  | copy off, close off",
                          "Copying 2 file of 2 files |  Copy Files  | copy off, close off"}));
    QCOMPARE(fixture.answers.boxes.size(), 1);

    fixture.inDialog([&] {
        QCOMPARE(view.copyButton->text(), QStringLiteral(" Copy Files"));
        QCOMPARE(view.statusLabel->text(), QStringLiteral("Copying 2 files (is not started) "));
        QCOMPARE(view.progressBar->value(), view.progressBar->minimum() - 1);
        QCOMPARE(view.historyView->displayModel->rowCount(), 2);
        view.copyButton->click();
    });
    QCOMPARE(view.historyRowCount, 4);
    QCOMPARE(fixture.column(0), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(view.historyView->displayModel->rowCount(), 4);
}

QTEST_MAIN(TestCopyView)
#include "tst_copyview.moc"
