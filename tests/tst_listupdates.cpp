// The two file lists bring their rows up to date after a selection, an
// unselection or a rename by hand without refilling; what they then show must
// be exactly what a fresh fill of the same state shows, down to where the
// columns are scrolled sideways.
#include "browse/currentfilesview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"
#include "support/browsefixture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Every cell as text: "-" for a cell without an item, else its text and the
// cache key of its icon; then whether a row is current or selected.
QStringList table(const QTreeView* tree, const QStandardItemModel* model)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList line;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QStandardItem* item = model->item(row, column);
            line << (item ? item->text() + QLatin1Char('|') + QString::number(item->icon().cacheKey())
                          : QStringLiteral("-"));
        }
        cells << line.join(QLatin1Char('\t'));
    }
    for (int column = 0; column < model->columnCount(); ++column)
        cells << QStringLiteral("header %1: %2").arg(column).arg(model->headerData(column, Qt::Horizontal).toString());
    cells << QStringLiteral("current %1").arg(tree->currentIndex().isValid())
          << QStringLiteral("selected %1").arg(tree->selectionModel()->selectedIndexes().size());
    return cells;
}

QStringList widths(const QTreeView* tree, int columns)
{
    QStringList result;
    for (int column = 0; column < columns; ++column)
        result << QString::number(tree->columnWidth(column));
    return result;
}

// Text files named with the numbers from 0, all of the same length.
QStringList numberedFiles(int count)
{
    const int digits = int(QString::number(count - 1).size());
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("file%1.txt").arg(i, digits, 10, QLatin1Char('0'));
    return names;
}

int sideways(const QTreeView* tree)
{
    return tree->horizontalScrollBar()->value();
}

// A point on the row at the right edge of the view, where a cell runs past it.
QPoint rightEdge(const QTreeView* tree, int row)
{
    return QPoint(tree->viewport()->width() - 2, tree->visualRect(tree->model()->index(row, 0)).center().y());
}

// One click on a row, at the right edge: once the double-click interval is
// over, the view scrolls the clicked cell into sight, sideways.
bool clickSideways(QTreeView* tree, int row)
{
    tree->scrollTo(tree->model()->index(row, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rightEdge(tree, row));
    return QTest::qWaitFor([tree] { return sideways(tree) > 0; }, 5000);
}

// A double-click there, and what the view does after the double-click interval.
void doubleClick(QTreeView* tree, int row)
{
    const QPoint point = rightEdge(tree, row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, point);
    QTest::qWait(QApplication::doubleClickInterval() + 150);
}

// Where a full fill leaves the columns of a list scrolled sideways to
// `scrolled`: a fresh list, as large as `shown`, is filled, scrolled, and
// filled afresh by `refill`. -1 when it cannot scroll that far.
int sidewaysAfterRefill(QWidget* box, QTreeView* tree, const QTreeView* shown, int scrolled,
                        const std::function<void()>& fill, const std::function<void()>& refill)
{
    tree->setFixedSize(shown->size());
    box->show();
    fill();
    QCoreApplication::processEvents();
    tree->horizontalScrollBar()->setValue(scrolled);
    if (sideways(tree) != scrolled)
        return -1;
    refill();
    QCoreApplication::processEvents();
    return sideways(tree);
}

} // namespace

class TestListUpdates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void updatesMatchAFreshFill_data();
    void updatesMatchAFreshFill();
    void selectionChangesOnlyTheMark();
    void numberColumnFitsTheRowsInView();
};

void TestListUpdates::initTestCase()
{
    // A clicked cell is scrolled into sight once the double-click interval is
    // over; a short interval keeps the waits for it short.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(10);
}

void TestListUpdates::updatesMatchAFreshFill_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("icons") << 0;
    QTest::newRow("small thumbnails") << 1;
    QTest::newRow("large thumbnails") << 2;
}

void TestListUpdates::updatesMatchAFreshFill()
{
    QFETCH(int, mode);
    RvBrowseFixture fixture({ "sub/", "a.png", "b.png", "c.txt", "d.txt", "e.png", "f.txt" });
    RvCurrentFilesView* list = fixture.list();
    RvSelectedFilesView* selected = fixture.window->selectedFilesView;
    RvPreviewFile* preview = fixture.window->previewArea->previewTab;
    fixture.callWithInt("setViewMode", mode);
    QVERIFY(QMetaObject::invokeMethod(selected, "setViewMode", Q_ARG(int, mode)));
    // Narrow lists: the columns run past them in every mode.
    list->treeView->setFixedWidth(180);
    selected->treeView->setFixedWidth(180);
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));

    // A fresh fill of the same state, in views of their own as large as the
    // lists and scrolled sideways as far as the lists were before the step.
    auto verifyFreshFill = [&](const char* step, int listScrolled, int selectedScrolled) {
        RvCurrentFilesView freshList(&fixture.context);
        QVERIFY(QMetaObject::invokeMethod(&freshList, "setViewMode", Q_ARG(int, mode)));
        // Another listing record of the same folder is always filled anew.
        const int listAfterRefill = sidewaysAfterRefill(
            &freshList, freshList.treeView, list->treeView, listScrolled,
            [&] { freshList.showFolder(list->shownFolder, -1); },
            [&] { freshList.showListing(*list->shownFolder); });
        QVERIFY2(listAfterRefill >= 0, step);
        QVERIFY2(table(list->treeView, list->model) == table(freshList.treeView, freshList.model), step);
        QVERIFY2(widths(list->treeView, 3) == widths(freshList.treeView, 3), step);
        QCOMPARE(list->selectAllButton->isEnabled(), freshList.selectAllButton->isEnabled());
        QVERIFY2(sideways(list->treeView) == listAfterRefill, step);

        RvSelectedFilesView freshSelected(&fixture.context);
        // Switching modes rebuilds the list afresh.
        const int otherMode = mode == 0 ? 1 : 0;
        const int selectedAfterRefill = sidewaysAfterRefill(
            &freshSelected, freshSelected.treeView, selected->treeView, selectedScrolled,
            [&] { QMetaObject::invokeMethod(&freshSelected, "setViewMode", Q_ARG(int, otherMode)); },
            [&] { QMetaObject::invokeMethod(&freshSelected, "setViewMode", Q_ARG(int, mode)); });
        QVERIFY2(selectedAfterRefill >= 0, step);
        QVERIFY2(table(selected->treeView, selected->model) == table(freshSelected.treeView, freshSelected.model),
                 step);
        QVERIFY2(widths(selected->treeView, 2) == widths(freshSelected.treeView, 2), step);
        QCOMPARE(selected->totalsLabel->text(), freshSelected.totalsLabel->text());
        QCOMPARE(selected->rowCount, freshSelected.rowCount);
        QCOMPARE(selected->rowToRecord, freshSelected.rowToRecord);
        QCOMPARE(selected->copyButton->isEnabled(), freshSelected.copyButton->isEnabled());
        QVERIFY2(sideways(selected->treeView) == selectedAfterRefill, step);
    };
    // Both lists are scrolled sideways before every step: by the click that
    // comes before it, else a little by their scroll bars.
    auto step = [&](const char* name, const std::function<void()>& act) {
        for (QTreeView* tree : { list->treeView, selected->treeView }) {
            if (sideways(tree) == 0)
                tree->horizontalScrollBar()->setValue(qMin(10, tree->horizontalScrollBar()->maximum()));
        }
        const int listScrolled = sideways(list->treeView);
        const int selectedScrolled = sideways(selected->treeView);
        act();
        QCoreApplication::processEvents();
        verifyFreshFill(name, listScrolled, selectedScrolled);
    };
    QSignalSpy refills(list->model, &QAbstractItemModel::modelReset);
    RvAnswers answers;

    QVERIFY(clickSideways(list->treeView, fixture.rowOf("a.png")));
    step("double-click", [&] { doubleClick(list->treeView, fixture.rowOf("a.png")); });
    step("Select File", [&] {
        fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("c.txt"));
        fixture.call("selectAction");
    });
    QVERIFY(clickSideways(list->treeView, fixture.rowOf("e.png")));
    step("Select in the preview", [&] { preview->selectButton->click(); });
    step("another double-click", [&] { fixture.callWithIndex("selectModelItem", fixture.rowOf("f.txt")); });

    // Unselecting the second row: the rows below move up and are numbered anew.
    QVERIFY(clickSideways(selected->treeView, 1));
    step("Unselect File", [&] { selected->unselectFile(); });

    // A rename by hand of an unselected file, then of a selected one.
    QVERIFY(clickSideways(list->treeView, fixture.rowOf("b.png")));
    step("rename of a file", [&] {
        preview->newNameEdit->setText("renamed.png");
        preview->renameButton->click();
    });
    QVERIFY(clickSideways(selected->treeView, 0));
    step("rename of a selected file", [&] {
        preview->newNameEdit->setText("first.png");
        preview->renameButton->click();
    });
    QCOMPARE(fixture.selectedPaths(),
             QStringList({ fixture.path("first.png"), fixture.path("e.png"), fixture.path("f.txt") }));

    QVERIFY(clickSideways(list->treeView, fixture.rowOf("renamed.png")));
    step("double-click on the renamed file", [&] { doubleClick(list->treeView, fixture.rowOf("renamed.png")); });
    QVERIFY(clickSideways(selected->treeView, 0));
    step("double-click on the first selected row", [&] { doubleClick(selected->treeView, 0); });
    QCOMPARE(fixture.selectedPaths(),
             QStringList({ fixture.path("e.png"), fixture.path("f.txt"), fixture.path("renamed.png") }));
    QCOMPARE(refills.count(), 0);

    // Emptied, the "Selected Files" list has no row to scroll to.
    QVERIFY(clickSideways(selected->treeView, 0));
    step("Deselect All Files", [&] { QVERIFY(QMetaObject::invokeMethod(selected, "unselectAllFiles")); });
    step("Select All Files", [&] { fixture.call("selectAllFiles"); });
}

void TestListUpdates::selectionChangesOnlyTheMark()
{
    RvBrowseFixture fixture(numberedFiles(200));
    RvCurrentFilesView* list = fixture.list();
    std::vector<QStandardItem*> before;
    for (int row = 0; row < list->model->rowCount(); ++row)
        before.push_back(list->model->item(row, 2));

    const int row = fixture.rowOf("file123.txt");
    fixture.callWithIndex("selectModelItem", row);
    QVERIFY(fixture.cellShows(row, 1, *fixture.context.selectIcon));
    for (int r = 0; r < list->model->rowCount(); ++r)
        QCOMPARE(list->model->item(r, 2), before[r]);
}

void TestListUpdates::numberColumnFitsTheRowsInView()
{
    // The last of 1,100 rows carry four-digit numbers; the first thousand do
    // not, and a fill fits "#" to those (a thousand rows from the top at most).
    RvBrowseFixture fixture(numberedFiles(1100));
    RvCurrentFilesView* list = fixture.list();
    fixture.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
    list->treeView->scrollToBottom();
    fixture.callWithIndex("selectModelItem", list->model->rowCount() - 1);

    // The same selection shown by a full refill of a list scrolled as far.
    RvCurrentFilesView refilled(&fixture.context);
    refilled.treeView->setFixedSize(list->treeView->size());
    refilled.show();
    refilled.showFolder(list->shownFolder, -1);
    QCoreApplication::processEvents();
    refilled.treeView->scrollToBottom();
    refilled.showListing(*list->shownFolder);
    QCoreApplication::processEvents();
    QCOMPARE(refilled.treeView->verticalScrollBar()->value(), list->treeView->verticalScrollBar()->value());
    QCOMPARE(table(list->treeView, list->model), table(refilled.treeView, refilled.model));
    QCOMPARE(widths(list->treeView, 3).mid(1), widths(refilled.treeView, 3).mid(1));
    QCOMPARE(sideways(list->treeView), sideways(refilled.treeView));

    // The one intended difference: brought up to date in place, the list fits
    // "#" to the four-digit numbers in view, where a refill measures its rows
    // before it scrolls back down and leaves those numbers elided.
    const int refilledWidth = refilled.treeView->columnWidth(0);
    refilled.treeView->resizeColumnToContents(0);
    const int fourDigits = refilled.treeView->columnWidth(0);
    QCOMPARE(list->treeView->columnWidth(0), fourDigits);
    QVERIFY(refilledWidth < fourDigits);
}

QTEST_MAIN(TestListUpdates)
#include "tst_listupdates.moc"
