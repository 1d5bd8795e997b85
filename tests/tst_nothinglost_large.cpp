/*
 * Runs one large end-to-end check on ten thousand files. The fixture builds an Out folder and the
 * files, shows Big, renames every file with a leading index, then selects all the renamed files
 * and copies them into Out. Each stage starts with mark() and is followed by a check that
 * problems() is empty and that every per-file result row reads ok.
 */
#include "browse/selectedfilesview.h"
#include "naming/historyrow.h"
#include "naming/renamingoptionsview.h"
#include "support/nothinglost.h"

#include <QCheckBox>
#include <QDir>
#include <QTest>

namespace {

const int FileCount = 10000;

// Collects the CodeColumn cell of each result row, in row order, so that a whole run compares
// against one list of ok.
QStringList codes(const QList<QStringList>& rows)
{
    QStringList cells;
    for (const QStringList& row : rows)
        cells << row[CodeColumn];
    return cells;
}

} // namespace

class TestNothingLostLarge : public QObject
{
    Q_OBJECT
private slots:
    void tenThousandFilesRenamedAndCopied();
};

void TestNothingLostLarge::tenThousandFilesRenamedAndCopied()
{
    RvNothingLostFixture fixture;
    QStringList files{"Out/"};
    for (int i = 0; i < FileCount; ++i)
        files << QStringLiteral("Big/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    fixture.add(files);
    fixture.show(fixture.path("Big"));

    // The index in front of each name: 1-IMG_00000.jpg up to 10000-IMG_09999.jpg.
    fixture.renaming().fileIndexBox->setChecked(true);
    fixture.mark();
    fixture.renameAll();
    QCOMPARE(fixture.problems(), QStringList());
    QCOMPARE(codes(fixture.renameRows()), QStringList(FileCount, QStringLiteral("ok")));
    QCOMPARE(QDir(fixture.path("Big")).entryList(QDir::Files).size(), FileCount);

    // The list shows the new names; all of them are copied.
    fixture.selectAll();
    QCOMPARE(fixture.selectedList().rowCount, FileCount);
    fixture.mark();
    fixture.copySelected(fixture.path("Out"));
    QCOMPARE(fixture.problems(), QStringList());
    QCOMPARE(codes(fixture.copyRows()), QStringList(FileCount, QStringLiteral("ok")));
}

QTEST_MAIN(TestNothingLostLarge)
#include "tst_nothinglost_large.moc"
