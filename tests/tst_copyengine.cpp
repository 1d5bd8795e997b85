/*
 * Tests RvCopyEngine in two ways. RvCopyFixture drives the copy view: selection, options,
 * destination choice and the copy button, recording history rows and message boxes. copyWithEngine
 * runs the engine directly and collects its results. The tests cover collision names, numbering
 * across runs, unreadable sources, unusable destinations, full disks, re-encoding, names a folder
 * cannot hold, history icons, and races with other threads or programs over names. They also check
 * that results stay the same with one worker or many, and that hidden leftovers of killed runs are
 * removed. The engine's settings are shared, so useTemporaries and the tests change them and
 * init() restores Defaults before each test.
 */
#include "core/appcontext.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyrow.h"
#include "naming/historyview.h"

#include "support/copyfixture.h"
#include "support/faults.h"
#include "support/manifest.h"
#include "support/noisepicture.h"
#include "support/statustexts.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QCryptographicHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <QProcess>
#include <QSet>
#include <QSysInfo>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace RvStatusText;

// The generator is seeded with `size`, so a given size always gives the same bytes from run to
// run.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char& byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a marker that no expected contents equal, so the comparison fails
    // instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Appended to a source picture; a copy that was re-encoded must not end with it.
const QByteArray Trailer("not part of any picture");

// The settings every test starts from, and the kinds of pending copies: the
// hidden ones also named as file systems without the no-replace rename
// (linked) or without links as well (through a placeholder) name them.
const RvCopyEngine::Settings Defaults;
enum TemporaryKind { Unnamed, Hidden, Linked, Placeholder };

// Unnamed turns unnamedFiles on and keeps NoReplaceRename. Hidden keeps NoReplaceRename without
// unnamed files. Linked uses LinkAndRemove, and Placeholder uses CheckedRename, both without
// unnamed files.
void useTemporaries(TemporaryKind kind)
{
    RvCopyEngine::settings().unnamedFiles = kind == Unnamed;
    RvCopyEngine::settings().namingWay = kind == Linked        ? RvFolderHandle::LinkAndRemove
                                         : kind == Placeholder ? RvFolderHandle::CheckedRename
                                                               : RvFolderHandle::NoReplaceRename;
}

bool isHidden(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Runs the engine itself over the files, named as they are (the options'
// defaults), and gives what it reported for each.
QList<RvCopyEngine::Result> copyWithEngine(const QStringList& sources, const QString& destination,
                                           bool reduce = false,
                                           const std::function<void(int index)>& onDone = {})
{
    // Each record takes the source's file name, folder and size, as a selection of that file
    // would.
    QVector<RvFileRecord> records;
    for (const QString& source : sources) {
        const QFileInfo info(source);
        records << RvFileRecord(info.fileName(), info.path(), FileEntry, info.size());
    }
    RvCopyEngine engine(RvNameParts(RvNameOptions()), QDir(destination), reduce, 50);
    QList<RvCopyEngine::Result> results;
    // The callback runs once per reported file. The tests read its index as a count of files
    // reported so far, 1 after the first, and so look at sources[index - 1].
    engine.copyAll(records, [&](const RvFileRecord&, int index, const RvCopyEngine::Result& result) {
        results << result;
        if (onDone)
            onDone(index);
    });
    return results;
}

QStringList outputsOf(const QList<RvCopyEngine::Result>& results)
{
    QStringList outputs;
    for (const RvCopyEngine::Result& result : results)
        outputs << QFileInfo(result.outputPath).fileName() + (result.outcome == RvCopyEngine::Saved ? "" : " failed");
    return outputs;
}

// A temporary root with an empty destination folder "album", for the engine itself.
struct EngineFolders
{
    EngineFolders() { QDir().mkpath(destination); }
    // `count` noise PNGs in "in", named by `pattern` (%1 the number), each `step` pixels wider.
    QStringList pictures(const QString& pattern, int count, int width, int step) const
    {
        QStringList sources;
        for (int i = 0; i < count; ++i) {
            // Example: pattern "f%1.png", count 3, width 40 and step 10 give in/f0.png, in/f1.png
            // and in/f2.png, 40, 50 and 60 pixels wide, all 20 high, with noise seeded by i.
            sources << root.filePath(QStringLiteral("in/") + pattern.arg(i));
            rvWriteNoisePicture(sources.last(), width + step * i, 20, quint32(i));
        }
        return sources;
    }

    QTemporaryDir root;
    // Declared after root, so it is built from root's path once root exists.
    const QString destination = root.filePath("album");
};

// What a run over a mixed selection left: the rows (times aside, the
// fixture's folder written as "<root>") and the destination's files.
struct MixedRun
{
    QList<QStringList> rows;
    RvManifest files;
};
// The title expected on the one message box that ends a run in the view.
const QString MessageTitle = QStringLiteral("Quorvix: Copy Selected Files Message");

} // namespace

class TestCopyEngine : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from Defaults, since tests change the engine's shared settings;
    // cleanupTestCase leaves them so for whatever runs after.
    void init() { RvCopyEngine::settings() = Defaults; }
    void cleanupTestCase() { RvCopyEngine::settings() = Defaults; }
    void namesThatCollideInOneRun();
    void secondRunContinuesNumbersAndRestartsIndex();
    void unreadableSourcesAreCounted_data();
    void unreadableSourcesAreCounted();
    void chosenLinkToAFolderIsTheDestination();
    void unusableDestinationChangesNothing_data();
    void unusableDestinationChangesNothing();
    void existingProbeFilesAreLeftAlone();
    void fullDiskLeavesNoPartialFile_data();
    void fullDiskLeavesNoPartialFile();
    void reducedQuality_data();
    void reducedQuality();
    void unstorableNameFailsInsideDestination_data();
    void unstorableNameFailsInsideDestination();
    void sourceIconByThumbnailState_data();
    void sourceIconByThumbnailState();
    void copyNeverReplacesAFile();
    void pendingCopiesAreNeverSeen_data();
    void pendingCopiesAreNeverSeen();
    void nameTakenWhilePending_data();
    void nameTakenWhilePending();
    void destinationSwappedDuringTheRun_data();
    void destinationSwappedDuringTheRun();
    void fewOpenFilesAllowed();
    void sameResultsWithOneWorkerAndMany_data();
    void sameResultsWithOneWorkerAndMany();
    void placeholderTakenByAnotherThread_data();
    void placeholderTakenByAnotherThread();
    void namesTakenByAnotherThreadThroughoutTheRun();
    void leftoversOfEarlierRunsAreRemoved();

private:
    void copyMixedSelection(bool reduce, MixedRun& run);
};

void TestCopyEngine::namesThatCollideInOneRun()
{
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    for (const char* folder : {"a", "b", "c"}) {
        rvWriteFile(fixture.path(QString(folder) + "/photo.jpg"), folder);
        fixture.select(fixture.path(QString(folder) + "/photo.jpg"));
    }
    // Clicking the box drops the parent folder from names (elsewhere a.jpg in "in" becomes
    // in-a.jpg), so all three sources want photo.jpg.
    fixture.view.copyingOptionsView->parentFolderBox->click();
    fixture.chooseDestination(destination);
    // A cached listing of the destination; the run must drop it once files land there.
    fixture.context.addCacheEntry(RvFolderRecord(destination, {}));
    QVERIFY(fixture.context.cacheEntry(destination));

    fixture.copy();

    // In selection order, the first keeps photo.jpg, the second takes same-name-photo.jpg, and the
    // third same-name-photo2-.jpg, each holding its own source's bytes.
    const QStringList outputs{destination + "/photo.jpg", destination + "/same-name-photo.jpg",
                              destination + "/same-name-photo2-.jpg"};
    QCOMPARE(fixture.column(OutputColumn), outputs);
    QCOMPARE(contents(outputs[0]), QByteArray("a"));
    QCOMPARE(contents(outputs[1]), QByteArray("b"));
    QCOMPARE(contents(outputs[2]), QByteArray("c"));
    QCOMPARE(fixture.column(NumberColumn), QStringList({"1", "2", "3"}));
    QCOMPARE(fixture.column(SourceColumn),
             QStringList({fixture.path("a/photo.jpg"), fixture.path("b/photo.jpg"), fixture.path("c/photo.jpg")}));
    QCOMPARE(fixture.column(StatusColumn), QStringList({Saved, Saved, Saved}));
    QCOMPARE(fixture.column(CodeColumn), QStringList({"ok", "ok", "ok"}));
    QVERIFY(QTime::fromString(fixture.column(TimeColumn).first(), Qt::TextDate).isValid());
    QCOMPARE(fixture.entries(destination).size(), 3);

    // Exactly one box, the success one, with only an OK button and a window icon.
    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].title, MessageTitle);
    QCOMPARE(fixture.answers.boxes[0].text, QStringLiteral("The file copying has been successfully completed. "));
    QCOMPARE(fixture.answers.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(fixture.answers.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(fixture.answers.boxes[0].hasWindowIcon);
    QVERIFY(!fixture.context.cacheEntry(destination));
    QCOMPARE(fixture.view.historyView->displayModel->rowCount(), 3);
    // Neither the cached listing nor an override cursor may outlive the run.
    QVERIFY(!QApplication::overrideCursor());
}

void TestCopyEngine::chosenLinkToAFolderIsTheDestination()
{
    // Users reach their photo folders through links (~/Pictures on another
    // disk): the link they chose names the destination, the run then stays
    // inside the folder it named.
    RvCopyFixture fixture;
    const QString album = fixture.path("album");
    QVERIFY(QDir().mkpath(album));
    // "pictures" is a link to album and is chosen as the destination.
    QVERIFY(QFile::link(album, fixture.path("pictures")));
    rvWriteFile(fixture.path("in/a.jpg"), "a");
    fixture.select(fixture.path("in/a.jpg"));
    fixture.chooseDestination(fixture.path("pictures"));

    fixture.copy();

    // The history shows paths through the link's name, while the bytes land in album itself.
    QCOMPARE(fixture.column(OutputColumn), QStringList({fixture.path("pictures") + "/in-a.jpg"}));
    QCOMPARE(fixture.column(CodeColumn), QStringList({"ok"}));
    QCOMPARE(contents(album + "/in-a.jpg"), QByteArray("a"));
    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].icon, QMessageBox::Information);
}

void TestCopyEngine::secondRunContinuesNumbersAndRestartsIndex()
{
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    rvWriteFile(fixture.path("trip/a.png"), "first");
    rvWriteFile(fixture.path("trip/b.png"), "second");
    // A placeholder and an unselected entry among them: neither is a file to copy.
    fixture.context.clearSelection();
    fixture.select(fixture.path("trip/a.png"));
    fixture.select(fixture.path("trip/b.png"));
    // Index 0 is the placeholder that clearSelection leaves, 1 is a.png and 2 is b.png.
    // Unselecting 2 and selecting b.png again leaves a removed entry between the two live ones.
    fixture.context.unselectAt(2);
    fixture.select(fixture.path("trip/b.png"));
    // The file index box puts the run's index before each name, as the 1- and 2- prefixes below
    // show.
    fixture.view.copyingOptionsView->fileIndexBox->click();
    fixture.chooseDestination(destination);

    fixture.copy();
    // The first output is changed by hand to show that later runs never replace it.
    rvWriteFile(destination + "/1-trip-a.png", "changed by hand");
    fixture.copy();
    // History numbers keep counting across runs, 1 to 6, while the index starts at 1 each run. The
    // second run finds 1-trip-a.png taken and takes same-name-1-trip-a.png; the third finds that
    // taken too and takes same-name-1-trip-a2-.png.
    fixture.copy();

    QCOMPARE(fixture.column(NumberColumn), QStringList({"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(fixture.column(OutputColumn),
             QStringList({destination + "/1-trip-a.png", destination + "/2-trip-b.png",
                          destination + "/same-name-1-trip-a.png", destination + "/same-name-2-trip-b.png",
                          destination + "/same-name-1-trip-a2-.png", destination + "/same-name-2-trip-b2-.png"}));
    QCOMPARE(contents(destination + "/1-trip-a.png"), QByteArray("changed by hand"));
    QCOMPARE(contents(destination + "/same-name-2-trip-b2-.png"), QByteArray("second"));
    QCOMPARE(fixture.entries(destination).size(), 6);
}

void TestCopyEngine::unreadableSourcesAreCounted_data()
{
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");

    // Each row names the sources to spoil and the box expected. The text counts errors, with its
    // own wording for exactly one, and any error turns the icon into a warning.
    QTest::newRow("none") << QStringList() << "The file copying has been successfully completed. "
                          << int(QMessageBox::Information);
    QTest::newRow("one deleted") << QStringList{"deleted"}
                                 << "There was 1 error during file copying. See copying history for details. "
                                 << int(QMessageBox::Warning);
    QTest::newRow("deleted and locked")
        << QStringList{"deleted", "locked"}
        << "There were 2 errors during file copying. See copying history for details. "
        << int(QMessageBox::Warning);
}

void TestCopyEngine::unreadableSourcesAreCounted()
{
    QFETCH(QStringList, unreadable);
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    const QStringList names{"deleted", "fine", "locked"};
    for (const QString& name : names) {
        rvWriteFile(fixture.path("in/" + name + ".txt"), name.toLatin1());
        fixture.select(fixture.path("in/" + name + ".txt"));
    }
    if (unreadable.contains("deleted"))
        QVERIFY(QFile::remove(fixture.path("in/deleted.txt")));
    // With no permissions at all, locked.txt exists but cannot be opened.
    if (unreadable.contains("locked"))
        QVERIFY(QFile::setPermissions(fixture.path("in/locked.txt"), QFileDevice::Permissions()));
    fixture.chooseDestination(destination);

    {
        RvWithoutOverride asUser;
        QVERIFY(asUser.active());
        fixture.copy();
    }

    QStringList statuses, codes, outputs;
    for (const QString& name : names) {
        const bool bad = unreadable.contains(name);
        statuses << (bad ? NotReadable : Saved);
        codes << (bad ? "error" : "ok");
        // A failed file still shows its planned output name, and no file may exist under it.
        outputs << destination + "/in-" + name + ".txt";
        QCOMPARE(QFile::exists(outputs.last()), !bad);
    }
    QCOMPARE(fixture.column(StatusColumn), statuses);
    QCOMPARE(fixture.column(CodeColumn), codes);
    QCOMPARE(fixture.column(OutputColumn), outputs);
    QCOMPARE(fixture.answers.boxes.size(), 1);
    QTEST(fixture.answers.boxes[0].text, "message");
    QTEST(int(fixture.answers.boxes[0].icon), "icon");
}

void TestCopyEngine::unusableDestinationChangesNothing_data()
{
    QTest::addColumn<QString>("fault");
    // Ways the destination can be unusable when the copy starts: never chosen, removed after
    // choosing, a plain file, a read-only mount, or a folder without write permission.
    QTest::newRow("none chosen") << "none";
    QTest::newRow("removed") << "removed";
    QTest::newRow("a file") << "file";
    QTest::newRow("read-only mount") << "read-only";
    QTest::newRow("no write permission") << "permission";
}

void TestCopyEngine::unusableDestinationChangesNothing()
{
    QFETCH(QString, fault);
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    rvWriteFile(fixture.path("in/a.jpg"), "a");
    fixture.select(fixture.path("in/a.jpg"));
    // For "none" chooseDestination is never called; for "file" a plain file is chosen instead of a
    // folder.
    if (fault == "file") {
        rvWriteFile(fixture.path("plain"), "x");
        fixture.chooseDestination(fixture.path("plain"));
    } else if (fault != "none") {
        fixture.chooseDestination(destination);
    }
    if (fault == "removed")
        QVERIFY(QDir(destination).removeRecursively());
    QScopedPointer<RvReadOnlyMount> readOnly;
    if (fault == "read-only") {
        readOnly.reset(new RvReadOnlyMount(destination));
        QVERIFY(readOnly->mounted());
    }
    if (fault == "permission")
        QVERIFY(QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A cached listing of the destination; it must survive, since nothing is written.
    fixture.context.addCacheEntry(RvFolderRecord(destination, {}));

    {
        RvWithoutOverride asUser;
        QVERIFY(asUser.active());
        fixture.copy();
    }

    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].title, MessageTitle);
    QCOMPARE(fixture.answers.boxes[0].text,
             QStringLiteral("The destination folder is unwritable or no longer exists."));
    QCOMPARE(fixture.answers.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(fixture.answers.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Nothing starts: no history rows, and the copy button keeps its idle text and stays enabled.
    QCOMPARE(fixture.view.historyModel->rowCount(), 0);
    QCOMPARE(fixture.view.historyRowCount, 0);
    QCOMPARE(fixture.view.copyButton->text(), QStringLiteral(" Copy Files"));
    QVERIFY(fixture.view.copyButton->isEnabled());
    QVERIFY(fixture.context.cacheEntry(destination));
    QVERIFY(!QApplication::overrideCursor());
    // Where the destination is still a folder, it must be left empty; the removed and plain-file
    // rows skip this check.
    if (QFileInfo(destination).isDir())
        QVERIFY(fixture.entries(destination).isEmpty());
}

void TestCopyEngine::existingProbeFilesAreLeftAlone()
{
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    // The user's own files under the probe's names, one of them read-only with its modification
    // time kept for comparison, must come out unchanged.
    rvWriteFile(destination + "/file.test", "the user's own notes");
    rvWriteFile(destination + "/file1.test", "more");
    // A link to nothing holds its name as well; the probe must pass it by.
    QVERIFY(QFile::link(QStringLiteral("../nowhere"), destination + "/file2.test"));
    QVERIFY(QFile::setPermissions(destination + "/file.test", QFileDevice::ReadOwner));
    const QDateTime modified = QFileInfo(destination + "/file.test").lastModified();
    rvWriteFile(fixture.path("in/a.jpg"), "a");
    fixture.select(fixture.path("in/a.jpg"));
    fixture.chooseDestination(destination);

    fixture.copy();

    QCOMPARE(fixture.column(CodeColumn), QStringList{"ok"});
    QCOMPARE(contents(destination + "/file.test"), QByteArray("the user's own notes"));
    QCOMPARE(contents(destination + "/file1.test"), QByteArray("more"));
    QCOMPARE(QFileInfo(destination + "/file.test").lastModified(), modified);
    // The dangling link must still point at "nowhere", and nothing may have been made through it.
    QCOMPARE(QFile::symLinkTarget(destination + "/file2.test"), fixture.path("nowhere"));
    QVERIFY(!QFileInfo::exists(fixture.path("nowhere")));
    QCOMPARE(fixture.entries(destination),
             QStringList({"file.test", "file1.test", "file2.test", "in-a.jpg"}));
}

void TestCopyEngine::fullDiskLeavesNoPartialFile_data()
{
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("temporaries");
    // Each row gives whether to re-encode, the big file's expected status, and how pending copies
    // are held.
    QTest::newRow("plain copy") << false << CopyFailed << int(Unnamed);
    // The TIFF writer itself says it succeeded on a full disk.
    QTest::newRow("re-encoded TIFF") << true << SaveFailed << int(Unnamed);
    QTest::newRow("plain copy, hidden temporary") << false << CopyFailed << int(Hidden);
    QTest::newRow("re-encoded TIFF, hidden temporary") << true << SaveFailed << int(Hidden);
    QTest::newRow("plain copy, placeholder") << false << CopyFailed << int(Placeholder);
}

void TestCopyEngine::fullDiskLeavesNoPartialFile()
{
    QFETCH(bool, reduce);
    QFETCH(int, temporaries);
    useTemporaries(TemporaryKind(temporaries));
    RvCopyFixture fixture;
    const QString destination = fixture.path("disk");
    // A 1 MiB file system at the destination. The big source, over 2 MiB, can never fit, yet the
    // small one still must after the big one's partial copy is gone.
    RvSmallDisk disk(destination, 1 << 20);
    QVERIFY(disk.mounted());
    if (reduce)
        rvWritePicture(fixture.path("in/big.tif"), 1000, 1000);
    else
        rvWriteFile(fixture.path("in/big.tif"), randomBytes(3 << 20));
    QVERIFY(QFileInfo(fixture.path("in/big.tif")).size() > (2 << 20));
    rvWriteFile(fixture.path("in/small.txt"), "fits");
    fixture.select(fixture.path("in/big.tif"));
    fixture.select(fixture.path("in/small.txt"));
    if (reduce)
        fixture.view.copyingOptionsView->reduceQualityBox->click();
    fixture.chooseDestination(destination);

    fixture.copy();

    QFETCH(QString, status);
    QCOMPARE(fixture.column(StatusColumn), QStringList({status, Saved}));
    QCOMPARE(fixture.column(CodeColumn), QStringList({"error", "ok"}));
    QCOMPARE(fixture.column(OutputColumn).first(), destination + "/in-big.tif");
    // Only the small file remains: no partial big file, under its own name or a hidden one.
    QCOMPARE(fixture.entries(destination), QStringList{"in-small.txt"});
    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].text,
             QStringLiteral("There was 1 error during file copying. See copying history for details. "));
}

void TestCopyEngine::reducedQuality_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("format");

    // JPEG, PNG and TIFF re-encode. The GIF can be read but not written, so it fails. A text file
    // is no picture and is copied as it is.
    QTest::newRow("jpeg") << "p.jpg" << Saved << QByteArray("jpeg");
    QTest::newRow("png") << "p.png" << Saved << QByteArray("png");
    QTest::newRow("tiff") << "p.tiff" << Saved << QByteArray("tiff");
    QTest::newRow("gif: readable only") << "p.gif" << SaveFailed << QByteArray();
    QTest::newRow("text") << "notes.txt" << Saved << QByteArray();
}

void TestCopyEngine::reducedQuality()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    const QString source = fixture.path("in/" + name);
    if (name.endsWith(".txt")) {
        rvWriteFile(source, "just text");
    } else if (name.endsWith(".gif")) {
        // No GIF writer: a tiny GIF, written out by hand.
        rvWriteFile(source, QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c"
                                                "00000000010001000002024401003b"));
        // The GIF must decode, or its row would show nothing about readable-only formats.
        QVERIFY(!QImage(source).isNull());
    } else {
        rvWritePicture(source, 64, 48, nullptr, 100);
    }
    // Readers ignore bytes after the picture; a re-encoded copy has none.
    QFile appended(source);
    QVERIFY(appended.open(QIODevice::Append));
    appended.write(Trailer);
    appended.close();
    fixture.select(source);
    fixture.view.copyingOptionsView->reduceQualityBox->click();
    // A low quality, so the re-encoded JPEG must come out smaller than its source.
    fixture.view.copyingOptionsView->qualitySlider->setValue(10);
    fixture.chooseDestination(destination);

    fixture.copy();

    QTEST(fixture.column(StatusColumn).first(), "status");
    const QString output = destination + "/in-" + name;
    QCOMPARE(fixture.column(OutputColumn).first(), output);
    if (name.endsWith(".gif")) {
        // The failed GIF leaves no file, hidden or not.
        QVERIFY(!QFile::exists(output));
        QVERIFY(fixture.entries(destination).isEmpty());
        return;
    }
    // Text has no format: it is copied byte for byte, trailer included.
    if (format.isEmpty()) {
        QCOMPARE(contents(output), contents(source));
        return;
    }
    QImageReader reader(output);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(64, 48));
    // Re-encoded copies keep their format and size but lose the trailer.
    QVERIFY(!contents(output).endsWith(Trailer));
    if (format == "jpeg")
        QVERIFY(QFileInfo(output).size() < QFileInfo(source).size());
}

void TestCopyEngine::unstorableNameFailsInsideDestination_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("reduce");
    // A note with a slash would put the copy into album/a, which exists; "../x" would put it
    // beside album; 300 characters exceed a file name. All must fail, writing nowhere.
    QTest::newRow("a/b") << "a/b" << false;
    QTest::newRow("../x") << "../x" << false;
    QTest::newRow("../x, reduced quality") << "../x" << true;
    QTest::newRow("longer than a name can be") << QString(300, QLatin1Char('n')) << false;
}

void TestCopyEngine::unstorableNameFailsInsideDestination()
{
    QFETCH(QString, note);
    QFETCH(bool, reduce);
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination + "/a"));
    rvWriteFile(fixture.path("in/p.jpg"), "p");
    fixture.select(fixture.path("in/p.jpg"));
    RvCopyingOptionsView* page = fixture.view.copyingOptionsView;
    // The note goes before the name, and the parent folder is left out, giving <note>-p.jpg.
    page->noteBox->click();
    page->noteEdit->setText(note);
    page->parentFolderBox->click();
    if (reduce)
        page->reduceQualityBox->click();
    fixture.chooseDestination(destination);
    // The root is listed beforehand to show that nothing was written beside album.
    const QStringList rootBefore = fixture.entries(fixture.path(""));

    fixture.copy();

    QCOMPARE(fixture.column(StatusColumn), QStringList{reduce ? SaveFailed : CopyFailed});
    QCOMPARE(fixture.column(CodeColumn), QStringList{"error"});
    QCOMPARE(fixture.column(OutputColumn), QStringList{destination + "/" + note + "-p.jpg"});
    QCOMPARE(fixture.entries(fixture.path("")), rootBefore);
    QCOMPARE(fixture.entries(destination), QStringList{"a"});
    QVERIFY(fixture.entries(destination + "/a").isEmpty());
}

void TestCopyEngine::sourceIconByThumbnailState_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("ready") << int(ThumbnailReady);
    QTest::newRow("unavailable") << int(ThumbnailUnavailable);
    QTest::newRow("needed") << int(ThumbnailNeeded);
    QTest::newRow("never tried") << int(ThumbnailUnset);
}

void TestCopyEngine::sourceIconByThumbnailState()
{
    QFETCH(int, state);
    RvCopyFixture fixture;
    QVERIFY(QDir().mkpath(fixture.path("album")));
    rvWriteFile(fixture.path("in/a.jpg"), "a");
    RvFileRecord& record = fixture.select(fixture.path("in/a.jpg"));
    QPixmap thumbnail(8, 8);
    thumbnail.fill(Qt::green);
    record.thumbnail = QIcon(thumbnail);
    // The record holds a green thumbnail in every row; only the state decides whether it is shown.
    record.thumbnailState = state;
    fixture.chooseDestination(fixture.path("album"));

    fixture.copy();

    const QIcon shown = fixture.view.historyModel->item(0, SourceColumn)->icon();
    // Ready shows the record's own thumbnail, unavailable shows the no-thumbnail icon, and needed
    // or never tried shows the plain file icon. Icons compare by cache key, so the very icon must
    // be shown, not a look-alike.
    const QIcon expected = state == ThumbnailReady        ? record.thumbnail
                           : state == ThumbnailUnavailable ? *fixture.context.noThumbnailIcon
                                                           : *fixture.context.fileIcon;
    QCOMPARE(shown.cacheKey(), expected.cacheKey());
}

void TestCopyEngine::copyNeverReplacesAFile()
{
    // The collision names avoid existing files; this is what holds when a
    // file appears under the chosen name in the meantime.
    QTemporaryDir folder;
    rvWriteFile(folder.filePath("source.jpg"), "new");
    rvWriteFile(folder.filePath("target.jpg"), "precious");
    QFile source(folder.filePath("source.jpg"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // copyFile and savePicture must both refuse a target that exists, leaving its bytes alone and
    // adding no file.
    QVERIFY(!RvCopyEngine::copyFile(source, folder.filePath("target.jpg")));
    QVERIFY(!RvCopyEngine::savePicture(QImage(4, 4, QImage::Format_RGB32), folder.filePath("target.jpg"), 50));
    QCOMPARE(contents(folder.filePath("target.jpg")), QByteArray("precious"));
    QCOMPARE(RvCopyFixture::entries(folder.path()), QStringList({"source.jpg", "target.jpg"}));
}

void TestCopyEngine::pendingCopiesAreNeverSeen_data()
{
    QTest::addColumn<int>("temporaries");
    QTest::addColumn<bool>("reduce");
    QTest::newRow("unnamed") << int(Unnamed) << false;
    QTest::newRow("unnamed, re-encoded") << int(Unnamed) << true;
    QTest::newRow("hidden") << int(Hidden) << false;
    QTest::newRow("hidden, re-encoded") << int(Hidden) << true;
    QTest::newRow("hidden, linked") << int(Linked) << false;
    QTest::newRow("hidden, placeholders") << int(Placeholder) << false;
    QTest::newRow("hidden, placeholders, re-encoded") << int(Placeholder) << true;
}

void TestCopyEngine::pendingCopiesAreNeverSeen()
{
    // Each file is reported once it is named, with all its bytes; until then
    // the copies of its group wait without a name, or under hidden names
    // only where the file system has no unnamed files.
    QFETCH(int, temporaries);
    QFETCH(bool, reduce);
    useTemporaries(TemporaryKind(temporaries));
    // Groups of four, so a group's later copies are still pending while its first ones are
    // reported.
    RvCopyEngine::settings().groupFiles = 4;
    const EngineFolders folders;
    const QString& destination = folders.destination;
    const QStringList sources = folders.pictures("f%1.png", 10, 40, 10);

    QList<QStringList> seen;
    // After each report, file index-1 must be whole under its own name: the same size when
    // re-encoded, the same bytes otherwise. The listing at that moment is kept for the checks
    // below.
    const QList<RvCopyEngine::Result> results = copyWithEngine(sources, destination, reduce, [&](int index) {
        const QString output = destination + QStringLiteral("/f%1.png").arg(index - 1);
        if (reduce)
            QCOMPARE(QImage(output).size(), QImage(sources[index - 1]).size());
        else
            QCOMPARE(contents(output), contents(sources[index - 1]));
        seen << RvCopyFixture::entries(destination);
    });

    QCOMPARE(results.size(), 10);
    int hiddenSeen = 0;
    for (int i = 0; i < 10; ++i) {
        QStringList named;
        for (int k = 0; k <= i; ++k)
            named << QStringLiteral("f%1.png").arg(k);
        QStringList visible = seen[i];
        // At report i exactly f0 to fi are visible. Every hidden entry must look like
        // .quorvix-<word characters>.part.
        hiddenSeen += int(visible.removeIf(isHidden));
        QCOMPARE(visible, named);
        for (const QString& name : seen[i])
            QVERIFY2(!isHidden(name) || QRegularExpression("^\\.quorvix-\\w+\\.part$").match(name).hasMatch(),
                     qPrintable(name));
    }
    // The hidden copies of a group's later files wait while its first ones are reported.
    if (temporaries != Unnamed)
        QVERIFY(hiddenSeen > 0);
    else
        QCOMPARE(hiddenSeen, 0);
    QCOMPARE(RvCopyFixture::entries(destination).size(), 10);
}

void TestCopyEngine::nameTakenWhilePending_data()
{
    QTest::addColumn<int>("temporaries");
    QTest::addColumn<QString>("taker");
    // Each way of holding pending copies is tried against a file, a folder and a link to nothing
    // taking the name.
    for (const TemporaryKind kind : {Unnamed, Hidden, Linked, Placeholder}) {
        const char* prefix = kind == Unnamed ? "unnamed" : kind == Hidden ? "hidden" : kind == Linked ? "linked" : "placeholders";
        QTest::addRow("%s, by a file", prefix) << int(kind) << "file";
        QTest::addRow("%s, by a folder", prefix) << int(kind) << "folder";
        QTest::addRow("%s, by a link to nothing", prefix) << int(kind) << "link";
    }
}

void TestCopyEngine::nameTakenWhilePending()
{
    // b.txt is written and on disk with a.txt and c.txt before any of them is
    // named; when another program takes its name, and the first collision
    // name too, in the meantime, it goes on to the next collision name.
    QFETCH(int, temporaries);
    QFETCH(QString, taker);
    useTemporaries(TemporaryKind(temporaries));
    const EngineFolders folders;
    const QTemporaryDir& root = folders.root;
    const QString& destination = folders.destination;
    const QStringList sources{root.filePath("in/a.txt"), root.filePath("in/b.txt"), root.filePath("in/c.txt")};
    for (const QString& source : sources)
        rvWriteFile(source, QFileInfo(source).fileName().toLatin1());
    // Puts the taker at destination/name: a file holding "taken", a folder, or a link to the
    // absent "nowhere".
    const auto take = [&](const QString& name) {
        const QString path = destination + "/" + name;
        if (taker == "file")
            rvWriteFile(path, "taken");
        else if (taker == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(root.filePath("nowhere"), path));
    };

    // Once a.txt is reported (index 1), b.txt and same-name-b.txt are taken, so b.txt ends up in
    // same-name-b2-.txt.
    const QList<RvCopyEngine::Result> results = copyWithEngine(sources, destination, false, [&](int index) {
        if (index == 1) {
            take("b.txt");
            take("same-name-b.txt");
        }
    });

    QCOMPARE(outputsOf(results), QStringList({"a.txt", "same-name-b2-.txt", "c.txt"}));
    QCOMPARE(contents(destination + "/same-name-b2-.txt"), QByteArray("b.txt"));
    QCOMPARE(contents(destination + "/c.txt"), QByteArray("c.txt"));
    if (taker == "file")
        QCOMPARE(contents(destination + "/b.txt"), QByteArray("taken"));
    if (taker == "folder")
        QVERIFY(RvCopyFixture::entries(destination + "/b.txt").isEmpty());
    if (taker == "link")
        QVERIFY(!QFileInfo::exists(root.filePath("nowhere")));
    QCOMPARE(RvCopyFixture::entries(destination),
             QStringList({"a.txt", "b.txt", "c.txt", "same-name-b.txt", "same-name-b2-.txt"}));
}

void TestCopyEngine::destinationSwappedDuringTheRun_data()
{
    QTest::addColumn<int>("temporaries");
    QTest::addColumn<bool>("reduce");
    QTest::newRow("plain copies") << int(Unnamed) << false;
    QTest::newRow("re-encoded") << int(Unnamed) << true;
    QTest::newRow("plain copies, hidden temporaries") << int(Hidden) << false;
    QTest::newRow("plain copies, placeholders") << int(Placeholder) << false;
}

void TestCopyEngine::destinationSwappedDuringTheRun()
{
    // After the first file the destination is moved away and a link to
    // another folder put in its place: the rest still go into the folder
    // that was chosen, wherever it is now, and nothing into the other one.
    QFETCH(int, temporaries);
    QFETCH(bool, reduce);
    useTemporaries(TemporaryKind(temporaries));
    // One file per group, so each copy is named before the next begins and the swap falls between
    // the first file and the second.
    RvCopyEngine::settings().groupFiles = 1;
    const EngineFolders folders;
    const QTemporaryDir& root = folders.root;
    const QString& destination = folders.destination;
    QVERIFY(QDir().mkpath(root.filePath("elsewhere")));
    const QStringList sources = folders.pictures("p%1.png", 4, 30, 0);

    const QList<RvCopyEngine::Result> results = copyWithEngine(sources, destination, reduce, [&](int index) {
        if (index == 1) {
            // album is renamed to moved, and a link named album to elsewhere takes its place.
            QVERIFY(QDir().rename(destination, root.filePath("moved")));
            QVERIFY(QFile::link(root.filePath("elsewhere"), destination));
        }
    });

    QStringList outputs;
    for (const RvCopyEngine::Result& result : results) {
        QCOMPARE(result.outcome, RvCopyEngine::Saved);
        outputs << result.outputPath;
    }
    // Reported paths keep the chosen name, while all four files are in moved and none in
    // elsewhere.
    QCOMPARE(outputs, QStringList({destination + "/p0.png", destination + "/p1.png", destination + "/p2.png",
                                   destination + "/p3.png"}));
    QCOMPARE(RvCopyFixture::entries(root.filePath("moved")), QStringList({"p0.png", "p1.png", "p2.png", "p3.png"}));
    QVERIFY(RvCopyFixture::entries(root.filePath("elsewhere")).isEmpty());
}

void TestCopyEngine::copyMixedSelection(bool reduce, MixedRun& run)
{
    // Pictures of very different sizes, so that the workers finish out of
    // order; pictures that cannot be written, files that are no pictures,
    // a source gone, names that collide in the run and with the user's own
    // files, and a source that only this run creates before its turn.
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    // photo03.jpg is taken by a user file and photo04.jpg by a dangling link, so those two copies
    // take same-name- names.
    rvWriteFile(destination + "/photo03.jpg", "the user's own");
    QVERIFY(QFile::link("../nowhere", destination + "/photo04.jpg"));
    // Sides alternate large and small, each picture three quarters as high as wide: 900 gives 900
    // × 675, 40 gives 40 × 30.
    const int sides[] = {900, 40, 700, 60, 500, 30, 800, 50};
    for (int i = 0; i < 8; ++i) {
        const QString name = fixture.path(QStringLiteral("in/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        rvWriteNoisePicture(name, sides[i], sides[i] * 3 / 4, quint32(i));
        fixture.select(name);
    }
    rvWriteNoisePicture(fixture.path("other/photo00.jpg"), 200, 150, 99);
    rvWriteNoisePicture(fixture.path("in/p.png"), 120, 90, 7);
    rvWriteNoisePicture(fixture.path("in/t.tiff"), 90, 60, 8);
    rvWriteFile(fixture.path("in/g.gif"), rvTinyGif());
    rvWriteFile(fixture.path("in/notes.txt"), "just text");
    rvWriteFile(fixture.path("in/empty.jpg"), "");
    rvWriteFile(fixture.path("in/broken.jpg"), QByteArray("\xff\xd8\xff\xe0", 4) + randomBytes(3000));
    rvWriteFile(fixture.path("in/gone.jpg"), "gone");
    // other/photo00.jpg collides with in/photo00.jpg once parent folders are left out.
    // album/photo01.jpg only exists after this run copies photo01.jpg, before its own turn.
    for (const char* name : {"other/photo00.jpg", "in/p.png", "in/t.tiff", "in/g.gif", "in/notes.txt",
                             "album/photo01.jpg", "in/empty.jpg", "in/broken.jpg", "in/gone.jpg"})
        fixture.select(fixture.path(name));
    // gone.jpg is selected and then removed, so it cannot be read at its turn.
    QVERIFY(QFile::remove(fixture.path("in/gone.jpg")));
    fixture.view.copyingOptionsView->parentFolderBox->click();
    if (reduce) {
        fixture.view.copyingOptionsView->reduceQualityBox->click();
        fixture.view.copyingOptionsView->qualitySlider->setValue(60);
    }
    fixture.chooseDestination(destination);

    fixture.copy();

    // Columns 0 to 5 without the time, with the fixture's folder written as <root>, so runs in
    // different temporary folders compare equal.
    for (int row = 0; row < fixture.view.historyModel->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            if (column != TimeColumn)
                cells << fixture.view.historyModel->item(row, column)->text().replace(fixture.path(""), "<root>");
        run.rows << cells;
    }
    run.files = rvTakeManifest(destination);
}

void TestCopyEngine::fewOpenFilesAllowed()
{
    // A group's copies stay open until they are named; a low limit on open
    // files makes the groups smaller, never the copies fail.
    const EngineFolders folders;
    QStringList sources;
    for (int i = 0; i < 120; ++i) {
        sources << folders.root.filePath(QStringLiteral("in/%1.txt").arg(i));
        rvWriteFile(sources.last(), QByteArray::number(i));
    }
    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    // The limit is set to the files open now, counted in /proc/self/fd, plus 40.
    low.rlim_cur = QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size() + 40;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Only the run itself is under the low limit; it is raised back before any check can return
    // from the test.
    const QList<RvCopyEngine::Result> results = copyWithEngine(sources, folders.destination);
    ::setrlimit(RLIMIT_NOFILE, &before);

    QCOMPARE(results.size(), 120);
    for (const RvCopyEngine::Result& result : results)
        QCOMPARE(result.outcome, RvCopyEngine::Saved);
    QCOMPARE(RvCopyFixture::entries(folders.destination).size(), 120);
}

void TestCopyEngine::sameResultsWithOneWorkerAndMany_data()
{
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("groupFiles");
    QTest::addColumn<qint64>("memoryBudget");
    QTest::addColumn<int>("temporaries");
    // Each row changes the worker count, group size, memory budget and temporaries, to compare
    // with a run of one worker and one file per group. A budget of 1 byte leaves room for one
    // picture at a time, as the row's name says.
    QTest::newRow("re-encoded, eight workers") << true << 8 << Defaults.groupFiles << qint64(0) << int(Unnamed);
    QTest::newRow("re-encoded, eight workers, room for one picture at a time")
        << true << 8 << Defaults.groupFiles << qint64(1) << int(Unnamed);
    QTest::newRow("re-encoded, three workers, groups of three") << true << 3 << 3 << qint64(0) << int(Unnamed);
    QTest::newRow("re-encoded, eight workers, hidden temporaries")
        << true << 8 << Defaults.groupFiles << qint64(0) << int(Hidden);
    QTest::newRow("plain copies, groups of three") << false << 8 << 3 << qint64(0) << int(Unnamed);
    QTest::newRow("plain copies, hidden temporaries")
        << false << 8 << Defaults.groupFiles << qint64(0) << int(Hidden);
    QTest::newRow("plain copies, placeholders") << false << 8 << 3 << qint64(0) << int(Placeholder);
    QTest::newRow("re-encoded, placeholders") << true << 8 << Defaults.groupFiles << qint64(0) << int(Placeholder);
}

void TestCopyEngine::sameResultsWithOneWorkerAndMany()
{
    QFETCH(bool, reduce);
    // The reference run: one worker, one file per group.
    RvCopyEngine::settings().workers = 1;
    RvCopyEngine::settings().groupFiles = 1;
    MixedRun alone, together;
    copyMixedSelection(reduce, alone);
    RvCopyEngine::Settings& settings = RvCopyEngine::settings();
    QFETCH(int, workers);
    QFETCH(int, groupFiles);
    QFETCH(qint64, memoryBudget);
    QFETCH(int, temporaries);
    settings.workers = workers;
    settings.groupFiles = groupFiles;
    settings.memoryBudget = memoryBudget;
    useTemporaries(TemporaryKind(temporaries));
    copyMixedSelection(reduce, together);
    // A failed check inside copyMixedSelection returns only from it, so the test stops here.
    if (QTest::currentTestFailed())
        return;

    // History rows, file names and the files' manifests must all equal those of the single-worker
    // run.
    QCOMPARE(together.rows, alone.rows);
    QCOMPARE(together.files.keys(), alone.files.keys());
    QVERIFY(together.files == alone.files);

    // What one file at a time gives, by the rules.
    const QString saved = Saved, failed = reduce ? SaveFailed : CopyFailed;
    // The expected outputs in selection order. in/photo03 and in/photo04 collide with the user's
    // files, other/photo00 with in/photo00, and album/photo01 with photo01.
    const QStringList outputs{"photo00.jpg", "photo01.jpg", "photo02.jpg", "same-name-photo03.jpg",
                              "same-name-photo04.jpg", "photo05.jpg", "photo06.jpg", "photo07.jpg",
                              "same-name-photo00.jpg", "p.png", "t.tiff", "g.gif", "notes.txt",
                              "same-name-photo01.jpg", "empty.jpg", "broken.jpg", "gone.jpg"};
    QCOMPARE(alone.rows.size(), outputs.size());
    for (int row = 0; row < outputs.size(); ++row) {
        const QStringList& cells = alone.rows[row];
        QCOMPARE(cells[0], QString::number(row + 1));
        QCOMPARE(cells[3], "<root>/album/" + outputs[row]);
        // gone.jpg is unreadable and g.gif fails only when re-encoding; every other file is saved,
        // empty.jpg and broken.jpg included.
        const QString status = outputs[row] == "gone.jpg"                  ? NotReadable
                               : reduce && outputs[row] == "g.gif"          ? failed
                                                                             : saved;
        QCOMPARE(cells[2], status);
    }
    // The copy of this run's own photo01.jpg must have bytes, so its source was whole when its
    // turn came.
    QCOMPARE(alone.files.value("same-name-photo01.jpg").size > 0, true);
    // photo03.jpg keeps the user's bytes, checked by SHA-256.
    QCOMPARE(alone.files.value("photo03.jpg").checksum,
             QCryptographicHash::hash("the user's own", QCryptographicHash::Sha256).toHex());
}

namespace {

// What the other thread does to the placeholder of "b.png", once.
QString placeholderAction;
// The folder holding the placeholder; both this and the action are set by the test before the run.
QString placeholderFolder;

// Called for each name taken with a placeholder. It acts only on b.png and only once, since the
// action is cleared before anything is done.
void actOnPlaceholder(const RvFolderHandle&, const QString& name)
{
    if (name != "b.png" || placeholderAction.isEmpty())
        return;
    const QString action = placeholderAction;
    placeholderAction.clear();
    const QByteArray path = QFile::encodeName(placeholderFolder + "/" + name);
    bool done = false;
    // The change is made from another thread and joined before returning, so it is complete before
    // the engine goes on.
    std::thread other([&] {
        // Writes ../theirs beside the destination, with O_EXCL so it is new, and renames it onto
        // the placeholder, replacing it in one step.
        if (action == "renamed over") {
            const QByteArray own = QFile::encodeName(placeholderFolder + "/../theirs");
            const int file = ::open(own.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            done = file >= 0 && ::write(file, "theirs", 6) == 6 && ::close(file) == 0
                   && ::rename(own.constData(), path.constData()) == 0;
        } else if (::unlink(path.constData()) == 0) {
            if (action == "removed and made anew") {
                const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                done = file >= 0 && ::write(file, "theirs", 6) == 6 && ::close(file) == 0;
            } else if (action == "replaced by a folder") {
                done = ::mkdir(path.constData(), 0755) == 0;
            } else {
                done = ::symlink("../nowhere", path.constData()) == 0;
            }
        }
    });
    other.join();
    QVERIFY2(done, qPrintable(action));
}

} // namespace

void TestCopyEngine::placeholderTakenByAnotherThread_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("reduce");
    // Each way another thread can take b.png's placeholder, once with plain copies, and "renamed
    // over" once more with re-encoding.
    for (const char* action : {"renamed over", "removed and made anew", "replaced by a folder", "replaced by a link"})
        QTest::newRow(action) << QString(action) << false;
    QTest::newRow("renamed over, re-encoded") << QString("renamed over") << true;
}

void TestCopyEngine::placeholderTakenByAnotherThread()
{
    // Where neither the no-replace rename nor links exist, a copy's name is
    // held by an empty placeholder until the copy replaces it. Another thread
    // that puts its own file (or folder, or link) there in the meantime keeps
    // it: the copy goes on to the next collision name.
    QFETCH(QString, action);
    QFETCH(bool, reduce);
    useTemporaries(Placeholder);
    const EngineFolders folders;
    const QString& destination = folders.destination;
    QStringList named;
    // Each picture is written as <name>0.png and listed as <name>.png, with widths 30, 35 and 40,
    // so b.png is 35 × 20.
    for (const char* name : {"a", "b", "c"})
        named << folders.pictures(QString(name) + "%1.png", 1, 30 + 5 * int(named.size()), 0)
                     .first()
                     .replace("0.png", ".png");
    for (int i = 0; i < 3; ++i)
        QVERIFY(QFile::rename(named[i].chopped(4) + "0.png", named[i]));
    placeholderAction = action;
    placeholderFolder = destination;
    // The hook is global, so it is cleared right after the run.
    RvFolderHandle::placeholderTaken = actOnPlaceholder;
    const QList<RvCopyEngine::Result> results = copyWithEngine(named, destination, reduce);
    RvFolderHandle::placeholderTaken = nullptr;

    // An action left over would mean b.png's placeholder was never taken.
    QVERIFY(placeholderAction.isEmpty());
    QCOMPARE(outputsOf(results), QStringList({"a.png", "same-name-b.png", "c.png"}));
    QCOMPARE(RvCopyFixture::entries(destination), QStringList({"a.png", "b.png", "c.png", "same-name-b.png"}));
    const QFileInfo theirs(destination + "/b.png");
    if (action.endsWith("folder"))
        QVERIFY(theirs.isDir() && !theirs.isSymLink());
    else if (action.endsWith("link"))
        QVERIFY(theirs.isSymLink() && !QFileInfo::exists(folders.root.filePath("nowhere")));
    else
        QCOMPARE(contents(theirs.filePath()), QByteArray("theirs"));
    // What a copy without any interference gives.
    QCOMPARE(QImage(destination + "/same-name-b.png").size(), QSize(35, 20));
    if (!reduce)
        QCOMPARE(contents(destination + "/same-name-b.png"), contents(named[1]));
}

void TestCopyEngine::namesTakenByAnotherThreadThroughoutTheRun()
{
    // Another thread keeps taking the names the run composes, racing it all
    // along: whichever takes a name first keeps it; no file of the other
    // thread is ever replaced, and every copy lands whole under some name.
    useTemporaries(Placeholder);
    RvCopyEngine::settings().groupFiles = 4;
    const EngineFolders folders;
    const QString& destination = folders.destination;
    QStringList sources;
    for (int i = 0; i < 60; ++i) {
        sources << folders.root.filePath(QStringLiteral("in/f%1.txt").arg(i));
        rvWriteFile(sources.last(), "ours " + QByteArray::number(i));
    }
    std::atomic<bool> running{true};
    QSet<QString> taken;
    // The other thread loops over f0 to f59 and, for each, over the first three collision names.
    // It creates the first name it can with O_EXCL and records in `taken` the names it wrote
    // fully.
    std::thread other([&] {
        const RvNameParts parts{RvNameOptions()};
        while (running) {
            for (int i = 0; i < 60 && running; ++i) {
                const RvNewName name{QStringLiteral("f%1").arg(i), QStringLiteral(".txt")};
                for (int attempt = 0; attempt < 3; ++attempt) {
                    // The same collisionName the engine composes from, with the default delimiter,
                    // for attempts 0, 1 and 2.
                    const QString fileName = RvCopyEngine::collisionName(name, parts.delimiter(), attempt);
                    const QByteArray path = QFile::encodeName(destination + "/" + fileName);
                    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                    if (file >= 0) {
                        if (::write(file, "theirs", 6) == 6)
                            taken << fileName;
                        ::close(file);
                        break;
                    }
                }
            }
        }
    });
    // The racing thread is stopped only after the engine's run has ended.
    const QList<RvCopyEngine::Result> results = copyWithEngine(sources, destination);
    running = false;
    other.join();

    QCOMPARE(results.size(), 60);
    QSet<QString> ours;
    for (int i = 0; i < 60; ++i) {
        QCOMPARE(results[i].outcome, RvCopyEngine::Saved);
        QCOMPARE(contents(results[i].outputPath), contents(sources[i]));
        ours << QFileInfo(results[i].outputPath).fileName();
    }
    // No name is both ours and theirs, every file of theirs still holds "theirs", and the folder
    // holds nothing else.
    for (const QString& name : taken) {
        QVERIFY2(!ours.contains(name), qPrintable(name));
        QCOMPARE(contents(destination + "/" + name), QByteArray("theirs"));
    }
    QCOMPARE(RvCopyFixture::entries(destination).size(), ours.size() + taken.size());
}

namespace {

// The start time of a running process, as its hidden files name it.
QByteArray startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // Fields are read after the last ')', since the command name may hold spaces or brackets.
    // Index 19 counted from the state field is the 22nd field, the start time.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

// How hidden copies name a machine or a boot without showing its id.
QByteArray hiddenId(const QByteArray& id)
{
    // A keyed SHA-256 of the trimmed id, keeping its first 16 bytes as 32 hex digits.
    return QMessageAuthenticationCode::hash(id.trimmed(), "quorvix hidden copies", QCryptographicHash::Sha256)
        .left(16)
        .toHex();
}

// `taking`: the name whose placeholder the hidden file was about to replace.
QString hiddenName(const QByteArray& host, const QByteArray& boot, qint64 pid, const QByteArray& start,
                   const QByteArray& taking = QByteArray())
{
    QString hash;
    // With a taken name, a 64-bit hash of its bytes (xor in each byte, then multiply) is appended
    // as "_" and 16 hex digits padded with zeros.
    if (!taking.isEmpty()) {
        quint64 fnv = 14695981039346656037ull;
        for (const char byte : taking)
            fnv = (fnv ^ quint8(byte)) * 1099511628211ull;
        hash = "_" + QString::number(fnv, 16).rightJustified(16, '0');
    }
    return QStringLiteral(".quorvix-%1_%2_%3_%4_k3x9%5.part")
        .arg(QString::fromLatin1(host), QString::fromLatin1(boot), QString::number(pid), QString::fromLatin1(start),
             hash);
}

} // namespace

void TestCopyEngine::leftoversOfEarlierRunsAreRemoved()
{
    // Hidden copies that a killed run left behind, on this host in this boot
    // or an earlier one, go when the next run starts; those of a run that is
    // still going, of another host, and anything else hidden stay.
    if (QSysInfo::machineUniqueId().isEmpty() || QSysInfo::bootUniqueId().isEmpty())
        QSKIP("this machine names neither itself nor its boot");
    const QByteArray host = hiddenId(QSysInfo::machineUniqueId());
    const QByteArray boot = hiddenId(QSysInfo::bootUniqueId());
    // The ids themselves never show.
    QVERIFY(!host.contains(QSysInfo::machineUniqueId().left(8)));
    // Ids of the same length as hiddenId's output.
    const QByteArray otherBoot = "0123456789abcdef0123456789abcdef";
    const QByteArray otherHost = "fedcba9876543210fedcba9876543210";
    QProcess running, ended;
    // `running` stays alive through the run; `ended` is killed, so its pid and start belong to a
    // finished process.
    running.start("sleep", {"60"});
    ended.start("sleep", {"60"});
    QVERIFY(running.waitForStarted() && ended.waitForStarted());
    const qint64 runningPid = running.processId(), endedPid = ended.processId();
    const QByteArray runningStart = startTimeOf(runningPid), endedStart = startTimeOf(endedPid);
    QVERIFY(!runningStart.isEmpty() && !endedStart.isEmpty());
    ended.kill();
    QVERIFY(ended.waitForFinished());
    const qint64 self = QCoreApplication::applicationPid();
    const QByteArray selfStart = startTimeOf(self);

    const EngineFolders folders;
    const QString& destination = folders.destination;
    // Removed: this host in another boot; this boot with an ended process; a running pid with a
    // start that is not its own; this very process's pid with a wrong start.
    const QStringList removed{hiddenName(host, otherBoot, runningPid, runningStart),
                              hiddenName(host, boot, endedPid, endedStart),
                              // The number of a running process, but not its start: an earlier one.
                              hiddenName(host, boot, runningPid, QByteArray::number(runningStart.toLongLong() + 7)),
                              hiddenName(host, boot, self, QByteArray::number(selfStart.toLongLong() + 1))};
    // Kept: a running process, this process itself, another host in any boot, and names that do
    // not fit the pattern: without ids, with no marker, or with no marker before the suffix.
    QStringList kept{hiddenName(host, boot, runningPid, runningStart), hiddenName(host, boot, self, selfStart),
                           hiddenName(otherHost, otherBoot, endedPid, endedStart),
                           hiddenName(otherHost, boot + "ff", endedPid, endedStart), ".quorvix-k3x9.part",
                           ".quorvix-notes", ".quorvix-" + QString::fromLatin1(host) + "_" + QString::fromLatin1(boot)
                               + "_" + QString::number(endedPid) + "_" + QString::fromLatin1(endedStart) + ".part"};
    for (const QString& name : removed + kept)
        rvWriteFile(destination + "/" + name, "left");
    // A folder named like a leftover, with "dir" in place of the marker, must stay.
    const QString folderNamedAsOne = hiddenName(host, otherBoot, endedPid, endedStart).replace("k3x9", "dir");
    QVERIFY(QDir().mkdir(destination + "/" + folderNamedAsOne));
    // A run killed between taking a name with its empty placeholder and
    // naming its copy: the placeholder goes too. Not an empty file of another
    // name, nor a file with bytes under the name taken, nor what a running
    // process is taking.
    rvWriteFile(destination + "/" + hiddenName(host, boot, endedPid, endedStart, "taken.jpg"), "left");
    rvWriteFile(destination + "/taken.jpg", "");
    rvWriteFile(destination + "/" + hiddenName(host, otherBoot, endedPid, endedStart, "full.jpg"), "left");
    rvWriteFile(destination + "/full.jpg", "the user's own");
    rvWriteFile(destination + "/" + hiddenName(host, boot, runningPid, runningStart, "pending.jpg"), "left");
    rvWriteFile(destination + "/pending.jpg", "");
    rvWriteFile(destination + "/empty.jpg", "");
    kept << "full.jpg" << hiddenName(host, boot, runningPid, runningStart, "pending.jpg") << "pending.jpg"
         << "empty.jpg";
    rvWriteFile(folders.root.filePath("in/a.txt"), "a");

    const QList<RvCopyEngine::Result> results = copyWithEngine({folders.root.filePath("in/a.txt")}, destination);

    QCOMPARE(outputsOf(results), QStringList{"a.txt"});
    QStringList expected = kept;
    expected << folderNamedAsOne << "a.txt";
    expected.sort();
    QCOMPARE(RvCopyFixture::entries(destination), expected);
    // `running` is killed only now, so it was alive while the run cleaned up.
    running.kill();
    running.waitForFinished();
}

QTEST_MAIN(TestCopyEngine)
#include "tst_copyengine.moc"
