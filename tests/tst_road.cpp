// The whole road as a user walks it, on a real X server: browse, select, preview,
// rename by hand, copy with reduced quality, rename a whole tree, exit.
//
// The walk runs in a child process (this program started again with -road), so
// that the confirmed exit can end it with status 1 while the test watches.
#include "app/mainwindow.h"
#include "browse/currentfilesview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyview.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"
#include "pictures/pictureformats.h"
#include "support/manifest.h"
#include "support/testsupport.h"
#include "support/xserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// ---- the walk, in the child ------------------------------------------------

[[noreturn]] void fail(const QString& what, int line)
{
    // Prints the reason with the caller's line and flushes stderr so the parent can read it, then
    // ends the child at once with status 3. _Exit skips destructors and atexit handlers, and
    // status 3 differs from the 1 the parent expects, so any failed check shows up as a wrong exit
    // code and a missing "ROAD COMPLETE".
    std::fprintf(stderr, "ROAD FAILED at line %d: %s\n", line, qPrintable(what));
    std::fflush(stderr);
    std::_Exit(3);
}

// The child runs outside QTest::qExec, and a QVERIFY there would only return from the enclosing
// function while the walk went on. This macro ends the process instead. The message joins the
// given text with the condition's own source text, and __LINE__ is the caller's line because the
// macro expands in place. The do/while(false) makes it a single statement after an unbraced if.
#define ROAD_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fail(QString("%1 (%2)").arg(what, #condition), __LINE__);                              \
    } while (false)

void step(const char* what)
{
    // Each step name is flushed at once, so the parent's captured output shows how far the walk
    // got when it fails or hangs.
    std::printf("step: %s\n", what);
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    // Polls the condition every 20 ms and processes events through QTest::qWait in between, so the
    // GUI can react. The condition is checked before any wait, so a condition that already holds
    // returns true at once. The result is false once more than timeoutMs has passed (10000 ms by
    // default).
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

int rowOf(const QStandardItemModel* model, int column, const QString& text)
{
    // Linear scan of one column. With duplicate texts the earliest row wins; -1 means no row
    // matches, and rows without an item are skipped.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row, column);
        if (item && item->text() == text)
            return row;
    }
    return -1;
}

QStringList columnTexts(const QStandardItemModel* model, int column)
{
    QStringList texts;
    // Null items become empty strings, so the list keeps one entry per row and its positions match
    // row numbers.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row, column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// Clicks (or double-clicks) the middle of a row's name cell, as a user would.
void clickRow(QTreeView* tree, int row, int column, bool twice)
{
    const QModelIndex index = tree->model()->index(row, column);
    // Scrolls first because the visual rectangle of an off-screen row lies outside the viewport
    // and the click would miss it. The 20 ms wait lets the scroll settle before the rectangle is
    // read.
    tree->scrollTo(index);
    QTest::qWait(20);
    const QPoint centre = tree->visualRect(index).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The double-click follows a single click, as a real user's first press selects the row before
    // the double-click.
    if (twice)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(30);
}

void clickName(RvCurrentFilesView* list, const QString& name, bool twice)
{
    // Column 2 holds the names in the Current Folder list. On failure the message lists every name
    // that was there.
    const int row = rowOf(list->model, 2, name);
    ROAD_CHECK(row >= 0, "no row named " + name + " in the Current Folder list: "
                             + columnTexts(list->model, 2).join(", "));
    clickRow(list->treeView, row, 2, twice);
}

void click(QAbstractButton* button)
{
    // A hidden or disabled button would swallow the click silently. Checking first fails the walk
    // and names the button instead. The 30 ms wait lets the reactions the click queued run before
    // the next check.
    ROAD_CHECK(button->isVisible() && button->isEnabled(), "button not usable: " + button->text());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(30);
}

// A check box reacts to a click on its box or its text, not on the space after it.
void tick(QCheckBox* box)
{
    ROAD_CHECK(box->isVisible() && box->isEnabled(), "check box not usable: " + box->text());
    const bool was = box->isChecked();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    QTest::qWait(30);
    // Confirms that the click landed on the indicator and really toggled the box.
    ROAD_CHECK(box->isChecked() != was, "the click did not toggle " + box->text());
}

void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    // Clicks the centre of the tab's rectangle on the bar, as a user would, rather than calling
    // setCurrentIndex. The check then proves the click switched tabs.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QTest::qWait(30);
    ROAD_CHECK(tabs->currentIndex() == index, "tab not shown: " + tabs->tabText(index));
}

// Runs `inside` once the modal dialog is up, then closes it with its close button.
void whileDialogRuns(QDialog* dialog, QPushButton* closeButton, const std::function<void()>& inside)
{
    // The caller clicks the opening button after this returns, and that click does not come back
    // until the modal dialog closes. The zero-delay timer therefore fires from the dialog's own
    // event loop. It waits for the dialog to be visible and exposed, runs `inside`, and closes the
    // dialog. Captures are by value because the lambda runs after this function has returned.
    QTimer::singleShot(0, [dialog, closeButton, inside] {
        ROAD_CHECK(waitFor([dialog] { return dialog->isVisible(); }), "the dialog did not open");
        ROAD_CHECK(QTest::qWaitForWindowExposed(dialog), "the dialog was not shown");
        inside();
        click(closeButton);
    });
}

QStringList namesIn(const QString& folder)
{
    // Only regular files are listed, sorted by name, so the result can be compared with a fixed
    // expected list; subfolders never appear.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

int walkTheRoad(int argc, char** argv)
{
    // HOME and the copy destination come from the parent's environment. QDir::homePath() is
    // therefore the temporary tree that makeTree wrote. Every failed check ends the process, so
    // reaching the end means every step passed.
    QApplication application(argc, argv);
    const QString home = QDir::homePath();
    const QString destination = qEnvironmentVariable("QUORVIX_ROAD_DESTINATION");
    RvAnswers answers; // message boxes and folder choosers, through the seam
    RvAppContext context;
    RvMainWindow window(&context);
    window.show();
    ROAD_CHECK(QTest::qWaitForWindowExposed(&window), "the main window was not shown");
    RvCurrentFilesView* current = window.currentFilesView;
    RvSelectedFilesView* selected = window.selectedFilesView;
    RvPreviewFile* preview = window.previewArea->previewTab;
    // The folder label ends with the home folder's own name, which shows the window starts in the
    // home folder.
    ROAD_CHECK(current->folderLabel->text().endsWith(QDir(home).dirName()), "home folder not shown");

    step("small thumbnails in the Current Folder list");
    current->viewModeCombo->setFocus();
    // Down on the focused combo moves from index 0 to index 1, the small-thumbnail mode, whose
    // icons are 28 by 21 pixels.
    QTest::keyClick(current->viewModeCombo, Qt::Key_Down);
    ROAD_CHECK(waitFor([current] { return current->viewModeCombo->currentIndex() == 1; }), "mode not chosen");
    ROAD_CHECK(current->treeView->iconSize() == QSize(28, 21), "small thumbnail icons");

    step("open a subfolder and select three files");
    // A double-click on a folder row opens that folder; a double-click on a file row adds the file
    // to the selection.
    clickName(current, "Holidays", true);
    ROAD_CHECK(waitFor([current] { return rowOf(current->model, 2, "beach.jpg") >= 0; }), "Holidays not opened");
    for (const char* name : {"beach.jpg", "dunes.png", "notes.txt"})
        clickName(current, name, true);
    // Column 1 of the Selected Files list holds names, in the order the files were double-clicked.
    ROAD_CHECK(columnTexts(selected->model, 1) == QStringList({"beach.jpg", "dunes.png", "notes.txt"}),
               "selected: " + columnTexts(selected->model, 1).join(", "));
    ROAD_CHECK(selected->isEnabled(), "the Selected Files list stays disabled");

    step("go up, into a second folder, select all its files");
    // The "Go one folder level up" row, double-clicked, returns to the home folder.
    clickName(current, "Go one folder level up", true);
    ROAD_CHECK(waitFor([current] { return rowOf(current->model, 2, "Family") >= 0; }), "not back home");
    clickName(current, "Family", true);
    ROAD_CHECK(waitFor([current] { return rowOf(current->model, 2, "party.jpg") >= 0; }), "Family not opened");
    // Family holds three files (anna.jpg, ben.gif, party.jpg) plus the Old subfolder. Three plus
    // the three from Holidays gives 6, so Select All added files only and left out Old's picture.
    click(current->selectAllButton);
    ROAD_CHECK(selected->model->rowCount() == 6, "six files selected");
    ROAD_CHECK(selected->totalsLabel->text().contains("Files: 6"), "totals: " + selected->totalsLabel->text());

    step("preview a file and page with Back and Next");
    // A single click previews a file without selecting it. Paging follows the list order anna.jpg,
    // ben.gif, party.jpg, so Back is off on the first file and Next on the last.
    clickName(current, "anna.jpg", false);
    ROAD_CHECK(preview->nameLabel->text() == "anna.jpg", "preview shows " + preview->nameLabel->text());
    ROAD_CHECK(!preview->backButton->isEnabled(), "Back on the first file");
    click(preview->nextButton);
    ROAD_CHECK(preview->nameLabel->text() == "ben.gif", "Next shows " + preview->nameLabel->text());
    click(preview->nextButton);
    ROAD_CHECK(preview->nameLabel->text() == "party.jpg", "Next shows " + preview->nameLabel->text());
    ROAD_CHECK(!preview->nextButton->isEnabled(), "Next on the last file");
    // Back then Next must land on the same file again.
    click(preview->backButton);
    click(preview->nextButton);
    ROAD_CHECK(preview->nameLabel->text() == "party.jpg", "Back and Next return to party.jpg");

    // scripts/screenshot.sh asks for the picture of the README here.
    if (qEnvironmentVariableIsSet("QUORVIX_ROAD_SCREENSHOT")) {
        QTest::qWait(300);
        window.grab().save(qEnvironmentVariable("QUORVIX_ROAD_SCREENSHOT"));
    }

    step("rename one file by hand");
    preview->newNameEdit->setFocus();
    // Ctrl+A selects the whole current name, so the typed text replaces it rather than being
    // appended.
    QTest::keyClick(preview->newNameEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(preview->newNameEdit, "party night.jpg");
    click(preview->renameButton);
    // The seam records every message box, and the last one carries the rename's outcome.
    ROAD_CHECK(answers.boxes.last().text == "The file has been renamed.", "rename message: " + answers.boxes.last().text);
    ROAD_CHECK(QFile::exists(home + "/Family/party night.jpg") && !QFile::exists(home + "/Family/party.jpg"),
               "the file was not renamed on disk");
    ROAD_CHECK(rowOf(selected->model, 1, "party night.jpg") >= 0, "the selection did not follow the rename");
    ROAD_CHECK(rowOf(current->model, 2, "party night.jpg") >= 0, "the folder list did not follow the rename");

    step("copy with reduced quality");
    RvCopyView* copy = window.copyView;
    // The folder chooser's answer is primed before chooseButton is clicked inside the dialog, so
    // the chooser returns the destination without user input.
    answers.chooseFolder(destination);
    whileDialogRuns(copy->dialog, copy->closeButton, [&] {
        // The dialog's status mentions the six selected files.
        ROAD_CHECK(copy->statusLabel->text().contains("6"), "copy status: " + copy->statusLabel->text());
        click(copy->chooseButton);
        ROAD_CHECK(copy->destinationLabel->text().contains(QDir(destination).dirName()), "destination label");
        RvCopyingOptionsView* options = copy->copyingOptionsView;
        click(options->moreOptionsButton);
        tick(options->reduceQualityBox);
        ROAD_CHECK(options->reduceQualityBox->isChecked(), "reduce quality not checked");
        click(copy->copyButton);
        ROAD_CHECK(answers.boxes.last().title == "Quorvix: Copy Selected Files Message", "copy outcome box");
        // One error is expected out of six files; the expected copies below lack the GIF. The
        // copying history still lists all 6 attempts.
        ROAD_CHECK(answers.boxes.last().text.startsWith("There was 1 error"), "outcome: " + answers.boxes.last().text);
        clickTab(copy->tabWidget, 1);
        ROAD_CHECK(copy->historyView->displayModel->rowCount() == 6, "six copying history rows");
    });
    // This click opens the copy dialog and returns only after the scheduled lambda has closed it.
    click(selected->copyButton);
    ROAD_CHECK(!copy->dialog->isVisible(), "the copy dialog stayed open");
    const QStringList copies = namesIn(destination);
    // Each copy's name is the source folder's name, a hyphen, then the file name.
    const QStringList expected = {"Family-anna.jpg", "Family-party night.jpg", "Holidays-beach.jpg",
                                  "Holidays-dunes.png", "Holidays-notes.txt"};
    ROAD_CHECK(copies == expected, "copies: " + copies.join(", ")); // the GIF cannot be written
    // With reduced quality the picture copies still carry their source formats, and the text file
    // is copied byte for byte.
    ROAD_CHECK(RvPictureFormats::formatOf(destination + "/Holidays-beach.jpg") == "jpeg", "JPEG copy");
    ROAD_CHECK(RvPictureFormats::formatOf(destination + "/Holidays-dunes.png") == "png", "PNG copy");
    ROAD_CHECK(RvPictureFormats::formatOf(destination + "/Family-party night.jpg") == "jpeg", "JPEG copy");
    QFile notes(destination + "/Holidays-notes.txt");
    ROAD_CHECK(notes.open(QIODevice::ReadOnly) && notes.readAll() == "Packing list\n", "text copied unchanged");

    step("rename every file of the tree in hierarchical mode");
    // The rename starts from the home folder so the whole tree is included.
    clickName(current, "Go one folder level up", true);
    ROAD_CHECK(waitFor([current] { return rowOf(current->model, 2, "Family") >= 0; }), "not back home");
    // A manifest taken before the rename lets the contents be compared after every file has a new
    // name.
    const RvManifest before = rvTakeManifest(home);
    RvRenameView* rename = current->renameView;
    whileDialogRuns(rename->dialog, rename->closeButton, [&] {
        RvRenamingOptionsView* options = rename->renamingOptionsView;
        // Hierarchical mode also reaches subfolders; the all-parents option is offered only in
        // this mode.
        tick(options->hierarchicalBox);
        if (!options->parentFolderBox->isChecked())
            tick(options->parentFolderBox);
        ROAD_CHECK(options->allParentsBox->isEnabled(), "all parent folders offered in hierarchical mode");
        if (!options->allParentsBox->isChecked())
            tick(options->allParentsBox);
        // With the chosen folder's own name the top folder's files get new names too.
        if (options->skipFirstParentBox->isChecked())
            tick(options->skipFirstParentBox);
        // Eight files are counted: readme.txt, the three Holidays files, the three Family files
        // (one renamed earlier) and Old/grandpa.tif.
        ROAD_CHECK(rename->statusLabel->text().contains("8 files"), "rename status: " + rename->statusLabel->text());
        // Primes Yes for the confirmation that the rename button asks for.
        answers.answer(QMessageBox::Yes);
        click(rename->renameButton);
        // Collects every history row whose column 5 is not "ok" and formats columns 1 to 3 of it,
        // so a failed outcome shows which files went wrong.
        QStringList rows;
        for (int row = 0; row < rename->historyModel->rowCount(); ++row)
            if (rename->historyModel->item(row, 5)->text() != "ok")
                rows << rename->historyModel->item(row, 1)->text() + " ->" + rename->historyModel->item(row, 2)->text()
                        + "-> " + rename->historyModel->item(row, 3)->text();
        // An information icon marks a successful outcome; anything else prints the box text and
        // the failed rows.
        ROAD_CHECK(answers.boxes.last().icon == QMessageBox::Information,
                   "rename outcome: " + answers.boxes.last().text + "\n" + rows.join("\n"));
        clickTab(rename->tabWidget, 1);
        ROAD_CHECK(rename->historyView->displayModel->rowCount() == 8, "eight renaming history rows");
    });
    click(current->renameAllButton);
    ROAD_CHECK(!rename->dialog->isVisible(), "the rename dialog stayed open");
    const RvManifest after = rvTakeManifest(home);
    // An empty list from rvContentsKept means every file's content survived the renaming.
    ROAD_CHECK(rvContentsKept(before, after).isEmpty(), "contents lost: " + rvContentsKept(before, after).join("; "));
    // Both the top folder's readme.txt and a Family file must have new names, which shows the top
    // folder and its subfolders were both renamed.
    ROAD_CHECK(!QFile::exists(home + "/readme.txt") && !QFile::exists(home + "/Family/anna.jpg"),
               "files kept their old names");

    step("both lists show the new names");
    const QStringList homeFiles = namesIn(home);
    // Every file now in the home folder must also have a row in the folder list.
    for (const QString& name : homeFiles)
        ROAD_CHECK(rowOf(current->model, 2, name) >= 0, "the folder list lacks " + name);
    ROAD_CHECK(selected->model->rowCount() == 6, "six files still selected");
    // Only entries of kind FileEntry are checked; each must point at an existing file under its
    // new name, which shows the selection followed the rename.
    for (int i = 0; i < context.selectedFiles.size(); ++i) {
        const RvFileRecord& record = context.selectedFiles[i];
        if (record.kind & FileEntry)
            ROAD_CHECK(QFile::exists(record.fullPath()), "selection points at a missing file " + record.fullPath());
    }
    for (const QString& name : columnTexts(selected->model, 1))
        ROAD_CHECK(!name.isEmpty() && name != "anna.jpg" && name != "party night.jpg", "stale name " + name);

    step("exit");
    // Printed before the exit because the confirmed exit ends the process.
    std::printf("ROAD COMPLETE\n");
    std::fflush(stdout);
    // Primes Yes for the exit confirmation. When the program ends, the click never returns, so the
    // fail below is reached only if it did not end.
    answers.answer(QMessageBox::Yes);
    click(window.exitButton);
    fail("the program did not end on Yes", __LINE__);
}

// ---- the test, in the parent -----------------------------------------------

// A small landscape: sky, sun, sea or sand, so that thumbnails look like photos.
void writeLandscape(const QString& path, int width, int height, int hue)
{
    // Creates any missing parent folders before the image is saved.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sky gradient runs over the top 60% of the height, from the given hue to a paler one
    // shifted by 30 degrees.
    QLinearGradient sky(0, 0, 0, height * 0.6);
    sky.setColorAt(0, QColor::fromHsv(hue, 160, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 60, 255));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 220, 90));
    // The sun's radius is 8% of the width in both directions, so it stays round whatever the
    // aspect ratio.
    painter.drawEllipse(QPointF(width * 0.72, height * 0.25), width * 0.08, width * 0.08);
    QPainterPath ground;
    // The ground starts at 62% of the height and curves to 58% at the right edge. Its hue is the
    // sky's opposite (hue + 180 modulo 360).
    ground.moveTo(0, height * 0.62);
    ground.cubicTo(width * 0.3, height * 0.5, width * 0.6, height * 0.75, width, height * 0.58);
    ground.lineTo(width, height);
    ground.lineTo(0, height);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 150, 170));
    painter.drawPath(ground);
    painter.end();
    // QVERIFY in a void helper records the failure and returns only from this helper.
    QVERIFY(image.save(path));
}

void makeTree(const QString& home)
{
    // Eight files in four folders. Old/grandpa.tif lies two levels down, so only the hierarchical
    // rename reaches it, and the text files give the copy and rename non-picture cases.
    writeLandscape(home + "/Holidays/beach.jpg", 800, 600, 200);
    writeLandscape(home + "/Holidays/dunes.png", 320, 240, 30);
    rvWriteFile(home + "/Holidays/notes.txt", "Packing list\n");
    writeLandscape(home + "/Family/anna.jpg", 600, 800, 260);
    rvWriteFile(home + "/Family/ben.gif", rvTinyGif());
    writeLandscape(home + "/Family/party.jpg", 1024, 768, 320);
    writeLandscape(home + "/Family/Old/grandpa.tif", 200, 150, 90);
    rvWriteFile(home + "/readme.txt", "Our pictures\n");
}

} // namespace

class TestRoad : public QObject
{
    Q_OBJECT
private slots:
    void walkTheRoadAndExit();
};

void TestRoad::walkTheRoadAndExit()
{
    RvXServer x;
    // The walk needs a display; without the X server there is nothing to test.
    QVERIFY2(x.started(), "Xvfb did not start");
    // Both temporary folders are deleted when the test function ends, after the child has
    // finished.
    QTemporaryDir home;
    QTemporaryDir destination;
    makeTree(home.path());

    QProcess walk;
    QProcessEnvironment environment = x.environment();
    // HOME points at the temporary tree, so the child's QDir::homePath() is that tree.
    environment.insert("HOME", home.path());
    environment.insert("QUORVIX_ROAD_DESTINATION", destination.path());
    walk.setProcessEnvironment(environment);
    // Starts this same program again with -road, so main takes the walk path in the child.
    walk.start(QCoreApplication::applicationFilePath(), {"-road"});
    QVERIFY(walk.waitForStarted());
    // Waits up to three minutes. A hanging child is killed before its output is reported and
    // before the temporary folders go.
    const bool ended = walk.waitForFinished(180000);
    const QString output = QString::fromLocal8Bit(walk.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(walk.readAllStandardError());
    if (!ended)
        walk.kill();
    QVERIFY2(ended, qPrintable("the walk did not end:\n" + output + errors));
    QVERIFY2(output.contains("ROAD COMPLETE"), qPrintable(output + errors));
    QCOMPARE(walk.exitStatus(), QProcess::NormalExit);
    // The confirmed exit ends the child with status 1. Status 3 would mean a failed check, which
    // "ROAD COMPLETE" being missing also shows.
    QCOMPARE(walk.exitCode(), 1);
}

int main(int argc, char** argv)
{
    // Any argument equal to -road starts the walk. Otherwise the test itself runs under a
    // QCoreApplication, since the parent shows no widgets.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-road") == 0)
            return walkTheRoad(argc, argv);
    QCoreApplication application(argc, argv);
    TestRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_road.moc"
