/*
 * Drives the current-folder list through an RvBrowseFixture and checks what the list shows and
 * does: rows, numbering, icon and size cells, button states, view modes and their sizes,
 * thumbnails, the folder cache, context menus, preview paging, selection, navigation, scrolling
 * and the rename dialog. Each test builds its own fixture from entry names, where a name ending in
 * "/" or holding one makes a folder, and a fixture built from names already shows that folder. The
 * list's commands are run by name through call, callWithIndex and callWithInt, with table rows
 * found by rowOf. A ModalCloser is held wherever a command would block in a modal menu or dialog.
 */
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/treeitemdelegate.h"
#include "browse/viewmode.h"
#include "core/appcontext.h"
#include "naming/renameview.h"
#include "support/browsefixture.h"
#include "support/faults.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {

// Closes whatever popup menu or modal dialog opens while it lives, so that a
// command that runs one modally returns.
class ModalCloser
{
public:
    // Polls every 20 ms and closes the active popup if there is one, otherwise the active modal
    // widget. A menu and a dialog open together therefore take two ticks to close.
    ModalCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            else if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        // The timer fires only while an event loop runs. The exec of a modal menu or dialog
        // provides that loop, so the command that opened it can return.
        timer.start(20);
    }

private:
    // The timer is a member, so destroying the closer stops the polling. Closing is confined to
    // the closer's scope.
    QTimer timer;
};

// Five pictures for thumbnailsAreMadeOnce. With "notes.txt" beside them there are six files for
// the progress bar to count.
const QStringList Pictures = { "p1.png", "p2.png", "p3.png", "p4.png", "p5.png" };

} // namespace

class TestCurrentFiles : public QObject
{
    Q_OBJECT
private slots:
    void rowsOfAFolder();
    void rootIsNumberedFromRowZero();
    void folderWithOnlyItsOwnEntries();
    void hiddenSubfoldersEnableNoRename();
    void selectMarks();
    void switchingModes_data();
    void switchingModes();
    void sameModeTwiceMakesNoRefill();
    void thumbnailsAreMadeOnce();
    void listModeFolderIsNeverCached();
    void cachedFolderIsShownFromTheCache();
    void contextMenus_data();
    void contextMenus();
    void upEntryDisabledInTheRoot();
    void anyButtonMakesTheRowCurrent();
    void previewBackAndNext_data();
    void previewBackAndNext();
    void pagingFromThePreview();
    void doubleClickSelectsOnce();
    void selectAllTwiceAddsEveryFileOnce();
    void navigation();
    void folderThatCannotBeEnteredIsShownAgain();
    void folderNamedWithALeadingColon_data();
    void folderNamedWithALeadingColon();
    void scrollPositionIsKept();
    void renameDialogRereadsAfterARun();
};

// Checks the folder's own rows, their order and the cells each kind of row carries.
void TestCurrentFiles::rowsOfAFolder()
{
    RvBrowseFixture fixture;
    rvWriteEntries(fixture.path("f"), { "(x)/", "sub/", "a.txt", "B.txt" });
    // 1572864 bytes is 1.5 × 1048576, so the size column, counted in units of 1048576 bytes with
    // two decimals, shows "1.50".
    rvWriteFile(fixture.path("f/big.raw"), QByteArray(1572864, 'x'));
    fixture.open(fixture.path("f"));

    // ".." heads the list, then folders, then files. Names compare by character code, so "B.txt"
    // comes before "a.txt".
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "(x)", "sub", "B.txt", "a.txt", "big.raw" }));
    QCOMPARE(fixture.list()->model->columnCount(), 4);
    const QStringList headers = { "#", "Selected", "Name", "Size ( Mb)" };
    for (int column = 0; column < 4; ++column)
        QCOMPARE(fixture.list()->model->headerData(column, Qt::Horizontal).toString(), headers[column]);

    // ".." carries only its name cell; numbers start below it.
    QVERIFY(!fixture.hasCell(0, 0) && !fixture.hasCell(0, 1) && !fixture.hasCell(0, 3));
    QVERIFY(fixture.cellShows(0, 2, *fixture.context.upperFolderIcon));
    QCOMPARE(fixture.cell(1, 0), QStringLiteral("1"));
    QVERIFY(fixture.cellShows(1, 2, *fixture.context.folderIcon));
    // A folder row carries no size cell.
    QVERIFY(!fixture.hasCell(1, 3));
    QCOMPARE(fixture.cell(5, 0), QStringLiteral("5"));
    QVERIFY(fixture.cellShows(5, 2, *fixture.context.fileIcon));
    QCOMPARE(fixture.cell(5, 3), QStringLiteral("1.50"));
    // Row 3 is "B.txt", the small file written by rvWriteEntries, which still shows "0.01".
    QCOMPARE(fixture.cell(3, 3), QStringLiteral("0.01"));
    // A file row carries no selection mark until the file is selected.
    QVERIFY(!fixture.hasCell(5, 1));
    QVERIFY(fixture.list()->selectAllButton->isEnabled());
    QVERIFY(fixture.list()->renameAllButton->isEnabled());
    QCOMPARE(fixture.list()->folderLabel->text(), fixture.path("f"));
}

// The root has no parent, so no ".." row is shown and real entries start at row 0.
void TestCurrentFiles::rootIsNumberedFromRowZero()
{
    RvBrowseFixture fixture;
    fixture.open(QStringLiteral("/"));
    QVERIFY(fixture.list()->model->rowCount() > 0);
    QVERIFY(!fixture.names().contains("Go one folder level up"));
    QVERIFY(!fixture.names().contains("."));
    // Row 0 is a real entry here, so it is numbered "1".
    QCOMPARE(fixture.cell(0, 0), QStringLiteral("1"));
    QVERIFY(!fixture.list()->shownFolder->hasParent);
}

// An empty subfolder shows only "..". Select All has no files to act on and is disabled, while
// Rename All keeps the state it had.
void TestCurrentFiles::folderWithOnlyItsOwnEntries()
{
    RvBrowseFixture fixture({ "a.txt", "empty/" });
    QVERIFY(fixture.list()->renameAllButton->isEnabled());
    fixture.open(fixture.path("empty"));
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up" }));
    QVERIFY(!fixture.hasCell(0, 0));
    QVERIFY(!fixture.list()->selectAllButton->isEnabled());
    QVERIFY(fixture.list()->renameAllButton->isEnabled()); // a fill never disables it
}

// Rename All follows the subfolders box: a folder holding only folders enables it while they are
// shown, and disables it when they are hidden.
void TestCurrentFiles::hiddenSubfoldersEnableNoRename()
{
    RvBrowseFixture fixture({ "one/", "two/" });
    QVERIFY(fixture.list()->renameAllButton->isEnabled());

    RvBrowseFixture folders;
    rvWriteEntries(folders.path("f"), { "one/", "two/" });
    // Unchecking before the open makes the first fill of "f" leave its folders out.
    folders.list()->subfoldersCheckBox->setChecked(false);
    QVERIFY(!folders.list()->showSubfolders);
    folders.open(folders.path("f"));
    QCOMPARE(folders.names(), QStringList({ "Go one folder level up" }));
    QVERIFY(!folders.list()->renameAllButton->isEnabled());

    // Checking the box again refills the list with no further open.
    folders.list()->subfoldersCheckBox->setChecked(true);
    QCOMPARE(folders.names(), QStringList({ "Go one folder level up", "one", "two" }));
}

// A selected file's mark is an icon with empty text. Folders and unselected files carry no mark
// cell.
void TestCurrentFiles::selectMarks()
{
    RvBrowseFixture fixture({ "a.txt", "b.txt", "sub/" });
    const int a = fixture.rowOf("a.txt");
    fixture.callWithIndex("selectModelItem", a);
    QVERIFY(fixture.cellShows(a, 1, *fixture.context.selectIcon));
    QCOMPARE(fixture.cell(a, 1), QString());
    QVERIFY(!fixture.hasCell(fixture.rowOf("b.txt"), 1));
    QVERIFY(!fixture.hasCell(fixture.rowOf("sub"), 1));

    // Mode 2 is large thumbnails, and there the mark switches to the large select icon.
    fixture.callWithInt("setViewMode", 2);
    QVERIFY(fixture.cellShows(a, 1, *fixture.context.selectLargeIcon));

    const int b = fixture.rowOf("b.txt");
    fixture.callWithIndex("setCurrentModelItem", b);
    // Selecting "b.txt" a second time adds nothing: the selection keeps a then b, each once.
    fixture.call("selectAction");
    fixture.call("selectAction");
    QVERIFY(fixture.cellShows(b, 1, *fixture.context.selectLargeIcon));
    QCOMPARE(fixture.selectedPaths(), QStringList({ fixture.path("a.txt"), fixture.path("b.txt") }));
}

// Index 0 is icons, 1 small thumbnails, 2 large thumbnails. Each row height is the icon height
// plus 2, e.g. 75 + 2 = 77 and 21 + 2 = 23.
void TestCurrentFiles::switchingModes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("iconSize");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("markWidth");
    QTest::addColumn<int>("nameWidth");
    QTest::newRow("large thumbnails") << 2 << QSize(100, 75) << 77 << 59 << 210;
    QTest::newRow("small thumbnails") << 1 << QSize(28, 21) << 23 << 20 << 160;
    QTest::newRow("back to icons") << 0 << QSize(28, 21) << 23 << 20 << 160;
}

void TestCurrentFiles::switchingModes()
{
    QFETCH(int, index);
    QFETCH(QSize, iconSize);
    QFETCH(int, rowHeight);
    QFETCH(int, markWidth);
    QFETCH(int, nameWidth);

    RvBrowseFixture fixture({ "a.png" });
    RvCurrentFilesView* list = fixture.list();
    // The "back to icons" row starts from large thumbnails, so the sizes must shrink back rather
    // than merely keep their first values.
    if (index == 0)
        fixture.callWithInt("setViewMode", 2);
    fixture.callWithInt("setViewMode", index);

    QCOMPARE(list->viewMode, RvViewModes::fromIndex(index));
    QCOMPARE(list->treeView->iconSize(), iconSize);
    QStyleOptionViewItem option;
    // The delegate's hint and the tree's own row hint must agree on row 1, the file "a.png".
    QCOMPARE(list->delegate->sizeHint(option, fixture.index(1)).height(), rowHeight);
    QCOMPARE(list->treeView->sizeHintForRow(1), rowHeight);
    QCOMPARE(list->treeView->columnWidth(1), markWidth);
    QCOMPARE(list->treeView->columnWidth(2), nameWidth);
}

// Asking for the mode already shown, by index or by action, must not reset the model. A real
// change resets it once and moves the combo box to match.
void TestCurrentFiles::sameModeTwiceMakesNoRefill()
{
    RvBrowseFixture fixture({ "a.txt" });
    QSignalSpy resets(fixture.list()->model, &QAbstractItemModel::modelReset);
    fixture.callWithInt("setViewMode", 0);
    fixture.call("viewListAction");
    QCOMPARE(resets.count(), 0);
    fixture.call("viewLargeThumbnailsAction");
    QCOMPARE(fixture.list()->viewModeCombo->currentIndex(), 2);
    QCOMPARE(resets.count(), 1);
    fixture.callWithInt("setViewMode", 2);
    QCOMPARE(resets.count(), 1);
}

// Small thumbnails are made in one pass, reported on the progress bar, and reused when the mode
// changes later.
void TestCurrentFiles::thumbnailsAreMadeOnce()
{
    RvBrowseFixture fixture(Pictures + QStringList({ "notes.txt", "sub/" }));
    RvCurrentFilesView* list = fixture.list();
    QSignalSpy steps(list->progressBar, &QProgressBar::valueChanged);

    fixture.callWithInt("setViewMode", 1);
    QCOMPARE(list->progressBar->minimum(), 0);
    // The maximum is 6: the five pictures plus "notes.txt". The folder "sub" is not counted.
    QCOMPARE(list->progressBar->maximum(), 6);
    QCOMPARE(list->progressBar->value(), 6);
    QVERIFY(!steps.isEmpty());
    // When the pass is done, the bar and its label are hidden again and the folder is marked
    // thumbnailsDone.
    QVERIFY(list->progressBar->isHidden() && list->thumbnailLabel->isHidden());
    QVERIFY(list->shownFolder->thumbnailsDone);

    // rowToRecord maps a table row to the record's index in the shown folder's files.
    const RvFileRecord& picture = list->shownFolder->files()[list->rowToRecord[fixture.rowOf("p1.png")]];
    QCOMPARE(picture.thumbnailState, int(ThumbnailReady));
    QVERIFY(fixture.cellShows(fixture.rowOf("p1.png"), 2, picture.thumbnail));
    QVERIFY(fixture.cellShows(fixture.rowOf("notes.txt"), 2, *fixture.context.noThumbnailIcon));
    QVERIFY(fixture.cellShows(fixture.rowOf("sub"), 2, *fixture.context.folderIcon));

    steps.clear();
    fixture.callWithInt("setViewMode", 2);
    fixture.callWithInt("setViewMode", 0);
    // In icon mode a picture shows the plain file icon even though its thumbnail is held.
    QVERIFY(fixture.cellShows(fixture.rowOf("p1.png"), 2, *fixture.context.fileIcon));
    fixture.callWithInt("setViewMode", 1);
    // No progress steps on returning to small thumbnails: the thumbnails are not made a second
    // time.
    QVERIFY(steps.isEmpty());
    QVERIFY(fixture.cellShows(fixture.rowOf("p1.png"), 2, picture.thumbnail));
}

// In icon mode, entering "sub", going back up and opening "sub" again leaves the folder cache
// empty.
void TestCurrentFiles::listModeFolderIsNeverCached()
{
    RvBrowseFixture fixture({ "a.png", "sub/b.png" });
    fixture.callWithIndex("selectModelItem", fixture.rowOf("sub"));
    // Row 0 is ".." in any non-root folder, so selecting it goes up.
    fixture.callWithIndex("selectModelItem", 0);
    fixture.open(fixture.path("sub"));
    QVERIFY(fixture.context.folderCache.empty());
    QVERIFY(!fixture.context.cacheEntry(fixture.path()));
}

// A folder shown with thumbnails is cached. A file written after that stays unseen while the
// cached entry is used.
void TestCurrentFiles::cachedFolderIsShownFromTheCache()
{
    RvBrowseFixture fixture({ "a.png", "sub/b.png" });
    fixture.callWithInt("setViewMode", 1);
    QVERIFY(fixture.context.cacheEntry(fixture.path()));
    rvWriteFile(fixture.path("added.txt"), "new");

    // Through the list's own navigation, which asks the cache first...
    fixture.callWithIndex("selectModelItem", fixture.rowOf("sub"));
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "b.png" }));
    fixture.callWithIndex("selectModelItem", 0);
    QVERIFY(!fixture.names().contains("added.txt"));
    // The shown folder is the cache entry itself, not a fresh listing.
    QCOMPARE(fixture.list()->shownFolder, fixture.context.cacheEntry(fixture.path()));

    // ... and through the chooser, which lists first and then asks the cache.
    fixture.open(fixture.path());
    QVERIFY(!fixture.names().contains("added.txt"));
    // Two entries, the fixture folder and "sub", both visited in thumbnail mode.
    QCOMPARE(fixture.context.folderCache.size(), size_t(2));
}

// Expected entries as menuEntries gives them: "-" is a separator, and a leading "!" marks a
// disabled entry, as upEntryDisabledInTheRoot relies on. "b.txt" is selected before the menu
// opens, so its Select File is disabled. Empty space gives no menu at all.
void TestCurrentFiles::contextMenus_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("entries");
    const QStringList common = { "Show Subfolders", "-", "View Files With Icons", "View Files With Small Thumbnails",
                                 "View Files With Large Thumbnails", "-", "Select All Files in Opened Folder",
                                 "!Recursively Select All Files in Opened Folder", "-",
                                 "Rename All Files in Opened Folder" };
    QTest::newRow("..") << "Go one folder level up" << common;
    QTest::newRow("folder") << "sub"
                            << QStringList({ "Go One Folder Level Up", "-", "Open Folder", "-",
                                             "!Select All Files in This Folder",
                                             "!Recursively Select All Files in This Folder", "-" })
                                   + common;
    QTest::newRow("file") << "a.txt" << QStringList({ "Go One Folder Level Up", "-", "Select File", "-" }) + common;
    QTest::newRow("selected file") << "b.txt"
                                   << QStringList({ "Go One Folder Level Up", "-", "!Select File", "-" }) + common;
    QTest::newRow("empty space") << QString() << QStringList();
}

void TestCurrentFiles::contextMenus()
{
    QFETCH(QString, row);
    QFETCH(QStringList, entries);
    RvBrowseFixture fixture({ "sub/", "a.txt", "b.txt" });
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    fixture.callWithIndex("selectModelItem", fixture.rowOf("b.txt"));

    QTreeView* tree = fixture.list()->treeView;
    // A point near the viewport's bottom-left lies below the four rows (.., sub, a.txt, b.txt), so
    // it hits no row.
    const QPoint point = row.isEmpty() ? QPoint(5, tree->viewport()->height() - 5)
                                       : tree->visualRect(fixture.index(fixture.rowOf(row))).center();
    // The caller owns the returned menu. A null result means no menu for that point.
    std::unique_ptr<QMenu> menu(fixture.list()->createContextMenu(point));
    if (entries.isEmpty()) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QCOMPARE(fixture.menuEntries(menu.get()), entries);

    // The mode entries mark the shown mode; the subfolder entry the box's state.
    QCOMPARE(fixture.list()->listModeAction->icon().pixmap(16).toImage(),
             QIcon(":/images/viewliston.png").pixmap(16).toImage());
    QCOMPARE(fixture.list()->subfoldersAction->icon().pixmap(16).toImage(),
             QIcon(":/images/checkedtrue.png").pixmap(16).toImage());
}

// In the root, row 0 is a real entry, and the menu's first entry, going up, is disabled.
void TestCurrentFiles::upEntryDisabledInTheRoot()
{
    RvBrowseFixture fixture;
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    fixture.open(QStringLiteral("/"));
    QTreeView* tree = fixture.list()->treeView;
    std::unique_ptr<QMenu> menu(fixture.list()->createContextMenu(tree->visualRect(fixture.index(0)).center()));
    QVERIFY(menu);
    QCOMPARE(fixture.menuEntries(menu.get()).first(), QStringLiteral("!Go One Folder Level Up"));
}

// Left, right and middle clicks each make the clicked row current. A left click also previews the
// row's file.
void TestCurrentFiles::anyButtonMakesTheRowCurrent()
{
    RvBrowseFixture fixture({ "sub/", "a.txt", "b.txt", "c.txt" });
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    RvCurrentFilesView* list = fixture.list();
    QWidget* viewport = list->treeView->viewport();
    auto pointOf = [&](const QString& name) { return list->treeView->visualRect(fixture.index(fixture.rowOf(name))).center(); };

    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointOf("a.txt"));
    QVERIFY(list->currentRecord);
    QCOMPARE(fixture.window->previewArea->previewTab->nameLabel->text(), QStringLiteral("a.txt"));
    QCOMPARE(list->currentRecord->name, QStringLiteral("a.txt"));
    QCOMPARE(list->previewRecord, list->currentRecord);
    // The record keeps its table row, which must match the row it is shown in.
    QCOMPARE(list->currentRecord->row, fixture.rowOf("a.txt"));

    {
        ModalCloser closer; // the menu opens modally on the right click
        QTest::mouseClick(viewport, Qt::RightButton, {}, pointOf("b.txt"));
        // QTest's mouse clicks send no context-menu event, so one is sent by hand. The menu that
        // opens is closed by the closer.
        QContextMenuEvent request(QContextMenuEvent::Mouse, pointOf("b.txt"), viewport->mapToGlobal(pointOf("b.txt")));
        QApplication::sendEvent(viewport, &request);
    }
    QCOMPARE(list->currentRecord->name, QStringLiteral("b.txt"));

    QTest::mouseClick(viewport, Qt::MiddleButton, {}, pointOf("c.txt"));
    QCOMPARE(list->currentRecord->name, QStringLiteral("c.txt"));

    // Arrow keys move the highlight only.
    QTest::keyClick(list->treeView, Qt::Key_Up);
    QCOMPARE(list->currentRecord->name, QStringLiteral("c.txt"));
}

// "a.txt" is the first pageable entry even though "sub" precedes it, so Back is off there and Next
// is off on "c.txt".
void TestCurrentFiles::previewBackAndNext_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("next");
    QTest::newRow("first file") << "a.txt" << false << true;
    QTest::newRow("between") << "b.txt" << true << true;
    QTest::newRow("last file") << "c.txt" << true << false;
}

void TestCurrentFiles::previewBackAndNext()
{
    QFETCH(QString, name);
    QFETCH(bool, back);
    QFETCH(bool, next);
    RvBrowseFixture fixture({ "sub/", "a.txt", "b.txt", "c.txt" });
    RvPreviewFile* panel = fixture.window->previewArea->previewTab;

    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf(name));
    QCOMPARE(panel->nameLabel->text(), name);
    QCOMPARE(panel->source, int(CurrentFolderSource));
    QCOMPARE(panel->currentFilesView, fixture.list());
    QCOMPARE(panel->selectedFilesView, fixture.window->selectedFilesView);
    QCOMPARE(panel->backButton->isEnabled(), back);
    QCOMPARE(panel->nextButton->isEnabled(), next);

    // Another folder makes both unusable until the next preview.
    fixture.callWithIndex("selectModelItem", fixture.rowOf("sub"));
    QVERIFY(!panel->backButton->isEnabled() && !panel->nextButton->isEnabled());
}

// Next and Back move the preview, the current record and the tree's current index together, and
// each button disables itself at its end of the files.
void TestCurrentFiles::pagingFromThePreview()
{
    RvBrowseFixture fixture({ "a.txt", "b.txt", "c.txt" });
    RvPreviewFile* panel = fixture.window->previewArea->previewTab;
    RvCurrentFilesView* list = fixture.list();

    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("a.txt"));
    panel->nextButton->click();
    QCOMPARE(panel->nameLabel->text(), QStringLiteral("b.txt"));
    QCOMPARE(list->currentRecord->name, QStringLiteral("b.txt"));
    QCOMPARE(list->treeView->currentIndex().row(), fixture.rowOf("b.txt"));
    panel->nextButton->click();
    QVERIFY(!panel->nextButton->isEnabled());
    panel->backButton->click();
    panel->backButton->click();
    QCOMPARE(panel->nameLabel->text(), QStringLiteral("a.txt"));
    QVERIFY(!panel->backButton->isEnabled());

    // A row outside the table shows the same file again.
    list->previewRow(99);
    QCOMPARE(panel->nameLabel->text(), QStringLiteral("a.txt"));
}

void TestCurrentFiles::doubleClickSelectsOnce()
{
    RvBrowseFixture fixture({ "a.txt", "b.txt" });
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    RvCurrentFilesView* list = fixture.list();
    const QPoint point = list->treeView->visualRect(fixture.index(fixture.rowOf("a.txt"))).center();
    // A double-click as the window system delivers it: a click, then the second press.
    auto doubleClick = [&] {
        QTest::mouseClick(list->treeView->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->treeView->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(list->treeView->viewport(), Qt::LeftButton, {}, point);
    };

    doubleClick();
    QCOMPARE(fixture.selectedPaths(), QStringList({ fixture.path("a.txt") }));
    QVERIFY(fixture.cellShows(fixture.rowOf("a.txt"), 1, *fixture.context.selectIcon));
    RvPreviewFile* panel = fixture.window->previewArea->previewTab;
    QCOMPARE(panel->nameLabel->text(), QStringLiteral("a.txt"));
    // The status line after the double-click that has just selected the file.
    QCOMPARE(panel->statusLabel->text(), QStringLiteral("Status:   The file has been already selected"));

    QSignalSpy resets(list->model, &QAbstractItemModel::modelReset);
    // A second double-click on the same file neither selects it again nor refills the model.
    doubleClick();
    QCOMPARE(fixture.selectedPaths(), QStringList({ fixture.path("a.txt") }));
    QCOMPARE(resets.count(), 0);

    // Enter on the highlighted row acts like a double-click.
    list->treeView->setCurrentIndex(fixture.index(fixture.rowOf("b.txt")));
    QTest::keyClick(list->treeView, Qt::Key_Return);
    QCOMPARE(fixture.selectedPaths(), QStringList({ fixture.path("a.txt"), fixture.path("b.txt") }));
}

// Select All adds only files not yet selected, so "b.txt" keeps its first place and "a.txt"
// follows. "sub/c.txt" is not added because the selection does not recurse into folders.
void TestCurrentFiles::selectAllTwiceAddsEveryFileOnce()
{
    RvBrowseFixture fixture({ "a.txt", "b.txt", "sub/c.txt" });
    fixture.callWithIndex("selectModelItem", fixture.rowOf("b.txt"));
    fixture.list()->selectAllButton->click();
    fixture.call("selectAllAction");
    QCOMPARE(fixture.selectedPaths(), QStringList({ fixture.path("b.txt"), fixture.path("a.txt") }));
    QVERIFY(fixture.cellShows(fixture.rowOf("a.txt"), 1, *fixture.context.selectIcon));
}

void TestCurrentFiles::navigation()
{
    RvBrowseFixture fixture({ "one/two/deep.txt", "one/(x)/", "top.txt" });
    RvCurrentFilesView* list = fixture.list();
    // Selecting a folder row enters it and moves the folders view to the same path.
    fixture.callWithIndex("selectModelItem", fixture.rowOf("one"));
    QCOMPARE(fixture.context.currentDir->path(), fixture.path("one"));
    QCOMPARE(*fixture.window->foldersView->currentPath, fixture.path("one"));

    // "Open Folder" acts on the row made current (a right-click makes it so).
    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("two"));
    fixture.call("openFolderAction");
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "deep.txt" }));
    QCOMPARE(list->folderLabel->text(), fixture.path("one/two"));

    // Listed on going up, ".." stands after "(x)" and "." in the listing, yet heads the table.
    fixture.call("goUpAction");
    QCOMPARE(fixture.context.currentDir->path(), fixture.path("one"));
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "(x)", "two" }));
    // Numbering starts at row 1, just below "..".
    QCOMPARE(fixture.cell(1, 0), QStringLiteral("1"));
    fixture.callWithIndex("selectModelItem", 0);
    QCOMPARE(fixture.context.currentDir->path(), fixture.path());
    QVERIFY(fixture.names().contains("top.txt"));
}

// Selecting a folder that can no longer be listed leaves the current folder where it was and shows
// it again.
void TestCurrentFiles::folderThatCannotBeEnteredIsShownAgain()
{
    RvBrowseFixture fixture({ "gone/inside.txt", "unreadable/inside.txt", "a.txt" });
    QVERIFY(QDir(fixture.path("gone")).removeRecursively());
    fixture.callWithIndex("selectModelItem", fixture.rowOf("gone"));
    QCOMPARE(fixture.context.currentDir->path(), fixture.path());
    QVERIFY(fixture.names().contains("a.txt"));

    // Only execute rights for the owner, so the folder can be entered but not listed.
    QVERIFY(QFile::setPermissions(fixture.path("unreadable"), QFile::ExeOwner));
    {
        // The attempt is made inside the RvWithoutOverride scope, whose active() is verified
        // first.
        RvWithoutOverride withoutOverride;
        QVERIFY(withoutOverride.active());
        fixture.callWithIndex("selectModelItem", fixture.rowOf("unreadable"));
    }
    // The unreadable folder shows only "..".
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up" }));
    QVERIFY(QFile::setPermissions(fixture.path("unreadable"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The same folder is opened both by double-click selection and by the Open Folder command.
void TestCurrentFiles::folderNamedWithALeadingColon_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("double-click") << false;
    QTest::newRow("Open Folder") << true;
}

void TestCurrentFiles::folderNamedWithALeadingColon()
{
    // ":images" is also where the program's own pictures live; the folder on disk is meant.
    QFETCH(bool, byMenu);
    RvBrowseFixture fixture({ ":images/inside.txt" });
    const int row = fixture.rowOf(":images");
    if (byMenu) {
        fixture.callWithIndex("setCurrentModelItem", row);
        fixture.call("openFolderAction");
    } else {
        fixture.callWithIndex("selectModelItem", row);
    }
    // Both ways reach the folder on disk, not the program's resources, which Qt names with a
    // leading ":".
    QCOMPARE(fixture.context.currentDir->path(), fixture.path(":images"));
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "inside.txt" }));
    QCOMPARE(fixture.list()->folderLabel->text(), fixture.path(":images"));
}

// Zero-padded three-digit names make the 300 files sort in number order, and the maximum above 100
// confirms the list actually scrolls.
void TestCurrentFiles::scrollPositionIsKept()
{
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    RvBrowseFixture fixture(many + QStringList({ "short/x.txt" }));
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    QScrollBar* bar = fixture.list()->treeView->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();

    fixture.callWithIndex("selectModelItem", fixture.rowOf("file150.txt"));
    QCOMPARE(fixture.selectedPaths().size(), 1);
    // Selecting a file leaves the scroll position unchanged.
    QCOMPARE(bar->value(), position);

    fixture.callWithIndex("selectModelItem", fixture.rowOf("short"));
    // "short" holds only ".." and "x.txt", so its range shrinks and the scroll value ends at the
    // new maximum.
    QCOMPARE(bar->value(), bar->maximum());
}

// The rename dialog re-reads the folder when it closes only if its result flags say the folder
// changed.
void TestCurrentFiles::renameDialogRereadsAfterARun()
{
    RvBrowseFixture fixture({ "a.txt" });
    // Held for the whole test, so each opening of the modal rename dialog is closed at once and
    // the command returns.
    ModalCloser closer;
    RvRenameView* rename = fixture.list()->renameView;

    RvPreviewFile* panel = fixture.window->previewArea->previewTab;
    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("a.txt"));
    QCOMPARE(panel->source, int(CurrentFolderSource));

    // Nothing renamed yet: closing only clears the preview.
    rvWriteFile(fixture.path("b.txt"), "outside");
    fixture.call("openRenameDialog");
    QVERIFY(!fixture.names().contains("b.txt"));
    QCOMPARE(panel->source, int(NoSource));
    // A cleared preview falls back to its start picture, and its source becomes NoSource.
    QCOMPARE(panel->currentRecord()->name, QStringLiteral("startpreview.png"));

    // FolderChangedFlag marks a run that changed the folder, so the next closing reads the folder
    // again.
    rename->resultFlags |= FolderChangedFlag;
    fixture.call("openRenameDialog");
    QVERIFY(fixture.names().contains("b.txt"));

    // The flags stay, so every later closing reads the folder again.
    rvWriteFile(fixture.path("c.txt"), "outside");
    // The Rename All button opens the same dialog as openRenameDialog.
    fixture.list()->renameAllButton->click();
    QVERIFY(fixture.names().contains("c.txt"));
}

// Qt Test's standard main runs every private slot of the class in order, with the _data slots
// feeding their tests' rows.
QTEST_MAIN(TestCurrentFiles)
#include "tst_currentfiles.moc"
