/*
 * Drives whole-folder renaming through the rename view. A fixture builds a folder of named files
 * and an options page whose boxes choose the new names, and RvAnswers captures the message boxes.
 * Each test sets options, calls renameFiles once or more, then checks the history rows, the names
 * left on disk, counts, result flags, cache and selection, and the question and result boxes.
 * Engine settings are reset before every test because outcomes changes the naming way. A second
 * part lists a folder of unusual entries through RvFolderHandle and RvFolderEntries and requires
 * the entries, kinds, order and paths that QDir gives.
 */
#include "files/folderentries.h"
#include "files/folderhandle.h"
#include "naming/historyrow.h"
#include "naming/renameengine.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"
#include "support/faults.h"
#include "support/renamefixture.h"
#include "support/renameuser.h"
#include "support/statustexts.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace RvStatusText;

// The title and texts are compared exactly, trailing spaces included.
const QString Title = QStringLiteral("Quorvix: Rename All Files in Folder Message");
const QString NoError = QStringLiteral("The file renaming has been completed successfully. ");
const QString OneError =
    QStringLiteral("There was 1 error during file renaming. See renaming history for details. ");

// Plural form for two or more errors: errors(2) gives "There were 2 errors during file renaming.
// ...", while a single error uses OneError.
QString errors(int n)
{
    return QStringLiteral("There were ") + QString::number(n)
           + QStringLiteral(" errors during file renaming. See renaming history for details. ");
}

// Only the numeric index: the names the order and index examples use.
void indexOnly(RvRenamingOptionsView& options)
{
    // With the original name unchecked, a new name is the index plus the old suffix alone, so
    // "c.JPG" as the second file becomes "2.JPG".
    options.fileIndexBox->setChecked(true);
    options.originalNamesBox->setChecked(false);
}

void lettersIndexOnly(RvRenamingOptionsView& options)
{
    indexOnly(options);
    // The letters radio makes the index a letter; in outcomes the first file becomes "b.jpg" and
    // the second "c.jpg".
    options.lettersRadio->click();
}

void setNote(RvRenamingOptionsView& options, const QString& note)
{
    options.noteBox->setChecked(true);
    options.noteEdit->setText(note);
}

// Records the status line each time it is painted, with the progress at that moment.
class PaintLog : public QObject
{
public:
    // The filter is installed on the label only, so every event eventFilter sees is one of the
    // label's.
    PaintLog(QLabel* label, QProgressBar* bar) : label(label), bar(bar)
    {
        label->installEventFilter(this);
    }
    // Returning false lets the paint go on; each paint adds the label text with the bar's value
    // and maximum, as in "Renaming 1 file of 3 files @1/3".
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen << label->text() + QStringLiteral(" @") + QString::number(bar->value()) + "/"
                        + QString::number(bar->maximum());
        return false;
    }
    QStringList seen;

private:
    QLabel* label;
    QProgressBar* bar;
};

// A folder with every kind of entry a listing must sort or leave out: names
// that sort by suffix in surprising ways, hidden names, names that are not
// UTF-8, links of every kind, a pipe and a socket.
QString makeTrickyFolder(const QTemporaryDir& temp)
{
    // Files under Sub, Dir.d and .hiddendir also give three folders: a plain one, one whose name
    // has a suffix, and a hidden one.
    const QString folder = temp.path() + QStringLiteral("/Tricky");
    for (const char* name :
         {"b.gif", "a.jpg", "c.JPG", "Readme", "a.", "a..b", "x.tar.gz", "UPPER.Jpg", "Zulu.jpg",
          "\xc3\xbc" "ber.jpg", "\xe5\x86\x99\xe7\x9c\x9f.png", "\xf0\x9f\x98\x80.jpg",
          "\xef\xa3\xbf.jpg", "\xce\xa9" "mega", "with space.txt", "-dash", ".hidden",
          "Sub/inner.jpg", "Dir.d/inner.jpg", ".hiddendir/inner.jpg"})
        rvWriteFile(folder + QLatin1Char('/') + QFile::decodeName(name), "x");
    // These names go through raw byte paths with open and mkdir, because their bytes are not valid
    // UTF-8 and a QString could not carry them; the "Latin" one is made a folder, the others empty
    // files.
    for (const char* raw : {"bad\xff.jpg", "caf\xe9.jpg", "Latin \xe9t\xe9"}) {
        const QByteArray path = QFile::encodeName(folder) + "/" + raw;
        if (QByteArray(raw).startsWith("Latin"))
            ::mkdir(path.constData(), 0755);
        else
            ::close(::open(path.constData(), O_WRONLY | O_CREAT, 0644));
    }
    const QByteArray native = QFile::encodeName(folder);
    ::mkfifo(native + "/pipe", 0644);
    // A named pipe now exists and a Unix socket follows; QDir's default listing leaves both out.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = native + "/sock";
    // bind creates the socket entry only when the path fits in sun_path with its terminator;
    // otherwise the folder has no socket.
    if (sockPath.size() < int(sizeof address.sun_path)) {
        qstrcpy(address.sun_path, sockPath.constData());
        ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ::close(sock);
    // Targets are relative to the folder except "/": a link to a file, to a folder, to nothing, to
    // itself, to the pipe, a hidden one to Sub, and one to the root whose name has the suffix "d".
    const QList<QPair<const char*, const char*>> links{
        {"a.jpg", "tofile.lnk"}, {"Sub", "todir"},     {"nowhere", "dangling.jpg"},
        {"loop", "loop"},        {"pipe", "topipe"},   {"Sub", ".hiddenlink"},
        {"/", "toroot.d"}};
    for (const auto& link : links)
        ::symlink(link.first, (native + "/" + link.second).constData());
    return folder;
}

// Name and kind of every entry as QDir's default listing shows them, in QDir::Type order.
QStringList qdirListing(const QString& folder)
{
    QStringList seen;
    // NoFilter uses the QDir's default filter, which leaves out hidden and system entries such as
    // pipes, sockets and broken links; QDir::Type sorts by suffix, then by name.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::NoFilter, QDir::Type)) {
        if (entry.fileName() == "." || entry.fileName() == "..")
            continue;
        // Anything that is not a folder counts as a file here, so the link to the pipe reads
        // "topipe (file)".
        const char* kind = !entry.isDir() ? "file" : entry.isSymLink() ? "folder link" : "folder";
        seen << entry.fileName() + " (" + kind + ")";
    }
    return seen;
}

QStringList handleListing(const QString& folder)
{
    // Lists through a handle opened on the folder, then sorts by type and prints in the same shape
    // as qdirListing so the two lists compare directly.
    QVector<RvFolderEntry> entries = RvFolderEntries::list(RvFolderHandle::chosen(folder));
    RvFolderEntries::sortByType(entries);
    QStringList seen;
    for (const RvFolderEntry& entry : entries) {
        const char* kind = entry.kind == RvFolderEntry::File     ? "file"
                           : entry.kind == RvFolderEntry::Folder ? "folder"
                                                                 : "folder link";
        seen << entry.name + " (" + kind + ")";
    }
    return seen;
}

} // namespace

class TestRenameEngine : public QObject
{
    Q_OBJECT
private slots:
    // Resets the engine settings before each test, so the naming way set by outcomes never carries
    // over.
    void init() { RvRenameEngine::settings() = RvRenameEngine::Settings(); }
    void foldersAreProcessedInTypeOrder_data();
    void foldersAreProcessedInTypeOrder();
    void outcomes_data();
    void outcomes();
    void hierarchicalPathNames_data();
    void hierarchicalPathNames();
    void rootFolderStartsWithoutAName();
    void unreadableSubfolderGetsOneErrorRow();
    void readOnlyFolderFailsEveryFileAndKeepsThem();
    void checksStopTheRun_data();
    void checksStopTheRun();
    void statusLineIsPaintedBeforeEveryFile_data();
    void statusLineIsPaintedBeforeEveryFile();
    void selectionMovesOnlyWithASuccessfulRename();
    void resultFlagsAccumulate();
    void folderLinksAreNeverFollowed();
    void renameNeverReplacesAnExistingFile();
    void handleListingIsQDirListing_data();
    void handleListingIsQDirListing();
    void trickyFolderInTypeOrder();
};

void TestRenameEngine::foldersAreProcessedInTypeOrder_data()
{
    QTest::addColumn<bool>("hierarchical");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("outputs");
    // The empty suffix sorts first, then "JPG" before "gif" and "jpg", since by UTF-16 code unit
    // upper case comes before lower case; the indexes follow that order.
    QTest::newRow("folder alone") << false
                                  << QStringList{"Readme", "c.JPG", "b.gif", "a.jpg"}
                                  << QStringList{"1.Readme", "2.JPG", "3.gif", "4.jpg"};
    // Hierarchical, Sub is entered where it sorts, after "Readme" by name, and its files are
    // numbered from 1 again.
    QTest::newRow("hierarchical")
        << true << QStringList{"Readme", "Sub/x.png", "Sub/y.png", "c.JPG", "b.gif", "a.jpg"}
        << QStringList{"1.Readme", "Sub/1.png", "Sub/2.png", "2.JPG", "3.gif", "4.jpg"};
}

void TestRenameEngine::foldersAreProcessedInTypeOrder()
{
    QFETCH(bool, hierarchical);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, outputs);
    RvRenameFixture fixture({"b.gif", "a.jpg", "c.JPG", "Readme", "Sub/y.png", "Sub/x.png"});
    // Both folders have cached listings; the run must drop the parent's, and Sub's only when it
    // went into Sub.
    fixture.context.addCacheEntry(RvFolderRecord(fixture.path(), {}));
    fixture.context.addCacheEntry(RvFolderRecord(fixture.path("Sub"), {}));
    indexOnly(fixture.options());
    fixture.options().hierarchicalBox->setChecked(hierarchical);

    RvAnswers answers;
    fixture.view->renameFiles();

    const QList<QStringList> rows = fixture.rows();
    QCOMPARE(rows.size(), sources.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][NumberColumn], QString::number(i + 1));
        QCOMPARE(rows[i][SourceColumn], fixture.path(sources[i]));
        QCOMPARE(rows[i][StatusColumn], Renamed);
        QCOMPARE(rows[i][OutputColumn], fixture.path(outputs[i]));
        QCOMPARE(rows[i][CodeColumn], QStringLiteral("ok"));
        QVERIFY(QTime::fromString(rows[i][TimeColumn], Qt::TextDate).isValid());
        QVERIFY(QFile::exists(fixture.path(outputs[i])));
    }
    QVERIFY(!fixture.context.cacheEntry(fixture.path()));
    QCOMPARE(fixture.context.cacheEntry(fixture.path("Sub")) == nullptr, hierarchical);
    if (!hierarchical)
        QCOMPARE(fixture.names("Sub"), (QStringList{"x.png", "y.png"}));
    // One question before the run and one result box after it.
    QCOMPARE(answers.boxes.size(), 2);
    QCOMPARE(answers.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(answers.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(answers.boxes[0].text.startsWith(
        "Are you sure you want to rename all files in the folder? There is no way to \"Undo\" "
        "this operation.\n\nTip: Always have"));
    QCOMPARE(answers.boxes[1].text, NoError);
    QCOMPARE(answers.boxes[1].icon, QMessageBox::Information);
}

void TestRenameEngine::outcomes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("namesAfter");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("way");
    // Each case also as file systems without the no-replace rename (linked),
    // or without links as well (checked), rename.
    const struct { const char* suffix; RvFolderHandle::NamingWay way; } ways[] = {
        {"", RvFolderHandle::NoReplaceRename},
        {", linked", RvFolderHandle::LinkAndRemove},
        {", checked", RvFolderHandle::CheckedRename}};
    // newRow appends the way's suffix, giving for example "no error, linked".
    for (const auto& way : ways) {
        const auto newRow = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s%s", name, way.suffix);
        };

        newRow("no error") << QStringList{"x.jpg"} << "letters" << QStringList{Renamed}
                                  << QStringList{"b.jpg"} << NoError << int(way.way);
        // a.jpg wants "b.jpg", which still exists because b.jpg is processed after it, so a.jpg
        // keeps its name; b.jpg then becomes "c.jpg".
        newRow("collision with a file not yet processed")
            << QStringList{"a.jpg", "b.jpg"} << "letters" << QStringList{Exists, Renamed}
            << QStringList{"a.jpg", "c.jpg"} << OneError << int(way.way);
        // Each collision passes on: a wants b and b wants c, both taken, so only c becomes
        // "d.jpg", giving two errors.
        newRow("chain of collisions")
            << QStringList{"a.jpg", "b.jpg", "c.jpg"} << "letters"
            << QStringList{Exists, Exists, Renamed} << QStringList{"a.jpg", "b.jpg", "d.jpg"}
            << errors(2) << int(way.way);
        // Modified names alone leave "abc.jpg" as it was, which is reported with the SameName
        // status.
        newRow("same name") << QStringList{"abc.jpg"} << "modified only"
                                   << QStringList{SameName} << QStringList{"abc.jpg"} << OneError << int(way.way);
        // The "/" of the note would move the file into Sub.
        newRow("note with a slash") << QStringList{"a.jpg", "Sub/"} << "note Sub/moved"
                                           << QStringList{Permissions} << QStringList{"a.jpg"}
                                           << OneError << int(way.way);
        // A note of 300 'n' characters makes the new name too long; the file keeps its name and
        // gets the Permissions status.
        newRow("name longer than the file system allows")
            << QStringList{"a.jpg"} << "long note" << QStringList{Permissions} << QStringList{"a.jpg"}
            << OneError << int(way.way);
    }
}

void TestRenameEngine::outcomes()
{
    QFETCH(QStringList, files);
    QFETCH(QString, options);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, namesAfter);
    QFETCH(QString, outcome);
    QFETCH(int, way);
    RvRenameEngine::settings().namingWay = RvFolderHandle::NamingWay(way);
    RvRenameFixture fixture(files);
    // The fixture gives each file its own name as content, so matching sorted contents before and
    // after show that no file was replaced or lost, whatever the naming way.
    const QStringList contentsBefore = fixture.contents().values();
    RvRenamingOptionsView& page = fixture.options();
    if (options == "letters") {
        lettersIndexOnly(page);
    } else if (options == "modified only") {
        page.modifiedNamesBox->setChecked(true);
        page.originalNamesBox->setChecked(false);
    } else if (options == "note Sub/moved") {
        setNote(page, QStringLiteral("Sub/moved"));
    } else {
        setNote(page, QString(300, QLatin1Char('n')));
    }

    RvAnswers answers;
    fixture.view->renameFiles();

    QStringList seenStatuses;
    for (const QStringList& row : fixture.rows()) {
        seenStatuses << row[StatusColumn];
        QCOMPARE(row[CodeColumn], QString(row[StatusColumn] == Renamed ? "ok" : "error"));
    }
    QCOMPARE(seenStatuses, statuses);
    QCOMPARE(fixture.names(), namesAfter);
    QCOMPARE(fixture.contents().values().size(), contentsBefore.size());
    QStringList contentsAfter = fixture.contents().values();
    contentsAfter.sort();
    QStringList expected = contentsBefore;
    expected.sort();
    QCOMPARE(contentsAfter, expected);
    // errorCount must equal the rows whose status is not Renamed.
    QCOMPARE(fixture.view->errorCount, int(statuses.size() - statuses.count(Renamed)));
    QCOMPARE(answers.boxes.size(), 2);
    QCOMPARE(answers.boxes[1].title, Title);
    QCOMPARE(answers.boxes[1].text, outcome);
    QCOMPARE(answers.boxes[1].icon, outcome == NoError ? QMessageBox::Information
                                                       : QMessageBox::Warning);
    QCOMPARE(answers.boxes[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(answers.boxes[1].hasWindowIcon);
}

void TestRenameEngine::hierarchicalPathNames_data()
{
    QTest::addColumn<bool>("skipFirst");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("topName");
    QTest::addColumn<QString>("deepName");
    // New names join the index, the folder names from the chosen folder down, and the file name
    // with "-".
    QTest::newRow("all parent names") << false << "" << "1-Root-top.jpg"
                                      << "1-Root-Christmas-2007-ABC0054.JPG";
    QTest::newRow("first parent left out") << true << "" << "1-top.jpg"
                                           << "1-Christmas-2007-ABC0054.JPG";
    // A chosen folder whose path ends in "/" stands in for a root folder.
    QTest::newRow("root: no name of its own") << false << "/" << "1-top.jpg"
                                              << "1-Christmas-2007-ABC0054.JPG";
    // With a trailing "/" the chosen folder gives no name, so skipping the first parent drops
    // "Christmas" instead.
    QTest::newRow("root: first subfolder left out") << true << "/" << "1-top.jpg"
                                                    << "1-2007-ABC0054.JPG";
}

void TestRenameEngine::hierarchicalPathNames()
{
    QFETCH(bool, skipFirst);
    QFETCH(QString, folderSuffix);
    QFETCH(QString, topName);
    QFETCH(QString, deepName);
    RvRenameFixture fixture({"top.jpg", "Christmas/2007/ABC0054.JPG"});
    RvRenamingOptionsView& page = fixture.options();
    page.fileIndexBox->setChecked(true);
    page.hierarchicalBox->setChecked(true);
    page.parentFolderBox->setChecked(true);
    page.skipFirstParentBox->setChecked(skipFirst);
    // parentFolder is set directly, which is how a path ending in "/" is tried.
    fixture.view->parentFolder = fixture.path() + folderSuffix;

    RvAnswers answers;
    fixture.view->renameFiles();

    QCOMPARE(fixture.names(), QStringList{topName});
    QCOMPARE(fixture.names("Christmas/2007"), QStringList{deepName});
    QVERIFY(fixture.view->resultFlags & FolderChangedFlag);
}

void TestRenameEngine::rootFolderStartsWithoutAName()
{
    // The root gives no name; any other folder gives its last component, here "Pictures".
    QCOMPARE(RvRenameEngine::firstParentNames(QStringLiteral("/")), QStringList());
    QCOMPARE(RvRenameEngine::firstParentNames(QStringLiteral("/home/ann/Pictures")),
             QStringList{"Pictures"});
    // A subfolder of the root is visited as "/name", the path its own listing
    // is cached and selected under, never as "//name".
    const QFileInfoList rootEntries = QDir("/").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(!rootEntries.isEmpty());
    QCOMPARE(RvRenameEngine::subfolderPath(rootEntries.first()), "/" + rootEntries.first().fileName());
    // Inside any other folder the path is the folder, one "/" and the name.
    const QFileInfo inner = QDir("/tmp").entryInfoList(QDir::NoFilter).value(0);
    QCOMPARE(RvRenameEngine::subfolderPath(inner), "/tmp/" + inner.fileName());
}

void TestRenameEngine::unreadableSubfolderGetsOneErrorRow()
{
    RvRenameFixture fixture({"a.jpg", "Locked/b.jpg", "Open/c.jpg"});
    // The temporary folder, the fixture folder and Open are opened with rvOpenToEveryone, while
    // Locked is left with no permissions at all.
    for (const QString& folder : {fixture.temp.path(), fixture.path(), fixture.path("Open")})
        rvOpenToEveryone(folder);
    QVERIFY(QFile::setPermissions(fixture.path("Locked"), QFileDevice::Permissions()));
    indexOnly(fixture.options());
    fixture.options().hierarchicalBox->setChecked(true);

    RvAnswers answers;
    {
        // The run happens inside this block, which must be active and from which Locked must not
        // be readable; after it, Locked's owner permissions are restored so it can be listed
        // again.
        RvAsUnprivileged unprivileged;
        QVERIFY(unprivileged.active());
        QVERIFY(!QDir(fixture.path("Locked")).isReadable());
        fixture.view->renameFiles();
    }
    QFile::setPermissions(fixture.path("Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);

    // Rows follow type order: Locked and Open have no suffix and come before a.jpg, so Locked's
    // single error row is first, then Open's c.jpg and a.jpg, each renamed "1.jpg".
    const QList<QStringList> rows = fixture.rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][SourceColumn], fixture.path("Locked"));
    QCOMPARE(rows[0][StatusColumn], QStringLiteral(" Error. Folder is not readable. "));
    QCOMPARE(rows[0][OutputColumn], QString());
    QCOMPARE(rows[0][CodeColumn], QStringLiteral("error"));
    QCOMPARE(rows[1][OutputColumn], fixture.path("Open/1.jpg"));
    QCOMPARE(rows[2][OutputColumn], fixture.path("1.jpg"));
    QCOMPARE(fixture.names("Locked"), QStringList{"b.jpg"});
    QCOMPARE(answers.boxes.last().text, OneError);
}

void TestRenameEngine::readOnlyFolderFailsEveryFileAndKeepsThem()
{
    RvRenameFixture fixture({"a.jpg", "b.jpg"});
    indexOnly(fixture.options());
    // With the folder mounted read-only, every rename fails with the Permissions status and both
    // files keep their names.
    RvReadOnlyMount readOnly(fixture.path());
    QVERIFY(readOnly.mounted());

    RvAnswers answers;
    fixture.view->renameFiles();

    const QList<QStringList> rows = fixture.rows();
    QCOMPARE(rows.size(), 2);
    for (const QStringList& row : rows)
        QCOMPARE(row[StatusColumn], Permissions);
    QCOMPARE(fixture.names(), (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(answers.boxes.last().text, errors(2));
}

void TestRenameEngine::checksStopTheRun_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("boxCount");
    QTest::addColumn<QString>("message");
    QTest::newRow("answer No") << "no" << 1 << "";
    QTest::newRow("only the original name") << "original only" << 2
                                            << "At least one renaming option should be checked.";
    QTest::newRow("note box with an empty note") << "empty note" << 2
                                                 << "At least one renaming option should be checked.";
    QTest::newRow("folder gone") << "folder gone" << 2
                                 << "The parent folder is unreadable or no longer exists.";
}

void TestRenameEngine::checksStopTheRun()
{
    QFETCH(QString, situation);
    QFETCH(int, boxCount);
    QFETCH(QString, message);
    RvRenameFixture fixture({"a.jpg", "Sub/b.jpg"});
    RvRenamingOptionsView& page = fixture.options();
    // "empty note" checks the note box with no text and no index, "original only" keeps the page's
    // defaults, and the other cases set the index alone.
    if (situation == "empty note")
        setNote(page, QString());
    else if (situation != "original only")
        indexOnly(page);
    if (situation == "folder gone")
        fixture.view->parentFolder = fixture.path("Gone");
    RvAnswers answers;
    // Answering No to the question ends the run after one box.
    if (situation == "no")
        answers.answer(QMessageBox::No);
    const QString buttonText = fixture.view->renameButton->text();

    fixture.view->renameFiles();

    QCOMPARE(answers.boxes.size(), boxCount);
    if (boxCount == 2) {
        QCOMPARE(answers.boxes[1].text, message);
        QCOMPARE(answers.boxes[1].title, Title);
        QCOMPARE(answers.boxes[1].icon, QMessageBox::Warning);
    }
    // Whatever stopped the run, nothing was renamed, no row or flag was added, and the button
    // keeps its text and stays enabled.
    QCOMPARE(fixture.names(), QStringList{"a.jpg"});
    QVERIFY(fixture.rows().isEmpty());
    QCOMPARE(fixture.view->resultFlags, 0);
    QCOMPARE(fixture.view->renameButton->text(), buttonText);
    QVERIFY(fixture.view->renameButton->isEnabled());
}

void TestRenameEngine::statusLineIsPaintedBeforeEveryFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("hierarchical");
    // Without hierarchical, Sub/d.jpg is not counted, so both rows total 3 files.
    QTest::newRow("folder alone") << QStringList{"a.jpg", "b.jpg", "c.jpg", "Sub/d.jpg"} << false;
    // Sub comes first; the count goes on after it and the total takes its files in.
    QTest::newRow("hierarchical") << QStringList{"a.jpg", "Sub/b.jpg", "c.jpg"} << true;
}

void TestRenameEngine::statusLineIsPaintedBeforeEveryFile()
{
    QFETCH(QStringList, files);
    QFETCH(bool, hierarchical);
    RvRenameFixture fixture(files);
    indexOnly(fixture.options());
    fixture.options().hierarchicalBox->setChecked(hierarchical);
    fixture.view->dialog->show();
    // The dialog must be on screen for paint events to reach the label.
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view->dialog));
    PaintLog log(fixture.view->statusLabel, fixture.view->progressBar);

    RvAnswers answers;
    fixture.view->renameFiles();

    // One paint per file, before that file is renamed, showing the count done so far: 0, 1 and 2
    // of 3.
    QCOMPARE(log.seen, (QStringList{"Renaming 0 file of 3 files @0/3",
                                    "Renaming 1 file of 3 files @1/3",
                                    "Renaming 2 file of 3 files @2/3"}));
    QCOMPARE(fixture.view->statusLabel->text(), QStringLiteral("Renaming is complete"));
    // After the run the bar is back at 0, the button offers another run, both buttons are enabled
    // and no override cursor is left.
    QCOMPARE(fixture.view->progressBar->value(), 0);
    QCOMPARE(fixture.view->renameButton->text(), QStringLiteral(" Rename Files One More Time "));
    QVERIFY(fixture.view->renameButton->isEnabled() && fixture.view->closeButton->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    fixture.view->dialog->hide();
}

void TestRenameEngine::selectionMovesOnlyWithASuccessfulRename()
{
    RvRenameFixture fixture({"a.jpg", "b.jpg"});
    RvAppContext& context = fixture.context;
    context.clearSelection();
    context.selectRecord(RvFileRecord("a.jpg", fixture.path(), FileEntry, 5));
    context.selectRecord(RvFileRecord("b.jpg", fixture.path(), FileEntry, 5));
    lettersIndexOnly(fixture.options());

    RvAnswers answers;
    fixture.view->renameFiles();

    // a.jpg collides with b.jpg and keeps its name and selection; b.jpg becomes c.jpg.
    QVERIFY(context.isPathSelected(fixture.path("a.jpg")));
    QVERIFY(!context.isPathSelected(fixture.path("b.jpg")));
    QVERIFY(context.isPathSelected(fixture.path("c.jpg")));
    // Entries 1 and 2 of selectedFiles hold a.jpg and the renamed record, whose name and newName
    // both read "c.jpg".
    QCOMPARE(context.selectedFiles[1].name, QStringLiteral("a.jpg"));
    QCOMPARE(context.selectedFiles[2].name, QStringLiteral("c.jpg"));
    QCOMPARE(context.selectedFiles[2].newName, QStringLiteral("c.jpg"));
    QCOMPARE(fixture.view->resultFlags, FolderChangedFlag | SelectionChangedFlag);
}

void TestRenameEngine::resultFlagsAccumulate()
{
    RvRenameFixture fixture({"a.jpg"});
    RvRenamingOptionsView& page = fixture.options();
    page.fileIndexBox->setChecked(true);
    RvAnswers answers;
    fixture.view->renameFiles();
    // Index plus original name turns "a.jpg" into "1-a.jpg"; nothing is selected, so only the
    // folder flag is set.
    QCOMPARE(fixture.view->resultFlags, int(FolderChangedFlag));

    fixture.context.selectRecord(RvFileRecord("1-a.jpg", fixture.path(), FileEntry, 5));
    // The renamed file is now selected, so this run, giving "1-1-a.jpg", adds the selection flag.
    fixture.view->renameFiles();
    QCOMPARE(fixture.view->resultFlags, FolderChangedFlag | SelectionChangedFlag);
    QCOMPARE(fixture.names(), QStringList{"1-1-a.jpg"});

    // Neither a stopped run nor reopening the dialog clears them.
    page.fileIndexBox->setChecked(false);
    // With no option checked this run stops before renaming, as in checksStopTheRun.
    fixture.view->renameFiles();
    // Queued with a zero timeout, closeDialog runs once the event loop turns, closing the dialog
    // that openDialog shows.
    QTimer::singleShot(0, fixture.view.get(), &RvRenameView::closeDialog);
    fixture.view->openDialog();
    QCOMPARE(fixture.view->resultFlags, FolderChangedFlag | SelectionChangedFlag);
}

void TestRenameEngine::folderLinksAreNeverFollowed()
{
    RvRenameFixture fixture({"a.jpg", "Sub/b.jpg"});
    rvWriteFile(fixture.temp.path() + "/Outside/o.jpg", "o");
    // Sub/up points back at the folder and out at a folder outside it; the run must enter neither.
    QVERIFY(QFile::link(fixture.path(), fixture.path("Sub/up")));
    QVERIFY(QFile::link(fixture.temp.path() + "/Outside", fixture.path("out")));
    fixture.recount();
    // Only a.jpg and Sub/b.jpg count: 2 with subfolders, 1 in the folder itself.
    QCOMPARE(fixture.view->filesWithSubfolders, 2);
    QCOMPARE(fixture.view->filesInFolder, 1);
    indexOnly(fixture.options());
    fixture.options().originalNamesBox->setChecked(true);
    fixture.options().hierarchicalBox->setChecked(true);

    RvAnswers answers;
    fixture.view->renameFiles();

    QCOMPARE(fixture.rows().size(), 2);
    QCOMPARE(fixture.names(), QStringList{"1-a.jpg"});
    QCOMPARE(fixture.names("Sub"), QStringList{"1-b.jpg"});
    // The outside folder's file keeps its name.
    QCOMPARE(QDir(fixture.temp.path() + "/Outside").entryList(QDir::Files), QStringList{"o.jpg"});
    QCOMPARE(answers.boxes.last().text, NoError);
}

void TestRenameEngine::renameNeverReplacesAnExistingFile()
{
    RvRenameFixture fixture({"a.jpg", "b.jpg"});
    // Without the engine's existence test in front, as when b.jpg appears in between.
    const RvFolderHandle folder(fixture.path());
    QVERIFY(folder.isOpen());
    QVERIFY(!folder.renameNoReplace("a.jpg", "b.jpg"));
    QCOMPARE(fixture.contents().value("a.jpg"), QStringLiteral("a.jpg"));
    QCOMPARE(fixture.contents().value("b.jpg"), QStringLiteral("b.jpg"));
    // fromUtf8 with length 6 keeps the zero inside the name, which renameNoReplace must refuse.
    QVERIFY(!folder.renameNoReplace("a.jpg", QString::fromUtf8("c\0.jpg", 6)));
    QVERIFY(folder.renameNoReplace("a.jpg", "c.jpg"));
    QCOMPARE(fixture.names(), (QStringList{"b.jpg", "c.jpg"}));
}

void TestRenameEngine::handleListingIsQDirListing_data()
{
    QTest::addColumn<QString>("folder");
    // In the relative row the folder stays "Tricky" and the current folder becomes the temporary
    // one.
    QTest::addColumn<bool>("relative");
    QTest::newRow("tricky folder") << "Tricky" << false;
    QTest::newRow("with a trailing slash") << "Tricky/" << false;
    QTest::newRow("with two trailing slashes") << "Tricky//" << false;
    QTest::newRow("relative") << "Tricky" << true;
    QTest::newRow("the root folder") << "/" << false;
}

// Same entries, kinds and order as QDir, and the same paths for them.
void TestRenameEngine::handleListingIsQDirListing()
{
    QFETCH(QString, folder);
    QFETCH(bool, relative);
    QTemporaryDir temp;
    makeTrickyFolder(temp);
    // The current folder is saved so it is restored after a relative row.
    const QString before = QDir::currentPath();
    QString path = folder;
    if (relative)
        QVERIFY(QDir::setCurrent(temp.path()));
    else if (folder != "/")
        path = temp.path() + "/" + folder;

    const QStringList expected = qdirListing(path);
    const QStringList seen = handleListing(path);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(seen, expected);
    // childPath, entryFolder and suffix must match QFileInfo for every spelling of the folder,
    // trailing slashes and relative names included.
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::NoFilter, QDir::Type)) {
        QCOMPARE(RvFolderEntries::childPath(path, entry.fileName()), entry.filePath());
        QCOMPARE(RvFolderEntries::entryFolder(path), entry.path());
        QCOMPARE(RvFolderEntries::suffix(entry.fileName()).toString(), entry.suffix());
    }
    QVERIFY(QDir::setCurrent(before));
}

void TestRenameEngine::trickyFolderInTypeOrder()
{
    QTemporaryDir temp;
    // The suffix is what follows the last dot, so "x.tar.gz" sorts under "gz", "a." under the
    // empty suffix beside "Readme", and "toroot.d" under "d" beside "Dir.d".
    const QString folder = makeTrickyFolder(temp);
    // Suffixes first, by UTF-16 code unit: "" < "JPG" < "Jpg" < "b" < "d" < "gif" ...,
    // and within a suffix the names; the surrogates of U+1F600 come before U+F8FF.
    // Hidden names, names that are not UTF-8, the pipe, the socket and the
    // dangling and looping links are not listed; a link to a file is a file.
    QCOMPARE(handleListing(folder),
             (QStringList{"-dash (file)", "Readme (file)", "Sub (folder)", "a. (file)",
                          "todir (folder link)", "topipe (file)",
                          "\u03a9mega (file)", "c.JPG (file)", "UPPER.Jpg (file)", "a..b (file)",
                          "Dir.d (folder)", "toroot.d (folder link)", "b.gif (file)",
                          "x.tar.gz (file)", "Zulu.jpg (file)", "a.jpg (file)",
                          "\u00fcber.jpg (file)", "\U0001F600.jpg (file)", "\uf8ff.jpg (file)",
                          "tofile.lnk (file)", "\u5199\u771f.png (file)", "with space.txt (file)"}));

    // A run renames the files in that order, one row each, under the paths QDir gives them.
    RvRenameFixture fixture;
    fixture.view->parentFolder = folder;
    fixture.view->updateFolderInfo();
    // 18 listed entries are files, counting the links to a file and to the pipe; folders and
    // folder links are not counted.
    QCOMPARE(fixture.view->filesInFolder, 18);
    QStringList expected;
    // Expected sources are QDir's path and name for each non-folder entry, in QDir's type order.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::NoFilter, QDir::Type))
        if (!entry.isDir())
            expected << entry.path() + "/" + entry.fileName();
    indexOnly(fixture.options());
    RvAnswers answers;
    fixture.view->renameFiles();
    QStringList sources;
    for (const QStringList& row : fixture.rows())
        sources << row[SourceColumn];
    QCOMPARE(sources, expected);
    QCOMPARE(answers.boxes.last().text, NoError);
}

QTEST_MAIN(TestRenameEngine)
#include "tst_renameengine.moc"
