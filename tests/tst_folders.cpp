/*
 * Tests the folder listing of RvFoldersView and the folder choosing of the browse list. listFolder
 * results are checked against a separate listing built from QDir. The folders are temporary ones
 * filled with odd names, links, a pipe, a socket and a sparse 3 GiB file, and each of the three
 * parent-entry rules is tried. Further cases cover an unreadable folder, file sizes past 32 bits,
 * the folder chooser's arguments and its cancel, and how the path label shortens long paths.
 */
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "core/appcontext.h"
#include "support/browsefixture.h"
#include "support/faults.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Keeps only the names, in listing order, so a test can check order without the folder, kind and
// size fields.
QStringList recordNames(const QVector<RvFileRecord>& records)
{
    QStringList names;
    for (const RvFileRecord& record : records)
        names << record.name;
    return names;
}

// The records as the toolkit's own listing gives them: the reference that the
// folder listing must match entry for entry.
QVector<RvFileRecord> toolkitListing(const QString& path, int parentRule)
{
    const QDir dir(path);
    // NoFilter keeps the directory's default filter, and the sort flags put folders before files,
    // each group by name; the listing under test must give the same order.
    const QFileInfoList entries = dir.entryInfoList(QDir::NoFilter, QDir::Name | QDir::DirsFirst);
    const QString dotDot = QStringLiteral("..");
    bool listedParent = false;
    for (const QFileInfo& entry : entries)
        listedParent = listedParent || entry.fileName() == dotDot;
    // A '..' record is prepended under ParentEntryAlways in every case. Under
    // ParentEntryWhenMissing it is added only when the listing has none, and under
    // ParentEntryWhenEmpty only when nothing was listed. For a folder that does not exist the list
    // is empty, so every rule prepends one.
    bool addParent = parentRule == ParentEntryAlways || (parentRule == ParentEntryWhenMissing && !listedParent)
        || (parentRule == ParentEntryWhenEmpty && entries.isEmpty());
    // Under ParentEntryAlways the prepended '..' replaces the listed one, so it still appears
    // once.
    bool dropListedParent = parentRule == ParentEntryAlways;
    // At the root no parent is added and a listed '..' is dropped as well, so the root shows no
    // parent entry whatever the rule.
    if (dir.isRoot()) {
        addParent = false;
        dropListedParent = true;
    }
    QVector<RvFileRecord> records;
    if (addParent)
        records.append(RvFileRecord(dotDot, QString(), DirectoryEntry, 0));
    for (const QFileInfo& entry : entries) {
        if (!(dropListedParent && entry.fileName() == dotDot))
            records.append(RvFileRecord(entry.fileName(), entry.path(), entry.isDir() ? DirectoryEntry : FileEntry,
                                        entry.size()));
    }
    return records;
}

// Turns each record into one line holding all four fields, so a mismatch shows both the entry and
// the field that differ.
QStringList describe(const QVector<RvFileRecord>& records)
{
    QStringList lines;
    for (const RvFileRecord& record : records)
        lines << QStringLiteral("%1 | %2 | %3 | %4").arg(record.name, record.folder).arg(record.kind).arg(record.size);
    return lines;
}

// A folder with everything a listing has to sort out.
void writeHostileFolder(const QString& folder)
{
    // Names ending in a slash become folders. The other names include leading dots and dashes,
    // brackets, a newline and strings given as raw UTF-8 bytes.
    rvWriteEntries(folder, { "sub/", ".hidden/", "(x)/", "-y", "B", "a", ".dot", "..two", "nl\nname",
                             QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBF\xBDz"), "empty" });
    rvWriteFile(folder + "/a", "hello");
    rvWriteFile(folder + "/nl\nname", "x");
    // Links to a file, a folder, a missing target and a pipe; 'link to folder' is also listed on
    // its own by one of the data rows.
    QVERIFY(QFile::link(folder + "/a", folder + "/link to file"));
    QVERIFY(QFile::link(folder + "/sub", folder + "/link to folder"));
    QVERIFY(QFile::link(folder + "/nowhere", folder + "/dangling"));
    const QByteArray native = QFile::encodeName(folder);
    QCOMPARE(mkfifo(native + "/pipe", 0600), 0);
    QVERIFY(QFile::link(folder + "/pipe", folder + "/link to pipe"));
    // These files are made with open() on the encoded path, so that their name bytes, which are
    // not valid UTF-8, reach the file system as given.
    const int invalid = ::open(native + "/bad\xFFname", O_CREAT | O_WRONLY, 0600);
    QVERIFY(invalid >= 0);
    ::close(invalid);
    const int surrogate = ::open(native + "/\xED\xA0\x80surrogate", O_CREAT | O_WRONLY, 0600);
    QVERIFY(surrogate >= 0);
    ::close(surrogate);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = native + "/socket";
    // A path longer than sun_path cannot be bound, so on a deep temporary path the socket is
    // simply not made.
    if (socketPath.size() < qsizetype(sizeof(address.sun_path))) {
        qstrcpy(address.sun_path, socketPath.constData());
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ::close(server);
    QFile large(folder + "/large");
    // 3 << 30 bytes is 3 GiB, beyond 32-bit range; resize makes a sparse file, so it takes almost
    // no disk.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(3) << 30));
}

} // namespace

class TestFolders : public QObject
{
    Q_OBJECT
private slots:
    void listingOrderLeavesHiddenOut();
    void listingIsTheToolkitsListing_data();
    void listingIsTheToolkitsListing();
    void parentEntryRules_data();
    void parentEntryRules();
    void unreadableFolderGivesOnlyTheParent();
    void sizesAreRecordedWhole();
    void firstChoiceIsHomeThenTheChooser();
    void cancelledChooserChangesNothing();
    void pathLabelCutsAfterSixtyCharacters_data();
    void pathLabelCutsAfterSixtyCharacters();
};

void TestFolders::listingOrderLeavesHiddenOut()
{
    QTemporaryDir folder;
    rvWriteEntries(folder.path(), { "a.jpg", "B.jpg", "sub/", "(x)/", ".hidden", ".hiddendir/", "Z/" });
    // A name that is not valid UTF-8 is left out of the listing, so nothing can act on it.
    const QByteArray strange = QFile::encodeName(folder.path()) + "/bad\xff.jpg";
    const int descriptor = ::open(strange.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(descriptor >= 0);
    ::close(descriptor);

    // Under ParentEntryAlways '..' comes first, then folders, then files, each group sorted by
    // code point. '(' sorts before '.', and upper case before lower, so 'Z' precedes 'sub' and
    // 'B.jpg' precedes 'a.jpg'. Hidden entries are gone but '.' stays.
    const QVector<RvFileRecord> records = RvFoldersView::listFolder(QDir(folder.path()), ParentEntryAlways);
    QCOMPARE(recordNames(records), QStringList({ "..", "(x)", ".", "Z", "sub", "B.jpg", "a.jpg" }));
    // records[0] is the prepended parent with no folder; records[5] is the first file and carries
    // the listed folder's path.
    QCOMPARE(records[0].folder, QString());
    QCOMPARE(records[0].kind, int(DirectoryEntry));
    QCOMPARE(records[2].kind, int(DirectoryEntry));
    QCOMPARE(records[5].kind, int(FileEntry));
    QCOMPARE(records[5].folder, folder.path());
    // The odd-named file is still on disk after the listing skipped it.
    QCOMPARE(::access(strange.constData(), F_OK), 0);
    ::unlink(strange.constData()); // the toolkit cannot remove it either
}

void TestFolders::listingIsTheToolkitsListing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("rule");
    const QList<int> rules = { ParentEntryAlways, ParentEntryWhenMissing, ParentEntryWhenEmpty };
    const char* ruleNames[] = { "always", "when missing", "when empty" };
    for (int rule : rules) {
        // Each rule is run against five folders: the hostile one, its empty subfolder, a name that
        // does not exist, a folder reached through a link, and the root.
        QTest::addRow("odd entries, %s", ruleNames[rule]) << QString("hostile") << rule;
        QTest::addRow("empty folder, %s", ruleNames[rule]) << QString("hostile/sub") << rule;
        QTest::addRow("missing folder, %s", ruleNames[rule]) << QString("gone") << rule;
        QTest::addRow("a folder by a link, %s", ruleNames[rule]) << QString("hostile/link to folder") << rule;
        QTest::addRow("root, %s", ruleNames[rule]) << QString("/") << rule;
    }
    // Two paths in non-canonical form, under one rule, so the listing must match whatever QDir
    // makes of them.
    QTest::newRow("path with a trailing slash") << QString("hostile/") << int(ParentEntryAlways);
    QTest::newRow("path with a double slash") << QString("hostile//sub") << int(ParentEntryAlways);
}

void TestFolders::listingIsTheToolkitsListing()
{
    QFETCH(QString, folder);
    QFETCH(int, rule);
    QTemporaryDir base;
    writeHostileFolder(base.filePath("hostile"));
    // Relative rows are resolved under the temporary base; '/' is used as it stands.
    const QString path = folder.startsWith('/') ? folder : base.path() + '/' + folder;
    const QVector<RvFileRecord> records = RvFoldersView::listFolder(QDir(path), rule);
    // The whole listing, field by field, must equal the QDir-based reference.
    QCOMPARE(describe(records), describe(toolkitListing(path, rule)));
    // Only the hostile folder has these entries: the sparse large file is listed, while the pipe
    // and the dangling link are not.
    if (folder == QLatin1String("hostile")) {
        QVERIFY(recordNames(records).contains("large"));
        QVERIFY(!recordNames(records).contains("pipe") && !recordNames(records).contains("dangling"));
    }
}

void TestFolders::parentEntryRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("leadingNames");
    QTest::addColumn<bool>("parentHasFolder");

    // Under 'always' the prepended '..' comes before '.' and has no folder. The other rules keep
    // the listed '..' after '.', with its folder path.
    QTest::newRow("always") << int(ParentEntryAlways) << false << QStringList({ "..", ".", "f.txt" }) << false;
    QTest::newRow("when missing") << int(ParentEntryWhenMissing) << false << QStringList({ ".", "..", "f.txt" })
                                  << true;
    QTest::newRow("when empty") << int(ParentEntryWhenEmpty) << false << QStringList({ ".", "..", "f.txt" }) << true;
    // At the root every rule gives just '.' at the front and no '..' anywhere.
    QTest::newRow("root, always") << int(ParentEntryAlways) << true << QStringList({ "." }) << false;
    QTest::newRow("root, when missing") << int(ParentEntryWhenMissing) << true << QStringList({ "." }) << false;
    QTest::newRow("root, when empty") << int(ParentEntryWhenEmpty) << true << QStringList({ "." }) << false;
}

void TestFolders::parentEntryRules()
{
    QFETCH(int, rule);
    QFETCH(bool, root);
    QFETCH(QStringList, leadingNames);
    QFETCH(bool, parentHasFolder);

    QTemporaryDir folder;
    rvWriteEntries(folder.path(), { "f.txt" });
    const QString path = root ? QStringLiteral("/") : folder.path();
    const QStringList names = recordNames(RvFoldersView::listFolder(QDir(path), rule));

    // Only the front of the list is fixed; at the root the rest is whatever '/' holds.
    QCOMPARE(names.mid(0, leadingNames.size()), leadingNames);
    QCOMPARE(names.count(QStringLiteral("..")), root ? 0 : 1);
    QCOMPARE(names.count(QStringLiteral(".")), 1);
    if (!root) {
        // The folder is listed again to reach the '..' record itself.
        const RvFileRecord parent = RvFoldersView::listFolder(QDir(path), rule)[names.indexOf("..")];
        QCOMPARE(parent.folder.isEmpty(), !parentHasFolder);
    }
}

void TestFolders::unreadableFolderGivesOnlyTheParent()
{
    QTemporaryDir folder;
    rvWriteEntries(folder.path(), { "f.txt", "sub/" });
    // Execute-only: the folder can be entered but not read.
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ExeOwner));
    RvWithoutOverride withoutOverride;
    QVERIFY(withoutOverride.active());

    // With nothing readable, every rule gives '..' alone; 'when missing' and 'when empty' add it
    // because no entries came back.
    for (int rule : { int(ParentEntryAlways), int(ParentEntryWhenMissing), int(ParentEntryWhenEmpty) })
        QCOMPARE(recordNames(RvFoldersView::listFolder(QDir(folder.path()), rule)), QStringList({ ".." }));
    // Read and write are given back so the temporary folder and its contents can be removed when
    // it goes out of scope.
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestFolders::sizesAreRecordedWhole()
{
    QTemporaryDir folder;
    // 3 * 1024^3 = 3221225472, more than a 32-bit int holds.
    const qint64 threeGiB = qint64(3) * 1024 * 1024 * 1024;
    QFile big(folder.filePath("big.raw"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(threeGiB)); // sparse: takes no room
    big.close();
    rvWriteFile(folder.filePath("small.txt"), "12345");

    const QVector<RvFileRecord> records = RvFoldersView::listFolder(QDir(folder.path()), ParentEntryAlways);
    // Index 2 follows '..' and '.', and the files sort 'big.raw' before 'small.txt'.
    QCOMPARE(records[2].name, QStringLiteral("big.raw"));
    // The size must come back as the full 64-bit value, not cut to 32 bits.
    QCOMPARE(records[2].size, threeGiB);
    QCOMPARE(records[3].size, qint64(5));
}

void TestFolders::firstChoiceIsHomeThenTheChooser()
{
    RvAnswers answers;
    RvBrowseFixture fixture({ "home.txt", "Pictures/holiday.jpg" });
    // Building the fixture opened no chooser: the first folder is the home path, and the folders
    // view agrees.
    QVERIFY(answers.choosers.isEmpty());
    QCOMPARE(fixture.context.currentDir->path(), fixture.path());
    QVERIFY(fixture.names().contains("home.txt"));
    QCOMPARE(*fixture.window->foldersView->currentPath, fixture.path());

    // The scripted answer is returned by the next chooser, so changeFolder switches to Pictures.
    answers.chooseFolder(fixture.path("Pictures"));
    fixture.list()->changeFolder();
    QCOMPARE(answers.choosers.size(), 1);
    QCOMPARE(answers.choosers[0].caption, QStringLiteral("Open Folder to Read"));
    // The chooser starts at the last component of the current folder, not at its full path.
    QCOMPARE(answers.choosers[0].startFolder, QDir(fixture.path()).dirName());
    QCOMPARE(answers.choosers[0].options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // The new listing begins with the entry for going up, then the one picture.
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "holiday.jpg" }));
    QCOMPARE(fixture.list()->folderLabel->text(), fixture.path("Pictures"));

    fixture.list()->changeFolder();
    // The second chooser starts at the folder chosen the first time.
    QCOMPARE(answers.choosers[1].startFolder, QStringLiteral("Pictures"));
}

void TestFolders::cancelledChooserChangesNothing()
{
    RvBrowseFixture fixture({ "home.txt" });
    RvFoldersView* folders = fixture.window->foldersView;
    // Taken before the chooser runs, to be compared after it.
    RvFolderRecord* shown = fixture.list()->shownFolder;
    const QString label = folders->currentPathLabel->text();

    RvAnswers answers; // answers the chooser with an empty string, as Cancel does
    fixture.list()->changeFolder();
    QCOMPARE(answers.choosers.size(), 1);
    // The shown folder record is still the same object.
    QCOMPARE(fixture.list()->shownFolder, shown);
    QCOMPARE(fixture.context.currentDir->path(), fixture.path());
    QCOMPARE(*folders->currentPath, fixture.path());
    QCOMPARE(folders->currentPathLabel->text(), label);
}

void TestFolders::pathLabelCutsAfterSixtyCharacters_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    // '/' plus 59 letters is exactly 60 characters, the longest path shown whole.
    const QString sixty = QStringLiteral("/") + QString(59, QLatin1Char('a'));
    QTest::newRow("60 shown whole") << sixty << sixty;
    // At 61 characters the label shows ' ...' and then the last 60 characters: the leading '/' is
    // dropped, while the 59 letters and the 'b' are kept.
    QTest::newRow("61 cut") << sixty + "b" << QStringLiteral(" ...") + sixty.mid(1) + "b";
    QTest::newRow("short") << QStringLiteral("/home") << QStringLiteral("/home");
}

void TestFolders::pathLabelCutsAfterSixtyCharacters()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    RvAppContext context;
    RvFoldersView folders(&context, nullptr);
    // Before any folder is set the label reads 'none'.
    QCOMPARE(folders.currentPathLabel->text(), QStringLiteral("none"));
    folders.setCurrentFolderLabel(path);
    // The full path is stored even when the label is shortened.
    QCOMPARE(*folders.currentPath, path);
    QCOMPARE(folders.currentPathLabel->text(), text);
}

QTEST_MAIN(TestFolders)
#include "tst_folders.moc"
