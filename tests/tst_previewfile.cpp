/*
 * Checks the preview panel that shows one file from the Current Folder or the Selected Files list,
 * in isolation and inside the main window. The fixtures place a file in the preview and then read
 * the panel's labels and buttons. Rename tests press the button and then check the disk, the
 * selection records and marks, the folder cache, the shown listing and one message box per press.
 * The snapshot helper captures all of that as one string, so a refused rename can be shown to
 * change nothing by comparing it before and after.
 */
#include "app/mainwindow.h"
#include "browse/currentfilesview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"
#include "core/folderrecord.h"
#include "support/browsefixture.h"
#include "support/selectedfixture.h"
#include "support/testsupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

namespace {

// The one outcome box of a rename by hand.
void verifyOutcomeBox(const RvAnswers& answers, int count, bool renamed)
{
    // count is the running total for one RvAnswers, so a second press is checked with 2. last() is
    // the box from the newest press.
    QCOMPARE(answers.boxes.size(), count);
    const RvSeenBox& box = answers.boxes.last();
    QCOMPARE(box.title, QStringLiteral("Quorvix: Rename File Message"));
    QCOMPARE(box.text, renamed ? QStringLiteral("The file has been renamed.")
                               : QStringLiteral("Can not rename the file."));
    QCOMPARE(box.icon, renamed ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.hasWindowIcon);
}

// Everything a rename might touch, to show that a refused one touched nothing.
QString snapshot(const RvSelectedFixture& fixture)
{
    // Lists the folder entries by name, the files in sub, each selection record with its path, new
    // name and kind, the path marks, the cached records and the preview's name.
    QStringList lines;
    QDir dir(fixture.dir.path());
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        lines << entry;
    for (const QString& entry : QDir(dir.filePath("sub")).entryList(QDir::Files))
        lines << "sub/" + entry;
    for (const RvFileRecord& record : fixture.context.selectedFiles)
        lines << record.fullPath() + " " + record.newName + " " + QString::number(record.kind);
    // The keys are sorted so the snapshot does not depend on the map's own key order.
    QStringList marks = fixture.context.selectedPaths.keys();
    marks.sort();
    for (const QString& mark : marks)
        lines << mark + "=" + QString::number(fixture.context.selectedPaths.value(mark));
    for (const RvFolderRecord& folder : fixture.context.folderCache)
        for (const RvFileRecord& record : folder.files())
            lines << "cached " + record.name + " " + record.newName;
    lines << fixture.preview->nameLabel->text() << fixture.preview->currentRecord()->name;
    return lines.join('\n');
}

} // namespace

class TestPreviewFile : public QObject
{
    Q_OBJECT
private slots:
    void states_data();
    void states();
    void selectFromPreview();
    void typingTogglesRename();
    void renameSelectedFileOfAnotherFolder();
    void renameInShownFolder();
    void renameRefused_data();
    void renameRefused();
    void renameInMainWindow();
};

void TestPreviewFile::states_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("selectText");
    QTest::addColumn<bool>("selectEnabled");
    QTest::addColumn<bool>("linesEnabled");
    QTest::addColumn<QString>("shown");

    // Both no-file states show the start picture, whose path is compared through fullPath()
    // further down.
    const QString start = ":/images/startpreview.png";
    // Freshly built, the button reads "Select " with no leading space. After clearPreview it reads
    // " Select ", so the two states differ in that text.
    QTest::newRow("after construction") << "new" << "" << "" << "Select " << false << false
                                        << start;
    QTest::newRow("after clearPreview") << "cleared" << "Source:   " << "Status:   " << " Select "
                                        << false << false << start;
    QTest::newRow("current folder, not selected")
        << "folder" << "Source:   \"Current Folder\" list"
        << "Status:   The file has not been selected yet" << " Select " << true << true << "x.jpg";
    QTest::newRow("current folder, selected")
        << "folder selected" << "Source:   \"Current Folder\" list"
        << "Status:   The file has been already selected" << " Select " << false << true
        << "x.jpg";
    QTest::newRow("selected files") << "selected" << "Source:   \"Selected Files\" list"
                                    << "Status:   " << " Deselect " << false << false << "x.jpg";
}

void TestPreviewFile::states()
{
    QFETCH(QString, state);
    QFETCH(QString, sourceText);
    QFETCH(QString, statusText);
    QFETCH(QString, selectText);
    QFETCH(bool, selectEnabled);
    QFETCH(bool, linesEnabled);
    QFETCH(QString, shown);

    RvSelectedFixture fixture;
    RvPreviewFile* preview = fixture.preview;
    RvFileRecord record("x.jpg", fixture.path(""), FileEntry, 10);
    // The "new" state is left exactly as constructed.
    if (state == "cleared") {
        fixture.previewFromCurrentFolder(&record);
        preview->clearPreview();
    } else if (state.startsWith("folder")) {
        if (state == "folder selected")
            fixture.context.selectRecord(record);
        fixture.previewFromCurrentFolder(&record);
    } else if (state == "selected") {
        fixture.select("x.jpg", 10);
        fixture.clickRow(0);
    }

    QCOMPARE(preview->sourceLabel->text(), sourceText);
    QCOMPARE(preview->statusLabel->text(), statusText);
    QCOMPARE(preview->selectButton->text(), selectText);
    QCOMPARE(preview->selectButton->isEnabled(), selectEnabled);
    QCOMPARE(preview->statusLabel->isEnabled(), linesEnabled);
    // The source line is enabled whenever a file is shown. The status line is enabled only for
    // files from the current folder.
    QCOMPARE(preview->sourceLabel->isEnabled(), state.startsWith("folder") || state == "selected");
    const bool showing = shown == "x.jpg";
    QCOMPARE(preview->nameLabel->text(), showing ? shown : QString());
    QCOMPARE(preview->newNameEdit->text(), showing ? shown : QString());
    QCOMPARE(preview->newNameEdit->isEnabled(), showing);
    QVERIFY(!preview->renameButton->isEnabled());
    // For a shown file the record's name is compared. In the no-file states the record holds the
    // start picture, so its full path is compared.
    QCOMPARE(showing ? preview->currentRecord()->name : preview->currentRecord()->fullPath(), shown);
    if (!showing) {
        QCOMPARE(preview->source, int(NoSource));
        QVERIFY(!preview->backButton->isEnabled());
        QVERIFY(!preview->nextButton->isEnabled());
        QCOMPARE(preview->currentRecord()->thumbnailState, int(ThumbnailReady));
    }
}

void TestPreviewFile::selectFromPreview()
{
    RvSelectedFixture fixture;
    RvPreviewFile* preview = fixture.preview;
    RvFileRecord record("x.jpg", fixture.path(""), FileEntry, 10);
    record.row = 3;
    fixture.previewFromCurrentFolder(&record);
    // The file is not selected, so this call leaves the status and the enabled Select button
    // unchanged.
    preview->updateSelectStatus(); // not selected: stays as it is
    QVERIFY(preview->selectButton->isEnabled());

    QTest::mouseClick(preview->selectButton, Qt::LeftButton);
    QVERIFY(fixture.context.isSelected(record));
    QCOMPARE(preview->statusLabel->text(),
             QStringLiteral("Status:   The file has been already selected"));
    QVERIFY(!preview->selectButton->isEnabled());
    QCOMPARE(fixture.names(), QStringList({"x.jpg"}));
    // The row the record had in its listing is carried into the selection record.
    QCOMPARE(fixture.context.selectedFiles[0].row, 3);

    // Selected in the "Current Folder" list while shown: the status follows.
    RvFileRecord other("y.jpg", fixture.path(""), FileEntry, 10);
    fixture.previewFromCurrentFolder(&other);
    QVERIFY(preview->selectButton->isEnabled());
    // Selecting through the context alone does not change the preview. Only the updateSelectStatus
    // call below brings the status in line.
    fixture.context.selectRecord(other);
    preview->updateSelectStatus();
    QCOMPARE(preview->statusLabel->text(),
             QStringLiteral("Status:   The file has been already selected"));
    QVERIFY(!preview->selectButton->isEnabled());

    // Emptying the selection leaves that line until the file is shown again.
    QTest::mouseClick(fixture.selectedFilesView->deselectAllButton, Qt::LeftButton);
    preview->updateSelectStatus();
    QCOMPARE(preview->statusLabel->text(),
             QStringLiteral("Status:   The file has been already selected"));
    fixture.previewFromCurrentFolder(&other);
    QCOMPARE(preview->statusLabel->text(),
             QStringLiteral("Status:   The file has not been selected yet"));
}

void TestPreviewFile::typingTogglesRename()
{
    RvSelectedFixture fixture;
    RvPreviewFile* preview = fixture.preview;
    RvFileRecord record("photo.jpg", fixture.path(""), FileEntry, 10);
    fixture.previewFromCurrentFolder(&record);
    QVERIFY(!preview->renameButton->isEnabled());
    // Backspace turns photo.jpg into photo.jp, which differs from the name, so Rename turns on.
    // Typing g restores photo.jpg and turns it off.
    QTest::keyClick(preview->newNameEdit, Qt::Key_Backspace);
    QVERIFY(preview->renameButton->isEnabled());
    QTest::keyClicks(preview->newNameEdit, "g");
    QVERIFY(!preview->renameButton->isEnabled());
    preview->newNameEdit->setText("Photo.jpg"); // letter case alone counts
    QVERIFY(preview->renameButton->isEnabled());

    // A record whose new name already differs comes up with Rename on.
    record.newName = "other.jpg";
    fixture.previewFromCurrentFolder(&record);
    QCOMPARE(preview->newNameEdit->text(), QStringLiteral("other.jpg"));
    QVERIFY(preview->renameButton->isEnabled());
}

void TestPreviewFile::renameSelectedFileOfAnotherFolder()
{
    RvSelectedFixture fixture;
    // The current directory is a third folder, so neither a nor b is the folder on show, and it
    // must still be the same after the rename.
    fixture.context.currentDir = new QDir(fixture.path("elsewhere"));
    rvWritePicture(fixture.path("a/x.png"), 40, 30);
    rvWritePicture(fixture.path("b/x.png"), 40, 30);
    RvFileRecord cachedX("x.png", fixture.path("b"), FileEntry, 10);
    RvFileRecord cachedY("y.png", fixture.path("b"), FileEntry, 10);
    // The cache lists y.png before x.png, so the rename must find x.png by name; afterwards
    // position 1 holds renamed.png.
    fixture.context.addCacheEntry(RvFolderRecord(fixture.path("b"), {cachedY, cachedX}));
    fixture.select("a/x.png");
    fixture.select("b/x.png");

    // The second of two same-named files: only its own entry may change.
    fixture.clickRow(1);
    RvPreviewFile* preview = fixture.preview;
    // Two selected files are both named x.png, one in a and one in b. Row 1 is the one in b.
    QCOMPARE(preview->currentRecord()->folder, fixture.path("b"));
    preview->newNameEdit->setText("renamed.png");
    RvAnswers answers;
    QTest::mouseClick(preview->renameButton, Qt::LeftButton);

    verifyOutcomeBox(answers, 1, true);

    QVERIFY(QFile::exists(fixture.path("b/renamed.png")));
    QVERIFY(!QFile::exists(fixture.path("b/x.png")));
    QVERIFY(QFile::exists(fixture.path("a/x.png")));
    const RvFileRecord& first = fixture.context.selectedFiles[0];
    const RvFileRecord& second = fixture.context.selectedFiles[1];
    QCOMPARE(first.fullPath(), fixture.path("a/x.png"));
    QCOMPARE(second.fullPath(), fixture.path("b/renamed.png"));
    QCOMPARE(second.newName, QStringLiteral("renamed.png"));
    QVERIFY(fixture.context.isPathSelected(fixture.path("a/x.png")));
    QVERIFY(fixture.context.isPathSelected(fixture.path("b/renamed.png")));
    QVERIFY(!fixture.context.isPathSelected(fixture.path("b/x.png")));
    const QVector<RvFileRecord>& cached = fixture.context.cacheEntry(fixture.path("b"))->files();
    QCOMPARE(cached[0].name, QStringLiteral("y.png"));
    QCOMPARE(cached[1].name, QStringLiteral("renamed.png"));
    QCOMPARE(cached[1].newName, QStringLiteral("renamed.png"));
    // The renamed file keeps its place in the selection order, after a/x.png.
    QCOMPARE(fixture.names(), QStringList({"x.png", "renamed.png"}));
    QCOMPARE(preview->nameLabel->text(), QStringLiteral("renamed.png"));
    QCOMPARE(preview->currentRecord()->name, QStringLiteral("renamed.png"));
    QCOMPARE(fixture.context.currentDir->path(), fixture.path("elsewhere"));

    // Rename stays enabled; pressing it again changes nothing.
    QVERIFY(preview->renameButton->isEnabled());
    // Name and edit now both read renamed.png. The second press is refused with the warning box
    // and leaves the snapshot unchanged.
    const QString before = snapshot(fixture);
    QTest::mouseClick(preview->renameButton, Qt::LeftButton);
    verifyOutcomeBox(answers, 2, false);
    QCOMPARE(snapshot(fixture), before);
}

void TestPreviewFile::renameInShownFolder()
{
    RvSelectedFixture fixture;
    rvWriteFile(fixture.path("x.txt"), "x");
    fixture.context.currentDir = new QDir(fixture.dir.path());
    RvFolderRecord listing(fixture.dir.path(),
                           {RvFileRecord("x.txt", fixture.dir.path(), FileEntry, 1)});
    // The view points at the stack-local listing so the rename can update its record. The pointer
    // is cleared before the listing goes out of scope.
    fixture.currentFilesView->shownFolder = &listing;
    // record is a copy. The listing's own entry changes only through the shown-folder link.
    RvFileRecord record = listing.files()[0];
    fixture.previewFromCurrentFolder(&record);
    fixture.preview->newNameEdit->setText("y.txt");
    RvAnswers answers;
    QTest::mouseClick(fixture.preview->renameButton, Qt::LeftButton);

    verifyOutcomeBox(answers, 1, true);
    QVERIFY(QFile::exists(fixture.path("y.txt")));
    QCOMPARE(listing.files()[0].name, QStringLiteral("y.txt"));
    QCOMPARE(listing.files()[0].newName, QStringLiteral("y.txt"));
    QVERIFY(fixture.context.selectedFiles.isEmpty()); // not selected: the selection is untouched
    QVERIFY(fixture.context.selectedPaths.isEmpty());
    fixture.currentFilesView->shownFolder = nullptr;
}

void TestPreviewFile::renameRefused_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("name of another file") << "other.jpg";
    QTest::newRow("name of a folder") << "sub";
    QTest::newRow("into a subfolder") << "sub/x.jpg";
    QTest::newRow("into the parent folder") << "../x.jpg";
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    // gone.jpg is the dangling link created in renameRefused, which points at a file that does not
    // exist.
    QTest::newRow("a link to nowhere") << "gone.jpg";
}

void TestPreviewFile::renameRefused()
{
    QFETCH(QString, typed);

    RvSelectedFixture fixture;
    rvWriteFile(fixture.path("x.jpg"), "mine");
    rvWriteFile(fixture.path("other.jpg"), "theirs");
    QVERIFY(QDir().mkpath(fixture.path("sub")));
    // A dangling link: renaming onto it must not write through it elsewhere.
    const QString elsewhere = fixture.path("sub/elsewhere.jpg");
    // QFile::link takes the target first and the link name second, so gone.jpg points to
    // sub/elsewhere.jpg, which is never created.
    QVERIFY(QFile::link(elsewhere, fixture.path("gone.jpg")));
    fixture.context.addCacheEntry(RvFolderRecord(
        fixture.dir.path(), {RvFileRecord("x.jpg", fixture.dir.path(), FileEntry, 4)}));
    fixture.select("x.jpg");
    fixture.clickRow(0);
    RvPreviewFile* preview = fixture.preview;
    preview->newNameEdit->setText(typed);
    // Every typed name, even an empty one, differs from x.jpg, so the button is enabled. The
    // refusal has to come from the rename itself.
    QVERIFY(preview->renameButton->isEnabled());

    const QString before = snapshot(fixture);
    RvAnswers answers;
    QTest::mouseClick(preview->renameButton, Qt::LeftButton);
    verifyOutcomeBox(answers, 1, false);
    QCOMPARE(snapshot(fixture), before);
    QFile mine(fixture.path("x.jpg"));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    // The file still holds "mine", so other.jpg's content did not replace it.
    QCOMPARE(mine.readAll(), QByteArray("mine"));
    QCOMPARE(fixture.names(), QStringList({"x.jpg"}));
    QVERIFY(!QFile::exists(elsewhere));
}

void TestPreviewFile::renameInMainWindow()
{
    RvBrowseFixture fixture({"x.png", "y.png", "other/z.png"});
    RvSelectedFilesView* selected = fixture.window->selectedFilesView;
    RvPreviewFile* preview = fixture.window->previewArea->previewTab;
    // The user alone switches tabs: selecting, previewing and renaming leave the manual shown.
    fixture.window->previewArea->setCurrentIndex(2);
    // Selection records follow selection order, x.png and then other/z.png, so previewRow(1) later
    // picks z.png.
    fixture.callWithIndex("selectModelItem", fixture.rowOf("x.png"));
    fixture.open(fixture.path("other"));
    fixture.callWithIndex("selectModelItem", fixture.rowOf("z.png"));
    fixture.open(fixture.path());
    // The home listing is recorded after returning to it, so the first rename can be shown to
    // leave it untouched.
    const QStringList homeRows = fixture.names();
    QCOMPARE(selected->rowCount, 2);

    // A file of another folder: the list keeps showing the home folder.
    RvAnswers answers;
    selected->previewRow(1);
    preview->newNameEdit->setText("w.png");
    QTest::mouseClick(preview->renameButton, Qt::LeftButton);
    verifyOutcomeBox(answers, 1, true);
    QVERIFY(QFile::exists(fixture.path("other/w.png")));
    QCOMPARE(fixture.names(), homeRows);
    // The mark for z.png moves to its new path and keeps its position after x.png.
    QCOMPARE(fixture.selectedPaths(), QStringList({fixture.path("x.png"), fixture.path("other/w.png")}));

    // A file of the shown folder: its row takes the new name and keeps its mark.
    selected->previewRow(0);
    preview->newNameEdit->setText("v.png");
    QTest::mouseClick(preview->renameButton, Qt::LeftButton);
    verifyOutcomeBox(answers, 2, true);
    // The renamed row must replace the old row rather than be added beside it.
    QCOMPARE(fixture.rowOf("x.png"), -1);
    const int row = fixture.rowOf("v.png");
    QVERIFY(row >= 0);
    // Column 1 of the listing shows the select icon only on marked rows: v.png keeps it and y.png
    // stays without it.
    QVERIFY(fixture.cellShows(row, 1, *fixture.context.selectIcon));
    QVERIFY(!fixture.cellShows(fixture.rowOf("y.png"), 1, *fixture.context.selectIcon));
    QCOMPARE(fixture.selectedPaths(), QStringList({fixture.path("v.png"), fixture.path("other/w.png")}));
    QCOMPARE(selected->model->item(0, 1)->text(), QStringLiteral("v.png"));
    // The manual tab chosen at the start is still current after all the selecting, previewing and
    // renaming.
    QCOMPARE(fixture.window->previewArea->currentIndex(), 2);
}

QTEST_MAIN(TestPreviewFile)
#include "tst_previewfile.moc"
