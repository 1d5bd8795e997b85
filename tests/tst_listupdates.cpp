// The two file lists bring their rows up to date after a selection, an
// unselection or a rename by hand without refilling; what they then show must
// be exactly what a fresh fill of the same state shows.
#include "browse/currentfilesview.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"
#include "core/previewarea.h"
#include "support/browsefixture.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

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

} // namespace

class TestListUpdates : public QObject
{
    Q_OBJECT
private slots:
    void updatesMatchAFreshFill_data();
    void updatesMatchAFreshFill();
    void selectionChangesOnlyTheMark();
};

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

    // A fresh fill of the same state, in views of their own.
    auto verifyFreshFill = [&](const char* step) {
        RvCurrentFilesView freshList(&fixture.context);
        QVERIFY(QMetaObject::invokeMethod(&freshList, "setViewMode", Q_ARG(int, mode)));
        freshList.showFolder(list->shownFolder, -1);
        QVERIFY2(table(list->treeView, list->model) == table(freshList.treeView, freshList.model), step);
        QVERIFY2(widths(list->treeView, 3) == widths(freshList.treeView, 3), step);
        QCOMPARE(list->selectAllButton->isEnabled(), freshList.selectAllButton->isEnabled());

        RvSelectedFilesView freshSelected(&fixture.context);
        QVERIFY(QMetaObject::invokeMethod(&freshSelected, "setViewMode", Q_ARG(int, mode)));
        freshSelected.rebuild(-1);
        QVERIFY2(table(selected->treeView, selected->model) == table(freshSelected.treeView, freshSelected.model),
                 step);
        QVERIFY2(widths(selected->treeView, 2) == widths(freshSelected.treeView, 2), step);
        QCOMPARE(selected->totalsLabel->text(), freshSelected.totalsLabel->text());
        QCOMPARE(selected->rowCount, freshSelected.rowCount);
        QCOMPARE(selected->rowToRecord, freshSelected.rowToRecord);
        QCOMPARE(selected->copyButton->isEnabled(), freshSelected.copyButton->isEnabled());
    };
    QSignalSpy refills(list->model, &QAbstractItemModel::modelReset);
    RvAnswers answers;

    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("a.png"));
    fixture.callWithIndex("selectModelItem", fixture.rowOf("a.png"));
    verifyFreshFill("double-click");
    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("c.txt"));
    fixture.call("selectAction");
    verifyFreshFill("Select File");
    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("e.png"));
    preview->selectButton->click();
    verifyFreshFill("Select in the preview");
    fixture.callWithIndex("selectModelItem", fixture.rowOf("f.txt"));
    verifyFreshFill("another double-click");

    // Unselecting the second row: the rows below move up and are numbered anew.
    selected->previewRow(1);
    selected->unselectFile();
    verifyFreshFill("Unselect File");

    // A rename by hand of an unselected file, then of a selected one.
    fixture.callWithIndex("setCurrentModelItem", fixture.rowOf("b.png"));
    preview->newNameEdit->setText("renamed.png");
    preview->renameButton->click();
    verifyFreshFill("rename of a file");
    selected->previewRow(0);
    preview->newNameEdit->setText("first.png");
    preview->renameButton->click();
    verifyFreshFill("rename of a selected file");
    QCOMPARE(fixture.selectedPaths(),
             QStringList({ fixture.path("first.png"), fixture.path("e.png"), fixture.path("f.txt") }));

    fixture.callWithIndex("selectModelItem", fixture.rowOf("renamed.png"));
    verifyFreshFill("double-click on the renamed file");
    selected->previewRow(0);
    selected->unselectFile();
    verifyFreshFill("unselecting the first row");
    QCOMPARE(refills.count(), 0);

    QVERIFY(QMetaObject::invokeMethod(selected, "unselectAllFiles"));
    verifyFreshFill("Deselect All Files");
    fixture.call("selectAllFiles");
    verifyFreshFill("Select All Files");
}

void TestListUpdates::selectionChangesOnlyTheMark()
{
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    RvBrowseFixture fixture(many);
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

QTEST_MAIN(TestListUpdates)
#include "tst_listupdates.moc"
