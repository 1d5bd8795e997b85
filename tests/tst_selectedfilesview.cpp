/*
 * Tests the Selected Files list against the context's selection vector: the rows it builds and
 * their order, the totals line, unselecting one file or all, previewing rows, Back and Next, view
 * modes with their thumbnails, and the context menu. Each test builds a fresh RvSelectedFixture
 * and adds entries with select or addSelection. It then drives the view by mouse, keys, actions or
 * slots invoked by name, and reads back the model, the context's records and the preview.
 * Unselected entries stay in context.selectedFiles marked RemovedEntry and only lose their row,
 * which several checks rely on.
 */
#include "browse/currentfilesview.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"
#include "browse/treeitemdelegate.h"
#include "browse/viewmode.h"
#include "support/selectedfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

// Registers the list type so QTest::addColumn and QFETCH can carry it in the totals data rows.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

bool rowInView(QTreeView* tree, int row)
{
    // A row counts as in view only if its rectangle is non-empty and lies wholly inside the
    // viewport; a partly visible row does not count.
    const QRect rect = tree->visualRect(tree->model()->index(row, 0));
    return !rect.isEmpty() && tree->viewport()->rect().contains(rect);
}

// Requests the context menu at `position` and hands the open menu to `use`
// (null when none opened); the menu is closed afterwards.
void requestMenu(RvSelectedFilesView* view, const QPoint& position,
                 const std::function<void(QMenu*)>& use)
{
    // Emitting the signal directly runs the view's menu slot without a real right-click. If a menu
    // opens, its exec blocks the emit, and the zero-delay timer fires inside the menu's loop,
    // where activePopupWidget finds it. If no menu opens, the timer fires in the processEvents
    // loop below with a null menu. The by-reference captures stay valid because this function does
    // not return until `seen` is set.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        seen = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        use(menu);
        if (menu)
            menu->close();
    });
    emit view->treeView->customContextMenuRequested(position);
    while (!seen)
        QCoreApplication::processEvents();
}

QPoint rowPoint(RvSelectedFilesView* view, int row)
{
    // Column 1 is the name cell. The row is scrolled into view first so its centre lies inside the
    // viewport.
    const QModelIndex index = view->model->index(row, 1);
    view->treeView->scrollTo(index);
    return view->treeView->visualRect(index).center();
}

QAction* menuAction(QMenu* menu, const QString& text)
{
    // Matches the exact action text, and returns null when nothing matches; callers trigger the
    // result directly.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Counts how often a widget is shown, and whether the wait cursor was up then.
class ShowWatcher : public QObject
{
public:
    int shown = 0;
    bool waitCursor = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
            const QCursor* cursor = QApplication::overrideCursor();
            // waitCursor starts true and stays true only while every Show finds a wait cursor
            // overriding the application cursor.
            waitCursor = waitCursor && cursor && cursor->shape() == Qt::WaitCursor;
        }
        // Returning false lets the Show event still reach the widget.
        return false;
    }
};

} // namespace

class TestSelectedFilesView : public QObject
{
    Q_OBJECT
private slots:
    void disabledBeforeFirstSelection();
    void rowsFollowSelectionOrder();
    void totals_data();
    void totals();
    void deselectAllEmptiesListAndPreview();
    void unselectingOneFile_data();
    void unselectingOneFile();
    void clickPreviewsRow_data();
    void clickPreviewsRow();
    void backAndNext_data();
    void backAndNext();
    void sameNameFromTwoFolders();
    void viewModesMakeThumbnailsOnce();
    void contextMenu();
};

void TestSelectedFilesView::disabledBeforeFirstSelection()
{
    RvSelectedFixture fixture;
    RvSelectedFilesView* view = fixture.selectedFilesView;
    // Rebuilding with nothing ever selected leaves the view disabled with its headers, and
    // rowCount keeps -1, the value before any selection.
    view->rebuild(-1);
    QVERIFY(!view->isEnabled());
    QCOMPARE(view->title(), QStringLiteral("Selected Files"));
    QCOMPARE(view->model->rowCount(), 0);
    QCOMPARE(view->model->columnCount(), 3);
    QCOMPARE(view->model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
    QCOMPARE(view->model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(view->model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Size ( Mb)"));
    QCOMPARE(view->totalsLabel->text(), QString());
    QCOMPARE(view->viewModeCombo->currentText(), QStringLiteral("small thumbnails"));
    QCOMPARE(view->viewMode, int(SmallThumbnailsMode));
    QCOMPARE(view->rowCount, -1);
    QVERIFY(!view->thumbnailLabel->isVisible());
    QVERIFY(!view->progressBar->isVisible());
}

void TestSelectedFilesView::rowsFollowSelectionOrder()
{
    RvSelectedFixture fixture;
    // Selected from folders c, a, b in that order, so the rows follow selection order rather than
    // folder names.
    rvWritePicture(fixture.path("c/one.png"), 40, 30);
    rvWritePicture(fixture.path("a/two.png"), 40, 30);
    rvWriteFile(fixture.path("b/three.txt"), "text");
    fixture.select("c/one.png");
    fixture.select("a/two.png");
    fixture.select("b/three.txt");
    RvSelectedFilesView* view = fixture.selectedFilesView;
    QVERIFY(view->isEnabled());
    QVERIFY(view->deselectAllButton->isEnabled());
    QVERIFY(view->copyButton->isEnabled());
    QCOMPARE(fixture.names(), QStringList({"one.png", "two.png", "three.txt"}));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(view->model->item(row, 0)->text(), QString::number(row + 1));
    QCOMPARE(view->rowCount, 3);

    // Thumbnails are made on the context's records and shown in the rows.
    const RvFileRecord& picture = fixture.context.selectedFiles[0];
    QCOMPARE(picture.thumbnailState, int(ThumbnailReady));
    // Equal cache keys show that the row's icon is the record's own thumbnail pixmap. The text
    // file gets the shared no-thumbnail icon.
    QCOMPARE(view->model->item(0, 1)->icon().cacheKey(), picture.thumbnail.cacheKey());
    QCOMPARE(view->model->item(2, 1)->icon().cacheKey(),
             fixture.context.noThumbnailIcon->cacheKey());

    // An unselected entry stays in the vector but gets no row.
    fixture.context.unselectAt(1);
    view->rebuild(-1);
    QCOMPARE(fixture.names(), QStringList({"one.png", "three.txt"}));
    // After row numbering restarts, the former third row reads "2", and rowToRecord maps rows 0
    // and 1 to vector indexes 0 and 2.
    QCOMPARE(view->model->item(1, 0)->text(), QStringLiteral("2"));
    QCOMPARE(view->rowToRecord, QVector<int>({0, 2}));
}

void TestSelectedFilesView::totals_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QString>("firstRowSize");

    // One Mb here is 1048576 bytes: 524288 bytes shows as 0.50 per row, and three give 1.50. Empty
    // files total 0.00, yet each row shows 0.01. 300 bytes also total 0.01. 3221225472 bytes is
    // 3072.00 Mb, and two of them sum past 2^32 bytes to 6144.00, so the totals must hold 64-bit
    // sums.
    QTest::newRow("three half megabytes") << QList<qint64>{524288, 524288, 524288}
                                          << "Total Size: 1.50 Mb  Files: 3" << "0.50";
    QTest::newRow("empty files") << QList<qint64>{0, 0} << "Total Size: 0.00 Mb  Files: 2"
                                 << "0.01";
    QTest::newRow("below a hundredth") << QList<qint64>{100, 200}
                                       << "Total Size: 0.01 Mb  Files: 2" << "0.01";
    QTest::newRow("3 GiB") << QList<qint64>{Q_INT64_C(3221225472)}
                           << "Total Size: 3072.00 Mb  Files: 1" << "3072.00";
    QTest::newRow("two 3 GiB") << QList<qint64>{Q_INT64_C(3221225472), Q_INT64_C(3221225472)}
                               << "Total Size: 6144.00 Mb  Files: 2" << "3072.00";
}

void TestSelectedFilesView::totals()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, totals);
    QFETCH(QString, firstRowSize);

    RvSelectedFixture fixture;
    fixture.addSelection("gone.jpg", 999999); // unselected below: never counted
    fixture.context.unselectAt(0);
    for (int i = 0; i < sizes.size(); ++i)
        fixture.addSelection(QString("file%1.jpg").arg(i), sizes[i]);
    // Entries added straight to the context appear only after a rebuild.
    fixture.selectedFilesView->rebuild(-1);
    QCOMPARE(fixture.selectedFilesView->totalsLabel->text(), totals);
    // Row 0 is the first selected file, since the unselected entry has no row.
    QCOMPARE(fixture.selectedFilesView->model->item(0, 2)->text(), firstRowSize);
}

void TestSelectedFilesView::deselectAllEmptiesListAndPreview()
{
    RvSelectedFixture fixture;
    fixture.select("a.jpg", 10);
    fixture.select("b.jpg", 10);
    // Clicking row 1 previews b.jpg with the Selected Files list as the preview's source.
    fixture.clickRow(1);
    QCOMPARE(fixture.preview->source, int(SelectedFilesSource));
    QCOMPARE(fixture.preview->currentRecord()->name, QStringLiteral("b.jpg"));

    RvSelectedFilesView* view = fixture.selectedFilesView;
    QTest::mouseClick(view->deselectAllButton, Qt::LeftButton);
    // Deselect All leaves the view enabled but empty, and turns off its own button and the copy
    // button.
    QVERIFY(view->isEnabled());
    QCOMPARE(view->model->rowCount(), 0);
    QCOMPARE(view->totalsLabel->text(), QStringLiteral("Total Size: 0 Mb Files: 0"));
    QVERIFY(!view->deselectAllButton->isEnabled());
    QVERIFY(!view->copyButton->isEnabled());
    QVERIFY(fixture.context.selectedPaths.isEmpty());
    QCOMPARE(fixture.preview->source, int(NoSource));
    // With no source left, the preview falls back to the start picture from the resources.
    QCOMPARE(fixture.preview->currentRecord()->fullPath(), QStringLiteral(":/images/startpreview.png"));

    // A file shown from the "Current Folder" list stays previewed.
    fixture.select("c.jpg", 10);
    // Shows a record straight in the preview, as the Current Folder list would, to check that
    // Deselect All then leaves that preview alone.
    RvFileRecord shown("other.jpg", fixture.path(""), FileEntry, 1);
    fixture.preview->resetControls(true, 0);
    fixture.preview->setSource(CurrentFolderSource);
    fixture.preview->showFile(&shown);
    QTest::mouseClick(view->deselectAllButton, Qt::LeftButton);
    QCOMPARE(fixture.preview->source, int(CurrentFolderSource));
    QCOMPARE(fixture.preview->currentRecord()->name, QStringLiteral("other.jpg"));
}

void TestSelectedFilesView::unselectingOneFile_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("rowInViewAfter");

    // A double-click or Enter keeps the same row position in view; the other
    // ways show the last row.
    QTest::newRow("double-click") << "double-click" << 1;
    QTest::newRow("Enter") << "Enter" << 1;
    QTest::newRow("Unselect File action") << "action" << 3;
    QTest::newRow("context menu") << "menu" << 3;
}

void TestSelectedFilesView::unselectingOneFile()
{
    QFETCH(QString, gesture);
    QFETCH(int, rowInViewAfter);

    RvSelectedFixture fixture;
    RvSelectedFilesView* view = fixture.selectedFilesView;
    // Index 2 switches the view to large thumbnails, with rows tall enough that only one fits the
    // fixed height.
    QMetaObject::invokeMethod(view, "setViewMode", Q_ARG(int, 2));
    view->treeView->setFixedHeight(140); // about one large row in view
    const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    for (const QString& name : names)
        fixture.select(name, 10);
    QTreeView* tree = view->treeView;

    // The second row's point is taken before any gesture, while all five rows are still listed.
    const QPoint second = rowPoint(view, 1);
    if (gesture == "double-click") {
        // As a user's: a click, then the double-click that emits both
        // doubleClicked and activated.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, second);
    } else if (gesture == "Enter") {
        fixture.clickRow(1);
        QTest::keyClick(tree, Qt::Key_Return);
    } else if (gesture == "action") {
        fixture.clickRow(1);
        view->unselectFileAction->trigger();
    } else {
        requestMenu(view, second, [](QMenu* menu) {
            QVERIFY(menu);
            menuAction(menu, "Unselect File")->trigger();
        });
    }

    QCOMPARE(fixture.names(), QStringList({"a.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(fixture.context.selectedFiles[i].kind, int(i == 1 ? RemovedEntry : FileEntry));
    QVERIFY(!fixture.context.isPathSelected(fixture.path("b.jpg")));
    QVERIFY(fixture.context.isPathSelected(fixture.path("c.jpg")));
    QVERIFY(rowInView(tree, rowInViewAfter));
    // The other candidate row must be out of view, which shows the list was scrolled to the
    // expected place and not merely left showing everything.
    QVERIFY(!rowInView(tree, rowInViewAfter == 1 ? 3 : 1));
    // After unselecting, no row is current.
    QCOMPARE(view->currentRecordIndex, -1);

    // The preview keeps the unselected file's picture, greyed out.
    RvPreviewFile* preview = fixture.preview;
    QCOMPARE(preview->currentRecord()->name, QStringLiteral("b.jpg"));
    QCOMPARE(preview->nameLabel->text(), QString());
    QVERIFY(!preview->sourceLabel->isEnabled());
    QVERIFY(!preview->backButton->isEnabled());
    QVERIFY(!preview->nextButton->isEnabled());
    QVERIFY(!preview->renameButton->isEnabled());

    // Nothing current any more: "Unselect File" changes nothing.
    view->unselectFile();
    // With no current record, unselectFile leaves the four rows as they were.
    QCOMPARE(fixture.names().size(), 4);
}

void TestSelectedFilesView::clickPreviewsRow_data()
{
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("left button") << Qt::LeftButton;
    // The middle button previews a row just as the left one does.
    QTest::newRow("middle button") << Qt::MiddleButton;
}

void TestSelectedFilesView::clickPreviewsRow()
{
    QFETCH(Qt::MouseButton, button);

    RvSelectedFixture fixture;
    for (const QString& name : {"a.jpg", "b.jpg", "c.jpg"})
        fixture.select(name, 10);
    RvSelectedFilesView* view = fixture.selectedFilesView;
    QTest::mouseClick(view->treeView->viewport(), button, {}, rowPoint(view, 1));
    // The clicked row becomes current, and with a row on each side both Back and Next are enabled.
    QCOMPARE(view->currentRecordIndex, 1);
    QCOMPARE(fixture.preview->source, int(SelectedFilesSource));
    QCOMPARE(fixture.preview->nameLabel->text(), QStringLiteral("b.jpg"));
    QVERIFY(fixture.preview->backButton->isEnabled());
    QVERIFY(fixture.preview->nextButton->isEnabled());
}

void TestSelectedFilesView::backAndNext_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("next");

    // Back is enabled exactly when the clicked row has a row before it, and Next when it has one
    // after it.
    QTest::newRow("one row") << 1 << 0 << false << false;
    QTest::newRow("first of three") << 3 << 0 << false << true;
    QTest::newRow("middle of three") << 3 << 1 << true << true;
    QTest::newRow("last of three") << 3 << 2 << true << false;
}

void TestSelectedFilesView::backAndNext()
{
    QFETCH(int, rows);
    QFETCH(int, clicked);
    QFETCH(bool, back);
    QFETCH(bool, next);

    RvSelectedFixture fixture;
    for (int i = 0; i < rows; ++i)
        fixture.select(QString("f%1.jpg").arg(i), 10);
    fixture.clickRow(clicked);
    RvPreviewFile* preview = fixture.preview;
    QCOMPARE(preview->backButton->isEnabled(), back);
    QCOMPARE(preview->nextButton->isEnabled(), next);
    // The preview keeps links to both lists so it can page within the right one.
    QCOMPARE(preview->selectedFilesView, fixture.selectedFilesView);
    QCOMPARE(preview->currentFilesView, fixture.currentFilesView);

    // Stepping previews the neighbouring row and makes it current in the list.
    QPushButton* step = next ? preview->nextButton : preview->backButton;
    // With one row neither button is enabled and there is nothing to step.
    if (!step->isEnabled())
        return;
    // Next is preferred when enabled. For the middle of three, clicked 1 with Next gives target 2.
    // For the last of three, Back gives target 1.
    const int target = clicked + (next ? 1 : -1);
    QTest::mouseClick(step, Qt::LeftButton);
    QCOMPARE(preview->nameLabel->text(), QString("f%1.jpg").arg(target));
    QCOMPARE(fixture.selectedFilesView->treeView->currentIndex().row(), target);
    QCOMPARE(preview->backButton->isEnabled(), target > 0);
    QCOMPARE(preview->nextButton->isEnabled(), target < rows - 1);
}

void TestSelectedFilesView::sameNameFromTwoFolders()
{
    RvSelectedFixture fixture;
    RvSelectedFilesView* view = fixture.selectedFilesView;
    QMetaObject::invokeMethod(view, "setViewMode", Q_ARG(int, 2));
    view->treeView->setFixedHeight(140);
    // Two files named x.jpg come from folders a and d and take rows 0 and 3; the later rows give
    // room to scroll.
    const QStringList files = {"a/x.jpg", "b.jpg", "c.jpg", "d/x.jpg", "e.jpg", "f.jpg", "g.jpg"};
    for (const QString& file : files)
        fixture.select(file, 10);
    fixture.clickRow(0);
    // Row 0 previews the x.jpg from folder a.
    QCOMPARE(fixture.preview->currentRecord()->folder, fixture.path("a"));

    // The previewed file is found by name only: the later row is scrolled to.
    view->rebuild(-1);
    // Row 3, the other x.jpg, is scrolled into view while the last row 6 is out of it.
    QVERIFY(rowInView(view->treeView, 3));
    QVERIFY(!rowInView(view->treeView, 6));

    fixture.clickRow(0);
    // Unselecting after a click on row 0 removes the entry from folder a and keeps the one from
    // folder d.
    view->unselectFile();
    QVERIFY(!fixture.context.isPathSelected(fixture.path("a/x.jpg")));
    QVERIFY(fixture.context.isPathSelected(fixture.path("d/x.jpg")));
    QCOMPARE(fixture.names().first(), QStringLiteral("b.jpg"));
    QCOMPARE(fixture.names().count("x.jpg"), 1);
}

void TestSelectedFilesView::viewModesMakeThumbnailsOnce()
{
    RvSelectedFixture fixture;
    RvSelectedFilesView* view = fixture.selectedFilesView;
    // In list mode no thumbnails are made: the record stays ThumbnailNeeded and its row shows the
    // generic file icon.
    QMetaObject::invokeMethod(view, "viewListAction");
    QCOMPARE(view->viewMode, int(ListMode));
    rvWritePicture(fixture.path("p.png"), 64, 48);
    fixture.select("p.png");
    const RvFileRecord& record = fixture.context.selectedFiles[0];
    QCOMPARE(record.thumbnailState, int(ThumbnailNeeded));
    QCOMPARE(view->model->item(0, 1)->icon().cacheKey(), fixture.context.fileIcon->cacheKey());

    // The watcher counts how often the thumbnail label is shown while thumbnails are made, and
    // whether a wait cursor was up each time.
    ShowWatcher watcher;
    view->thumbnailLabel->installEventFilter(&watcher);
    // Switching to small thumbnails makes the missing thumbnail. The label is shown once under a
    // wait cursor, then hidden again, and the override cursor is removed afterwards.
    QMetaObject::invokeMethod(view, "viewSmallThumbnailsAction");
    QCOMPARE(view->viewModeCombo->currentIndex(), 1);
    QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    const qint64 thumbnail = record.thumbnail.cacheKey();
    QCOMPARE(view->model->item(0, 1)->icon().cacheKey(), thumbnail);
    QCOMPARE(watcher.shown, 1);
    QVERIFY(watcher.waitCursor);
    QVERIFY(!view->thumbnailLabel->isVisible());
    QVERIFY(!view->progressBar->isVisible());
    QVERIFY(!QApplication::overrideCursor());

    // The mode already shown: no rebuild, so the current record stays.
    fixture.clickRow(0);
    QMetaObject::invokeMethod(view, "setViewMode", Q_ARG(int, 1));
    QCOMPARE(view->currentRecordIndex, 0);

    // Large thumbnails rebuild the list, so the current record resets to -1. Icons become 100 by
    // 75 pixels, rows 75 high and the name column 210 wide. The thumbnail made before is reused,
    // since its cache key is unchanged and the label was not shown again.
    QMetaObject::invokeMethod(view, "viewLargeThumbnailsAction");
    QCOMPARE(view->currentRecordIndex, -1);
    QCOMPARE(view->treeView->iconSize(), QSize(100, 75));
    QCOMPARE(view->delegate->rowHeight, 75);
    QCOMPARE(view->treeView->columnWidth(1), 210);
    QCOMPARE(record.thumbnail.cacheKey(), thumbnail);
    QCOMPARE(watcher.shown, 1);

    QMetaObject::invokeMethod(view, "setViewMode", Q_ARG(int, 7)); // any other index: icons
    QCOMPARE(view->viewMode, int(ListMode));
    // List mode restores 28 by 21 icons, 21-pixel rows, a 170-pixel name column and the generic
    // file icon.
    QCOMPARE(view->treeView->iconSize(), QSize(28, 21));
    QCOMPARE(view->delegate->rowHeight, 21);
    QCOMPARE(view->treeView->columnWidth(1), 170);
    QCOMPARE(view->model->item(0, 1)->icon().cacheKey(), fixture.context.fileIcon->cacheKey());
}

void TestSelectedFilesView::contextMenu()
{
    RvSelectedFixture fixture;
    RvSelectedFilesView* view = fixture.selectedFilesView;
    for (const QString& name : {"a.jpg", "b.jpg", "c.jpg"})
        fixture.select(name, 10);

    // A point 2 pixels above the viewport's bottom lies below the three rows; no index there means
    // no menu opens.
    const QPoint below(10, view->treeView->viewport()->height() - 2);
    QVERIFY(!view->treeView->indexAt(below).isValid());
    requestMenu(view, below, [](QMenu* menu) { QVERIFY(!menu); });

    QStringList texts;
    // Records each item's text, with "-" for separators, before switching to large thumbnails from
    // the menu.
    requestMenu(view, rowPoint(view, 2), [&](QMenu* menu) {
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        menuAction(menu, "View Files With Large Thumbnails")->trigger();
    });
    QCOMPARE(texts, QStringList({"Unselect File", "-", "View Files With Icons",
                                 "View Files With Small Thumbnails",
                                 "View Files With Large Thumbnails", "-", "Unselect All Files"}));
    // The right-clicked row was previewed before its menu opened.
    QCOMPARE(fixture.preview->currentRecord()->name, QStringLiteral("c.jpg"));
    // Choosing a mode from the menu also moves the combo box to that mode's index.
    QCOMPARE(view->viewModeCombo->currentIndex(), 2);
    QCOMPARE(view->viewMode, int(LargeThumbnailsMode));

    requestMenu(view, rowPoint(view, 0), [](QMenu* menu) {
        QVERIFY(menu);
        // "Unselect All Files" from the menu empties the list just as the button does.
        menuAction(menu, "Unselect All Files")->trigger();
    });
    QCOMPARE(view->model->rowCount(), 0);
}

QTEST_MAIN(TestSelectedFilesView)
#include "tst_selectedfilesview.moc"
