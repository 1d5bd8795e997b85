#include "core/appcontext.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyrow.h"
#include "naming/historyview.h"

#include "support/copyfixture.h"
#include "support/faults.h"
#include "support/statustexts.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <sys/stat.h>

namespace {

using namespace RvStatusText;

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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

const QByteArray Trailer("not part of any picture");
const QString MessageTitle = QStringLiteral("Quorvix: Copy Selected Files Message");

} // namespace

class TestCopyEngine : public QObject
{
    Q_OBJECT
private slots:
    void namesThatCollideInOneRun();
    void secondRunContinuesNumbersAndRestartsIndex();
    void unreadableSourcesAreCounted_data();
    void unreadableSourcesAreCounted();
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
    fixture.view.copyingOptionsView->parentFolderBox->click();
    fixture.chooseDestination(destination);
    fixture.context.addCacheEntry(RvFolderRecord(destination, {}));
    QVERIFY(fixture.context.cacheEntry(destination));

    fixture.copy();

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

    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].title, MessageTitle);
    QCOMPARE(fixture.answers.boxes[0].text, QStringLiteral("The file copying has been successfully completed. "));
    QCOMPARE(fixture.answers.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(fixture.answers.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(fixture.answers.boxes[0].hasWindowIcon);
    QVERIFY(!fixture.context.cacheEntry(destination));
    QCOMPARE(fixture.view.historyView->displayModel->rowCount(), 3);
    QVERIFY(!QApplication::overrideCursor());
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
    fixture.context.unselectAt(2);
    fixture.select(fixture.path("trip/b.png"));
    fixture.view.copyingOptionsView->fileIndexBox->click();
    fixture.chooseDestination(destination);

    fixture.copy();
    rvWriteFile(destination + "/1-trip-a.png", "changed by hand");
    fixture.copy();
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
    QCOMPARE(fixture.view.historyModel->rowCount(), 0);
    QCOMPARE(fixture.view.historyRowCount, 0);
    QCOMPARE(fixture.view.copyButton->text(), QStringLiteral(" Copy Files"));
    QVERIFY(fixture.view.copyButton->isEnabled());
    QVERIFY(fixture.context.cacheEntry(destination));
    QVERIFY(!QApplication::overrideCursor());
    if (QFileInfo(destination).isDir())
        QVERIFY(fixture.entries(destination).isEmpty());
}

void TestCopyEngine::existingProbeFilesAreLeftAlone()
{
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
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
    QCOMPARE(QFile::symLinkTarget(destination + "/file2.test"), fixture.path("nowhere"));
    QVERIFY(!QFileInfo::exists(fixture.path("nowhere")));
    QCOMPARE(fixture.entries(destination),
             QStringList({"file.test", "file1.test", "file2.test", "in-a.jpg"}));
}

void TestCopyEngine::fullDiskLeavesNoPartialFile_data()
{
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<QString>("status");
    QTest::newRow("plain copy") << false << CopyFailed;
    // The TIFF writer itself says it succeeded on a full disk.
    QTest::newRow("re-encoded TIFF") << true << SaveFailed;
}

void TestCopyEngine::fullDiskLeavesNoPartialFile()
{
    QFETCH(bool, reduce);
    RvCopyFixture fixture;
    const QString destination = fixture.path("disk");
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
    fixture.view.copyingOptionsView->qualitySlider->setValue(10);
    fixture.chooseDestination(destination);

    fixture.copy();

    QTEST(fixture.column(StatusColumn).first(), "status");
    const QString output = destination + "/in-" + name;
    QCOMPARE(fixture.column(OutputColumn).first(), output);
    if (name.endsWith(".gif")) {
        QVERIFY(!QFile::exists(output));
        QVERIFY(fixture.entries(destination).isEmpty());
        return;
    }
    if (format.isEmpty()) {
        QCOMPARE(contents(output), contents(source));
        return;
    }
    QImageReader reader(output);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(64, 48));
    QVERIFY(!contents(output).endsWith(Trailer));
    if (format == "jpeg")
        QVERIFY(QFileInfo(output).size() < QFileInfo(source).size());
}

void TestCopyEngine::unstorableNameFailsInsideDestination_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("reduce");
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
    page->noteBox->click();
    page->noteEdit->setText(note);
    page->parentFolderBox->click();
    if (reduce)
        page->reduceQualityBox->click();
    fixture.chooseDestination(destination);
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
    record.thumbnailState = state;
    fixture.chooseDestination(fixture.path("album"));

    fixture.copy();

    const QIcon shown = fixture.view.historyModel->item(0, SourceColumn)->icon();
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
    QVERIFY(!RvCopyEngine::copyFile(source, folder.filePath("target.jpg")));
    QVERIFY(!RvCopyEngine::savePicture(QImage(4, 4, QImage::Format_RGB32), folder.filePath("target.jpg"), 50));
    QCOMPARE(contents(folder.filePath("target.jpg")), QByteArray("precious"));
    QCOMPARE(RvCopyFixture::entries(folder.path()), QStringList({"source.jpg", "target.jpg"}));
}

QTEST_MAIN(TestCopyEngine)
#include "tst_copyengine.moc"
