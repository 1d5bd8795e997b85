/*
 * Runs Qt Test cases that drive the browse, rename and copy views through RvNothingLostFixture on
 * real folder trees, including awkward names, locked folders, link loops, a full disk and broken
 * pictures. Each case builds its files, calls mark(), runs renameAll() or copySelected(), and
 * expects problems() to stay empty, so every change on disk has to be explained by a history row.
 * It then checks those rows column by column, through the column() helper, against the status
 * texts of RvStatusText. everyLossIsSeen works the other way round: it checks that problems()
 * reports each kind of unexplained change.
 */
#include "browse/currentfilesview.h"
#include "browse/selectedfilesview.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyrow.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"
#include "support/faults.h"
#include "support/noisepicture.h"
#include "support/nothinglost.h"
#include "support/statustexts.h"
#include "support/renameuser.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <unistd.h>

namespace {

using namespace RvStatusText;

// Text of the ".." row of the "Current Folder" list; shownNames() drops it so only real entries
// are compared.
const QString ParentRow = QStringLiteral("Go one folder level up");

// The letter index in front of the original name: one letter and a "-" for
// the first 24 files, so every name grows by exactly two bytes.
void letterIndexAndName(RvRenamingOptionsView& options)
{
    options.fileIndexBox->setChecked(true);
    options.lettersRadio->click();
    options.originalNamesBox->setChecked(true);
}

// Only the letter index: a.jpg would become b.jpg, b.jpg c.jpg, and so on.
void letterIndexOnly(RvRenamingOptionsView& options)
{
    letterIndexAndName(options);
    options.originalNamesBox->setChecked(false);
}

// Takes the cell at index column from each history row, keeping row order; the [] access assumes
// every row has that many cells.
QStringList column(const QList<QStringList>& rows, int column)
{
    QStringList cells;
    for (const QStringList& row : rows)
        cells << row[column];
    return cells;
}

// The file names the "Current Folder" list shows, without the ".." row.
QStringList shownNames(const RvNothingLostFixture& fixture)
{
    QStringList names = fixture.browse.names();
    // The list is sorted after the ".." row is dropped, so comparisons don't depend on the list's
    // display order.
    names.removeAll(ParentRow);
    names.sort();
    return names;
}

// Gives the same bytes for the same seed on every run; each generate() yields 32 bits, and char()
// keeps only the low byte.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// Compares icon cache keys, so it matches only the same icon data and not a look-alike picture; it
// returns false when the cell holds no item.
bool showsIcon(const QStandardItemModel* model, int row, int column, const QIcon& icon)
{
    const QStandardItem* item = model->item(row, column);
    return item && item->icon().cacheKey() == icon.cacheKey();
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies rows that the slot of the same
// name reads with QFETCH.
class TestNothingLost : public QObject
{
    Q_OBJECT
private slots:
    void everyLossIsSeen_data();
    void everyLossIsSeen();
    void awkwardNames();
    void unreadableSubfolder();
    void folderLinkLoops();
    void sourceGoneBeforeCopying_data();
    void sourceGoneBeforeCopying();
    void destinationFillsUp_data();
    void destinationFillsUp();
    void brokenPicturesInThumbnailModes();
    void destinationLinksAreNeverFollowed();
    void secondCopyIntoTheSameDestination_data();
    void secondCopyIntoTheSameDestination();
    void renameCollisionChains_data();
    void renameCollisionChains();
};

// Each row names one kind of change made behind the program's back after mark().
void TestNothingLost::everyLossIsSeen_data()
{
    QTest::addColumn<QString>("loss");
    QTest::newRow("file removed") << "removed";
    QTest::newRow("contents changed") << "changed";
    QTest::newRow("file that no row made") << "stray";
    QTest::newRow("renamed without a row") << "renamed";
    QTest::newRow("name that is not UTF-8 removed") << "raw removed";
}

// The checks of this suite would pass on a broken program if they saw nothing.
void TestNothingLost::everyLossIsSeen()
{
    QFETCH(QString, loss);
    RvNothingLostFixture fixture;
    fixture.add({"Root/a.jpg", "Root/Sub/b.jpg"});
    // This name is not valid UTF-8, so it is written and later removed through raw bytes.
    fixture.writeRaw("Root/caf\xe9.jpg");
    fixture.mark();
    // The check must pass before the loss, so a later non-empty result comes from the loss alone.
    QCOMPARE(fixture.problems(), QStringList());

    if (loss == "removed")
        QVERIFY(QFile::remove(fixture.path("Root/Sub/b.jpg")));
    else if (loss == "changed")
        fixture.writeRaw("Root/a.jpg", "other");
    else if (loss == "stray")
        fixture.writeRaw("Root/.quorvix-1.part", "");
    else if (loss == "renamed")
        QVERIFY(QFile::rename(fixture.path("Root/a.jpg"), fixture.path("Root/1-a.jpg")));
    else
        QCOMPARE(::unlink(fixture.rawPath("Root/caf\xe9.jpg").constData()), 0);
    QVERIFY(!fixture.problems().isEmpty());
}

void TestNothingLost::awkwardNames()
{
    RvNothingLostFixture fixture;
    // 251 + 4 = 255 bytes, the longest name the file system takes; the two-byte index would make
    // it 257. nearlyLongAscii is 253 bytes and grows to exactly 255.
    const QByteArray longAscii = QByteArray(251, 'n') + ".jpg";
    const QByteArray nearlyLongAscii = QByteArray(249, 'n') + ".jpg";
    QByteArray longAccented, nearlyLongAccented;
    // 125 two-byte letters make 250 bytes, so longAccented ends at 255. left(248) keeps 124 whole
    // letters, and with "x.jpg" nearlyLongAccented is 253 bytes.
    for (int i = 0; i < 125; ++i)
        longAccented += "\xc3\xa9";
    nearlyLongAccented = longAccented.left(248) + "x.jpg";
    longAccented += "x.jpg";
    QCOMPARE(longAscii.size(), 255);
    QCOMPARE(longAccented.size(), 255);
    const QList<QByteArray> shown{"with space.jpg",  "  blanks around  .txt", "\xc3\xbcml\xc3\xa4ut Stra\xc3\x9f" "e.jpg",
                                  "\xe5\x86\x99\xe7\x9c\x9f.png", "new\nline.jpg", "-leading dash.jpg",
                                  "--rf",            longAscii,               nearlyLongAscii,
                                  longAccented,      nearlyLongAccented};
    // Not valid UTF-8: the listing leaves them out, so nothing may touch them.
    const QList<QByteArray> hidden{"bad\xff\xfe.jpg", "\xc3(.jpg", "caf\xe9.jpg",
                                   "Latin \xe9t\xe9/inner.jpg"};
    // Each name is written both in Names and in Names/Deeper, so the hierarchical rename meets it
    // twice. The last hidden name makes a folder whose own name is not valid UTF-8.
    for (const QByteArray& name : shown + hidden) {
        fixture.writeRaw("Names/" + name);
        fixture.writeRaw("Names/Deeper/" + name);
    }

    fixture.show(fixture.path("Names"));
    QStringList expected;
    for (const QByteArray& name : shown)
        expected << QString::fromUtf8(name);
    // Deeper is the only folder listed; the hidden names must not appear at all.
    expected << QStringLiteral("Deeper");
    expected.sort();
    QCOMPARE(shownNames(fixture), expected);

    letterIndexAndName(fixture.renaming());
    fixture.renaming().hierarchicalBox->setChecked(true);
    fixture.mark();
    fixture.renameAll();
    QCOMPARE(fixture.problems(), QStringList());

    // Both folders: every shown file once, the two 255-byte names too long to grow.
    const QList<QStringList> rows = fixture.renameRows();
    // 11 shown names in two folders give 22 rows; the hidden names produce none.
    QCOMPARE(rows.size(), 2 * shown.size());
    // The four are longAscii and longAccented in both folders: they would become 257 bytes.
    QCOMPARE(column(rows, StatusColumn).count(Permissions), 4);
    QCOMPARE(column(rows, StatusColumn).count(Renamed), 2 * shown.size() - 4);
    for (const QStringList& row : rows) {
        // Each refused row must point at one of the 255-byte sources, which proves the refusal was
        // about length.
        if (row[StatusColumn] == Permissions)
            QCOMPARE(QFile::encodeName(row[SourceColumn].section('/', -1)).size(), 255);
    }

    // The list shows the new names; copied under "Names-" + name, the longest fail.
    QVERIFY(QDir().mkpath(fixture.path("Out")));
    fixture.selectAll();
    fixture.mark();
    // The "Names-" prefix adds six bytes. The two names left at 255 bytes and the two that grew to
    // 255 reach 261 and fail; that is the 4 CopyFailed rows.
    fixture.copySelected(fixture.path("Out"));
    QCOMPARE(fixture.problems(), QStringList());
    const QStringList statuses = column(fixture.copyRows(), StatusColumn);
    QCOMPARE(statuses.size(), shown.size());
    QCOMPARE(statuses.count(CopyFailed), 4);
}

void TestNothingLost::unreadableSubfolder()
{
    RvNothingLostFixture fixture;
    fixture.add({"Root/a.jpg", "Root/Locked/b.jpg", "Root/Locked/Inner/c.jpg", "Root/Open/d.jpg", "Out/"});
    // The fixture root and the folders the unprivileged user must pass through are opened; Locked
    // is handled separately.
    for (const QString& folder : {QString(), QStringLiteral("Root"), QStringLiteral("Root/Open"),
                                  QStringLiteral("Out")})
        rvOpenToEveryone(fixture.path(folder));

    // b.jpg is chosen while it can still be read.
    fixture.show(fixture.path("Root/Locked"));
    // Selection order b, d, a sets the order of the copy rows checked later.
    fixture.doubleClick("b.jpg");
    fixture.show(fixture.path("Root/Open"));
    fixture.doubleClick("d.jpg");
    fixture.show(fixture.path("Root"));
    fixture.doubleClick("a.jpg");
    // Removes every permission from Locked after b.jpg has been selected.
    QVERIFY(QFile::setPermissions(fixture.path("Root/Locked"), QFileDevice::Permissions()));

    letterIndexAndName(fixture.renaming());
    fixture.renaming().hierarchicalBox->setChecked(true);
    fixture.mark();
    {
        // The checks in this block run only while RvAsUnprivileged reports active(), where the
        // permission-less folder really can't be read.
        RvAsUnprivileged nobody;
        QVERIFY(nobody.active());
        QVERIFY(!QDir(fixture.path("Root/Locked")).isReadable());
        fixture.renameAll();
        // The first index letter is "b", so a.jpg becomes b-a.jpg.
        QVERIFY(QFile::exists(fixture.path("Root/b-a.jpg")));
        // The "Current Folder" list can show the locked folder: empty, no crash.
        fixture.show(fixture.path("Root/Locked"));
        QCOMPARE(shownNames(fixture), QStringList());
        fixture.show(fixture.path("Root"));
    }
    QCOMPARE(fixture.problems(), QStringList());
    const QList<QStringList> rows = fixture.renameRows();
    // Locked gets one row for the folder itself and none for its contents; the subfolders' rows
    // come before Root's own a.jpg.
    QCOMPARE(column(rows, SourceColumn),
             (QStringList{fixture.path("Root/Locked"), fixture.path("Root/Open/d.jpg"), fixture.path("Root/a.jpg")}));
    QCOMPARE(column(rows, StatusColumn), (QStringList{FolderNotReadable, Renamed, Renamed}));

    // The selected d.jpg and a.jpg moved with their renames; b.jpg can no longer be read.
    fixture.mark();
    {
        RvWithoutOverride asUser;
        QVERIFY(asUser.active());
        // The copy runs inside an RvWithoutOverride scope, which must report active() first.
        fixture.copySelected(fixture.path("Out"));
    }
    QCOMPARE(fixture.problems(), QStringList());
    const QList<QStringList> copies = fixture.copyRows();
    // Copy rows keep the selection order and carry the renamed paths of d.jpg and a.jpg.
    QCOMPARE(column(copies, SourceColumn), (QStringList{fixture.path("Root/Locked/b.jpg"),
                                                        fixture.path("Root/Open/b-d.jpg"),
                                                        fixture.path("Root/b-a.jpg")}));
    QCOMPARE(column(copies, StatusColumn), (QStringList{NotReadable, Saved, Saved}));
    // Gives the owner back read, write and search rights on Locked, so its contents can be listed
    // and removed again.
    QFile::setPermissions(fixture.path("Root/Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner);
}

void TestNothingLost::folderLinkLoops()
{
    RvNothingLostFixture fixture;
    fixture.add({"Root/a.jpg", "Root/Sub/b.jpg", "Out/"});
    // up points back to Root, self to Root itself, and loop1 and loop2 point at each other, so
    // they never resolve.
    QVERIFY(QFile::link(QStringLiteral(".."), fixture.path("Root/Sub/up")));
    QVERIFY(QFile::link(QStringLiteral("."), fixture.path("Root/self")));
    QVERIFY(QFile::link(QStringLiteral("loop2"), fixture.path("Root/loop1")));
    QVERIFY(QFile::link(QStringLiteral("loop1"), fixture.path("Root/loop2")));

    fixture.setViewModes(1);
    fixture.show(fixture.path("Root"));
    fixture.doubleClick("Sub");
    fixture.doubleClick("up");
    // Following the link keeps the path through "up" rather than the resolved Root path, and the
    // list still shows Root's a.jpg.
    QCOMPARE(fixture.browse.context.currentDir->path(), fixture.path("Root/Sub/up"));
    QVERIFY(shownNames(fixture).contains("a.jpg"));
    fixture.show(fixture.path("Root"));

    letterIndexAndName(fixture.renaming());
    fixture.renaming().hierarchicalBox->setChecked(true);
    fixture.mark();
    fixture.renameAll();
    QCOMPARE(fixture.problems(), QStringList());
    // Only the two real files are renamed, once each; the hierarchical walk doesn't enter any of
    // the links.
    QCOMPARE(column(fixture.renameRows(), OutputColumn),
             (QStringList{fixture.path("Root/Sub/b-b.jpg"), fixture.path("Root/b-a.jpg")}));

    fixture.selectAll();
    fixture.mark();
    fixture.copySelected(fixture.path("Out"));
    QCOMPARE(fixture.problems(), QStringList());
    // Only b-a.jpg is copied, and its output name is prefixed with its folder name, Root.
    QCOMPARE(column(fixture.copyRows(), OutputColumn), QStringList{fixture.path("Out/Root-b-a.jpg")});
}

void TestNothingLost::sourceGoneBeforeCopying_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("file removed") << "removed";
    QTest::newRow("file replaced by a folder") << "folder";
    QTest::newRow("its folder removed") << "folder removed";
}

void TestNothingLost::sourceGoneBeforeCopying()
{
    QFETCH(QString, fault);
    RvNothingLostFixture fixture;
    fixture.add({"Trip/a.txt", "Other/b.txt", "Trip/c.txt", "Out/"});
    fixture.show(fixture.path("Trip"));
    fixture.doubleClick("a.txt");
    fixture.show(fixture.path("Other"));
    fixture.doubleClick("b.txt");
    fixture.show(fixture.path("Trip"));
    fixture.doubleClick("c.txt");
    // The fault is applied after all three files are selected, so only the middle selection,
    // b.txt, is affected.
    if (fault == "folder removed") {
        QVERIFY(QDir(fixture.path("Other")).removeRecursively());
    } else {
        QVERIFY(QFile::remove(fixture.path("Other/b.txt")));
        if (fault == "folder")
            fixture.add({"Other/b.txt/inside.txt"});
    }

    fixture.mark();
    fixture.copySelected(fixture.path("Out"));

    QCOMPARE(fixture.problems(), QStringList());
    const QList<QStringList> rows = fixture.copyRows();
    // One failure doesn't stop the copy: c.txt after it is still saved.
    QCOMPARE(column(rows, StatusColumn), (QStringList{Saved, NotReadable, Saved}));
    QCOMPARE(rows[1][CodeColumn], QStringLiteral("error"));
    // The failed row still names the output it was meant to write.
    QCOMPARE(rows[1][OutputColumn], fixture.path("Out/Other-b.txt"));
    QCOMPARE(fixture.boxes.last().text,
             QStringLiteral("There was 1 error during file copying. See copying history for details. "));
}

void TestNothingLost::destinationFillsUp_data()
{
    QTest::addColumn<bool>("reencode");
    QTest::newRow("plain copies") << false;
    QTest::newRow("re-encoded pictures") << true;
}

void TestNothingLost::destinationFillsUp()
{
    QFETCH(bool, reencode);
    RvNothingLostFixture fixture;
    // Four files of about 300 KiB each: three fit on 1 MiB, then the small one.
    const QStringList names{"p1.png", "p2.png", "p3.png", "p4.png", "small.txt"};
    for (int i = 0; i < 4; ++i) {
        QVERIFY(QDir().mkpath(fixture.path("In")));
        // Seeded noise compresses poorly, so each 320 by 320 picture stays above 290 KiB, as the
        // next line checks.
        rvWriteNoisePicture(fixture.path("In/" + names[i]), 320, 320, quint32(i + 1));
        QVERIFY(QFileInfo(fixture.path("In/" + names[i])).size() > 290 * 1024);
    }
    fixture.writeRaw("In/small.txt", randomBytes(4096, 9));
    // A 1 << 20 = 1 MiB disk mounted at Disk: it has room for three pictures but not a fourth.
    RvSmallDisk disk(fixture.path("Disk"), 1 << 20);
    QVERIFY(disk.mounted());

    fixture.show(fixture.path("In"));
    fixture.selectAll();
    if (reencode) {
        fixture.copying().reduceQualityBox->click();
        // With either setting, the expected statuses below need the fourth picture to fail.
        fixture.copying().qualitySlider->setValue(99);
    }
    fixture.mark();
    fixture.copySelected(fixture.path("Disk"));

    QCOMPARE(fixture.problems(), QStringList());
    // The failure text depends on the path taken: SaveFailed when pictures are re-encoded,
    // CopyFailed for plain copies.
    const QString failed = reencode ? SaveFailed : CopyFailed;
    // Order p1 to p4, then small.txt: the 4096-byte file still fits after the fourth picture
    // fails.
    QCOMPARE(column(fixture.copyRows(), StatusColumn), (QStringList{Saved, Saved, Saved, failed, Saved}));
    QCOMPARE(fixture.boxes.last().text,
             QStringLiteral("There was 1 error during file copying. See copying history for details. "));
}

void TestNothingLost::brokenPicturesInThumbnailModes()
{
    RvNothingLostFixture fixture;
    QVERIFY(QDir().mkpath(fixture.path("Pics")));
    rvWritePicture(fixture.path("Pics/good.png"), 40, 30);
    // Both corrupt files open with a picture-like header followed by random bytes, so they look
    // like pictures and then fail to decode.
    fixture.writeRaw("Pics/corrupt.jpg", QByteArray("\xff\xd8\xff\xe0", 4) + randomBytes(2000, 3));
    fixture.writeRaw("Pics/corrupt.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + randomBytes(2000, 4));
    fixture.writeRaw("Pics/empty.jpg", QByteArray(""));
    QVERIFY(QDir().mkpath(fixture.path("Out")));
    const RvAppContext& context = fixture.browse.context;
    fixture.mark();

    // The "Selected Files" list makes its own thumbnails (it starts in small thumbnails).
    fixture.show(fixture.path("Pics"));
    fixture.selectAll();
    const QStandardItemModel* selected = fixture.selectedList().model;
    // Three broken files and good.png: the four files of Pics are all selected.
    QCOMPARE(selected->rowCount(), 4);
    for (int row = 0; row < selected->rowCount(); ++row) {
        const QString name = selected->item(row, 1)->text();
        // rowToRecord maps a list row to its index in context.selectedFiles, so the record is the
        // one that row shows.
        const RvFileRecord& record = context.selectedFiles[fixture.selectedList().rowToRecord[row]];
        if (name == "good.png") {
            QCOMPARE(record.thumbnailState, int(ThumbnailReady));
            QVERIFY(showsIcon(selected, row, 1, record.thumbnail));
        } else {
            QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
            QVERIFY2(showsIcon(selected, row, 1, *context.noThumbnailIcon), qPrintable(name));
        }
        // Previewing it from the list neither crashes nor changes it.
        fixture.selectedList().previewRow(row);
    }

    // The "Current Folder" list in small thumbnails mode makes its own.
    fixture.browse.callWithInt("setViewMode", 1);
    for (const QString name : {"corrupt.jpg", "corrupt.png", "empty.jpg"})
        QVERIFY2(fixture.browse.cellShows(fixture.browse.rowOf(name), 2, *context.noThumbnailIcon),
                 qPrintable(name));
    QVERIFY(!fixture.browse.cellShows(fixture.browse.rowOf("good.png"), 2, *context.noThumbnailIcon));
    // good.png must show neither the no-thumbnail icon nor thumbnailIcon, so its own picture is in
    // the cell.
    QVERIFY(!fixture.browse.cellShows(fixture.browse.rowOf("good.png"), 2, *context.thumbnailIcon));
    // Making the corrupt picture the current item must not change any file either.
    fixture.browse.callWithIndex("setCurrentModelItem", fixture.browse.rowOf("corrupt.jpg"));
    QCOMPARE(fixture.problems(), QStringList());

    // Copied at a reduced quality: the good picture re-encoded, the rest as they are.
    fixture.copying().reduceQualityBox->click();
    fixture.copySelected(fixture.path("Out"));
    QCOMPARE(fixture.problems(), QStringList());
    // All four copies succeed: the broken and empty files are copied as they are instead of
    // failing the re-encode.
    QCOMPARE(column(fixture.copyRows(), CodeColumn), (QStringList{"ok", "ok", "ok", "ok"}));
    QCOMPARE(QFileInfo(fixture.path("Out/Pics-empty.jpg")).size(), 0);
}

void TestNothingLost::destinationLinksAreNeverFollowed()
{
    RvNothingLostFixture fixture;
    fixture.add({"Trip/a.jpg", "Trip/b.jpg", "Album/", "Elsewhere/"});
    // Under the first names of the two copies: a link to nothing yet, and one to a source.
    QVERIFY(QFile::link(QStringLiteral("../Elsewhere/a.jpg"), fixture.path("Album/Trip-a.jpg")));
    QVERIFY(QFile::link(QStringLiteral("../Trip/b.jpg"), fixture.path("Album/Trip-b.jpg")));
    fixture.show(fixture.path("Trip"));
    fixture.selectAll();

    fixture.mark();
    fixture.copySelected(fixture.path("Album"));

    QCOMPARE(fixture.problems(), QStringList());
    // Elsewhere has to stay empty, hidden and system entries included, which shows the first link
    // wasn't written through.
    QVERIFY(QDir(fixture.path("Elsewhere")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot));
    // The second copy goes to a free name instead of writing through the link to its own source.
    QCOMPARE(fixture.copyRows()[1][OutputColumn], fixture.path("Album/same-name-Trip-b.jpg"));
}

void TestNothingLost::secondCopyIntoTheSameDestination_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("parentFolder");
    QTest::addColumn<QStringList>("outputs");
    // The user's own Trip-a.jpg, same-name-Trip-b.jpg and same-name-Trip-b2-.jpg are passed over.
    QTest::newRow("album with the user's own files")
        << "Album" << true
        << QStringList{"same-name-Trip-a.jpg", "Trip-b.jpg", "same-name-Trip-a2-.jpg",
                       "same-name-Trip-b3-.jpg", "same-name-Trip-a3-.jpg", "same-name-Trip-b4-.jpg"};
    // Named as they are, into their own folder: every copy collides with its source.
    QTest::newRow("their own folder")
        << "Trip" << false
        << QStringList{"same-name-a.jpg", "same-name-b.jpg", "same-name-a2-.jpg",
                       "same-name-b2-.jpg", "same-name-a3-.jpg", "same-name-b3-.jpg"};
}

void TestNothingLost::secondCopyIntoTheSameDestination()
{
    QFETCH(QString, destination);
    QFETCH(bool, parentFolder);
    QFETCH(QStringList, outputs);
    RvNothingLostFixture fixture;
    fixture.add({"Trip/a.jpg", "Trip/b.jpg", "Album/Trip-a.jpg", "Album/same-name-Trip-b.jpg",
                 "Album/same-name-Trip-b2-.jpg"});
    fixture.show(fixture.path("Trip"));
    fixture.selectAll();
    // The parent-folder prefix starts on; clicking turns it off, so the copies keep their own
    // names.
    if (!parentFolder)
        fixture.copying().parentFolderBox->click();

    QStringList written;
    // Output names are collected over three runs; each run must copy both files with code "ok".
    for (int run = 0; run < 3; ++run) {
        fixture.mark();
        fixture.copySelected(fixture.path(destination));
        QCOMPARE(fixture.problems(), QStringList());
        QCOMPARE(column(fixture.copyRows(), CodeColumn), (QStringList{"ok", "ok"}));
        for (const QString& output : column(fixture.copyRows(), OutputColumn))
            written << QFileInfo(output).fileName();
    }
    QCOMPARE(written, outputs);
}

void TestNothingLost::renameCollisionChains_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("hierarchical");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QStringList>("lastStatuses");

    // a.jpg would become b.jpg, b.jpg c.jpg, ...: each waits for the next.
    QTest::newRow("five in a chain, three runs")
        << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"} << "" << false << 3
        << QStringList{Exists, Exists, Renamed, SameName, SameName};
    // a.jpg can't become b.jpg because a folder holds that name; c.jpg, the second file, keeps its
    // name. The folder gets no row.
    QTest::newRow("a folder in the way") << QStringList{"a.jpg", "b.jpg/", "c.jpg"} << "" << false << 1
                                         << QStringList{Exists, SameName};
    // A link to nothing: no existence test sees it, the rename itself refuses.
    QTest::newRow("a dangling link in the way") << QStringList{"a.jpg", "c.jpg"} << "link b.jpg" << false << 1
                                                << QStringList{Permissions, SameName};
    // After run 1, Root holds a and c, and Sub holds a, b and d. In run 2 Sub's rows come first
    // (Exists, Renamed, SameName), then Root's (Renamed, SameName).
    QTest::newRow("chains in every folder")
        << QStringList{"a.jpg", "b.jpg", "Sub/a.jpg", "Sub/b.jpg", "Sub/c.jpg"} << "" << true << 2
        << QStringList{Exists, Renamed, SameName, Renamed, SameName};
}

void TestNothingLost::renameCollisionChains()
{
    QFETCH(QStringList, files);
    QFETCH(QString, obstacle);
    QFETCH(bool, hierarchical);
    QFETCH(int, runs);
    RvNothingLostFixture fixture;
    // A trailing "/" as in "b.jpg/" makes a folder rather than a file.
    for (const QString& file : files)
        fixture.add({"Root/" + file});
    if (obstacle == "link b.jpg")
        QVERIFY(QFile::link(QStringLiteral("nowhere"), fixture.path("Root/b.jpg")));
    fixture.show(fixture.path("Root"));
    letterIndexOnly(fixture.renaming());
    fixture.renaming().hierarchicalBox->setChecked(hierarchical);

    for (int run = 0; run < runs; ++run) {
        fixture.mark();
        fixture.renameAll();
        QCOMPARE(fixture.problems(), QStringList());
    }
    // Each expected list has one status per file of a single run, so only the last run's rows are
    // compared.
    QTEST(column(fixture.renameRows(), StatusColumn), "lastStatuses");
}

QTEST_MAIN(TestNothingLost)
#include "tst_nothinglost.moc"
