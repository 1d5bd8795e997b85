/*
 * Drives the rename dialog through its fixture folder and checks what it shows. It covers the
 * empty state without a current folder, the file counts in the folder and its subfolders, and the
 * status line and Rename button that follow those counts. It also covers how opening, the Change
 * button and a finished run reset the dialog. Each test builds its own context or fixture, so no
 * state passes between tests. Opening is modal, so openAndClose queues closeDialog on a zero timer
 * before calling openDialog; the timer fires once the dialog's own loop runs, and openDialog then
 * returns.
 */
#include "naming/historyview.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"
#include "support/renamefixture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Opens the dialog modally and closes it as soon as its event loop runs.
void openAndClose(RvRenameView& view)
{
    // The zero-delay timer must be queued before openDialog, because a modal openDialog does not
    // return until the dialog closes; with the view as receiver, the timer is dropped if the view
    // is destroyed first.
    QTimer::singleShot(0, &view, &RvRenameView::closeDialog);
    view.openDialog();
}

// Builds names from prefix0.jpg up to one below count, so prefix p with count 3 gives p0.jpg,
// p1.jpg, p2.jpg; a count of zero or less yields an empty list.
QStringList numbered(const QString& prefix, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << prefix + QString::number(i) + QStringLiteral(".jpg");
    return files;
}

} // namespace

class TestRenameView : public QObject
{
    Q_OBJECT
private slots:
    void startsEmptyWithoutACurrentFolder();
    void countsFiles_data();
    void countsFiles();
    void opensOnTheCurrentFolderAndCountsOnlyWhenItChanged();
    void changeChoosesAnotherFolderUntilTheNextOpening();
    void reopeningAfterARunShowsTheRunAsNotStarted();
};

// A bare context has no current folder, so the view shows empty folder text, keeps Rename disabled
// and starts with no result flags; the leading spaces in the button texts are compared exactly.
void TestRenameView::startsEmptyWithoutACurrentFolder()
{
    RvAppContext context;
    RvRenameView view(&context);
    QCOMPARE(view.parentFolder, QString());
    QCOMPARE(view.folderLabel->text(), QString());
    QCOMPARE(view.folderLabel->frameStyle(), int(QFrame::Panel | QFrame::Sunken));
    QCOMPARE(view.folderLabel->alignment(), Qt::AlignRight);
    QCOMPARE(view.statusLabel->text(), QStringLiteral("There is no file to rename"));
    QVERIFY(!view.renameButton->isEnabled());
    // Before any opening the Rename text has no trailing space; after openDialog it becomes "
    // Rename Files ", as the next tests show.
    QCOMPARE(view.renameButton->text(), QStringLiteral(" Rename Files"));
    QCOMPARE(view.closeButton->text(), QStringLiteral(" Close Dialog"));
    QCOMPARE(view.changeButton->text(), QStringLiteral(" Change... "));
    QCOMPARE(view.dialog->windowTitle(), QStringLiteral("Quorvix: Rename All Files in Folder Dialog"));
    QVERIFY(!view.dialog->windowIcon().isNull());
    QCOMPARE(view.tabWidget->tabText(0), QStringLiteral("Set Renaming Options"));
    QCOMPARE(view.tabWidget->tabText(1), QStringLiteral("View Renaming History"));
    QCOMPARE(view.tabWidget->currentIndex(), 0);
    QCOMPARE(view.historyModel->columnCount(), 6);
    QCOMPARE(view.resultFlags, 0);
}

// Each row lists paths made under the fixture folder, the counts expected in the folder alone and
// with all subfolders, and the status line, which follows the folder-alone count while
// Hierarchical Mode is off.
void TestRenameView::countsFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("inFolder");
    QTest::addColumn<int>("withSubfolders");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty") << QStringList{"Sub/"} << 0 << 0 << "There is no file to rename";
    QTest::newRow("one file") << QStringList{"a.jpg"} << 1 << 1
                              << "Renaming 1 file (is not started)";
    // Ten numbered pictures plus two files of other types give 12, so counting does not filter by
    // extension.
    QTest::newRow("twelve, any type") << (numbered("p", 10) << "notes.txt" << "README") << 12
                                      << 12 << "Renaming 12 files (is not started)";
    // Files whose names start with a dot, and files inside a dot folder, are left out of both
    // counts.
    QTest::newRow("hidden files do not count")
        << QStringList{".hidden.jpg", "a.jpg", ".cache/b.jpg"} << 1 << 1
        << "Renaming 1 file (is not started)";
    // Files only in subfolders raise the recursive count to 3 but leave the folder count, and with
    // it the status line, at zero.
    QTest::newRow("only in subfolders, any depth")
        << QStringList{"Sub/a.jpg", "Sub/b.jpg", "Sub/Deep/c.jpg"} << 0 << 3
        << "There is no file to rename";
}

void TestRenameView::countsFiles()
{
    QFETCH(QStringList, files);
    QFETCH(int, inFolder);
    QFETCH(int, withSubfolders);
    QFETCH(QString, status);
    RvRenameFixture fixture(files);
    RvRenameView& view = *fixture.view;
    QCOMPARE(view.parentFolder, fixture.path());
    QCOMPARE(view.folderLabel->text(), fixture.path());
    QCOMPARE(view.filesInFolder, inFolder);
    QCOMPARE(view.filesWithSubfolders, withSubfolders);
    QCOMPARE(view.statusLabel->text(), status);
    QCOMPARE(view.renameButton->isEnabled(), inFolder > 0);
    // The hierarchical box names the difference of the two counts; for the subfolder-only row 3 -
    // 0 gives "(3 additional files).".
    QVERIFY(view.renamingOptionsView->hierarchicalBox->text().contains(
        QStringLiteral("(") + QString::number(withSubfolders - inFolder)
        + QStringLiteral(" additional files).")));

    // Checking Hierarchical Mode makes the Rename button follow the recursive count, so the
    // subfolder-only row becomes enabled.
    view.renamingOptionsView->hierarchicalBox->setChecked(true);
    QCOMPARE(view.renameButton->isEnabled(), withSubfolders > 0);
}

// Opening reloads only when the current folder differs from the shown one: a file added to the
// same folder leaves the count at 1, while pointing currentDir at Other and reopening loads Other
// with its 3 files.
void TestRenameView::opensOnTheCurrentFolderAndCountsOnlyWhenItChanged()
{
    RvRenameFixture fixture({"a.jpg"});
    RvRenameView& view = *fixture.view;
    openAndClose(view);
    // Opening adds a trailing space to the Rename text.
    QCOMPARE(view.renameButton->text(), QStringLiteral(" Rename Files "));
    QCOMPARE(view.statusLabel->text(), QStringLiteral("Renaming 1 file (is not started)"));

    fixture.add({"b.jpg"});
    openAndClose(view);
    QCOMPARE(view.filesInFolder, 1);

    *fixture.context.currentDir = QDir(fixture.path("Other"));
    fixture.add({"Other/x.jpg", "Other/y.jpg", "Other/z.jpg"});
    openAndClose(view);
    QCOMPARE(view.parentFolder, fixture.path("Other"));
    QCOMPARE(view.filesInFolder, 3);
    QCOMPARE(view.statusLabel->text(), QStringLiteral("Renaming 3 files (is not started)"));
}

// Change asks for a folder through the recorded chooser, starting at the shown folder, and loads
// the answer; the next opening goes back to the current folder, here the fixture root with 1 file.
void TestRenameView::changeChoosesAnotherFolderUntilTheNextOpening()
{
    RvRenameFixture fixture({"a.jpg", "Other/x.jpg", "Other/y.jpg"});
    RvRenameView& view = *fixture.view;
    RvAnswers answers;
    // Only one answer is prepared, so the second click counts as cancelled, and that must leave
    // the chosen folder and its count unchanged.
    answers.chooseFolder(fixture.path("Other"));

    view.changeButton->click();
    QCOMPARE(answers.choosers.size(), 1);
    QCOMPARE(answers.choosers[0].caption, QStringLiteral("Change Parent Folder"));
    QCOMPARE(answers.choosers[0].startFolder, fixture.path());
    QCOMPARE(answers.choosers[0].options,
             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    QCOMPARE(view.parentFolder, fixture.path("Other"));
    QCOMPARE(view.folderLabel->text(), fixture.path("Other"));
    QCOMPARE(view.statusLabel->text(), QStringLiteral("Renaming 2 files (is not started)"));

    view.changeButton->click(); // cancelled
    QCOMPARE(view.parentFolder, fixture.path("Other"));
    QCOMPARE(view.filesInFolder, 2);

    openAndClose(view);
    QCOMPARE(view.parentFolder, fixture.path());
    QCOMPARE(view.filesInFolder, 1);
}

// A run with the file index on renames a.jpg and b.jpg to 1-a.jpg and 2-b.jpg and offers another
// run; reopening resets the button and status line but keeps the renamed files.
void TestRenameView::reopeningAfterARunShowsTheRunAsNotStarted()
{
    RvRenameFixture fixture({"a.jpg", "b.jpg"});
    RvRenameView& view = *fixture.view;
    view.renamingOptionsView->fileIndexBox->setChecked(true);
    {
        // The answers object lives only for the click, and the run is expected to leave two
        // recorded boxes in it.
        RvAnswers answers;
        view.renameButton->click();
        QCOMPARE(answers.boxes.size(), 2);
    }
    QCOMPARE(view.renameButton->text(), QStringLiteral(" Rename Files One More Time "));
    openAndClose(view);
    QCOMPARE(view.renameButton->text(), QStringLiteral(" Rename Files "));
    QCOMPARE(view.statusLabel->text(), QStringLiteral("Renaming 2 files (is not started)"));
    // One below the minimum is the value QProgressBar::reset() sets, so the bar shows no progress.
    QCOMPARE(view.progressBar->value(), view.progressBar->minimum() - 1);
    QCOMPARE(fixture.names(), (QStringList{"1-a.jpg", "2-b.jpg"}));
    // The history view keeps the dialog's own history model as its source.
    QCOMPARE(view.historyView->sourceModel, view.historyModel);
}

QTEST_MAIN(TestRenameView)
#include "tst_renameview.moc"
