/*
 * Kills a copy run partway through and checks what it left behind. The source files and a
 * reference re-encoding of the pictures are made once, in initTestCase. Each case then starts this
 * same binary again as a child with "--copy-child", which main sends straight to copyAll. The
 * parent polls the destination until enough files carry their names, waits the given milliseconds
 * and sends SIGKILL. After that, every visible file must equal its entry in the expected manifest
 * byte for byte, and a dot file may appear only in the hidden mode, named like a part copy.
 */
#include "core/filerecord.h"
#include "naming/copyengine.h"
#include "naming/nameparts.h"

#include "support/manifest.h"
#include "support/noisepicture.h"
#include "support/testsupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// A copy run in a child process, killed with SIGKILL at various points: the
// destination then holds only whole files under their names, and nothing
// hidden where the file system has unnamed files.

namespace {

// 300 random 32 KiB files for plain copies and 64 noise JPEGs for runs that re-encode them at
// quality 70.
const int PlainFiles = 300;
const int Pictures = 64;
const int Quality = 70;
// A leftover copy in progress, allowed only when the run does not use unnamed files.
const QRegularExpression HiddenCopy(QStringLiteral("^\\.quorvix-\\w+\\.part$"));

// Every file of `sources` in name order, copied under its own name; the
// engine's settings as a user's run has them, with groups of eight files.
void copyAll(const QString& sources, const QString& destination, bool unnamed, bool reduce)
{
    // settings() is shared by the whole process, so each process sets it before building the
    // engine.
    RvCopyEngine::settings().unnamedFiles = unnamed;
    RvCopyEngine::settings().groupFiles = 8;
    QVector<RvFileRecord> records;
    for (const QFileInfo& file : QDir(sources).entryInfoList(QDir::Files, QDir::Name))
        records << RvFileRecord(file.fileName(), file.path(), FileEntry, file.size());
    RvCopyEngine engine(RvNameParts(RvNameOptions()), QDir(destination), reduce, Quality);
    // The per-file callback does nothing; only the files written matter.
    engine.copyAll(records, [](const RvFileRecord&, int, const RvCopyEngine::Result&) {});
}

int namedEntries(const QString& folder)
{
    // Without QDir::Hidden this skips dot files, so part copies are not counted as named files.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestCopyKill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedRunLeavesOnlyWholeFiles_data();
    void killedRunLeavesOnlyWholeFiles();

private:
    // Holds the sources, the reference copy and every destination.
    QTemporaryDir root;
    RvManifest plainSources;
    // What an undisturbed run writes for the pictures.
    RvManifest reencoded;
};

void TestCopyKill::initTestCase()
{
    QVERIFY(root.isValid());
    // A fixed seed makes the sources the same on every run.
    QRandomGenerator generator(5);
    for (int i = 0; i < PlainFiles; ++i) {
        QByteArray bytes(32 * 1024, Qt::Uninitialized);
        // The count is in 32-bit words: 32768 / 4 = 8192 words fill the whole buffer.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        // Zero-padded names (f000 to f299) make name order the same as creation order.
        rvWriteFile(root.filePath(QStringLiteral("files/f%1.bin").arg(i, 3, 10, QLatin1Char('0'))), bytes);
    }
    for (int i = 0; i < Pictures; ++i)
        rvWriteNoisePicture(root.filePath(QStringLiteral("pictures/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                            640, 480, quint32(i));
    plainSources = rvTakeManifest(root.filePath("files"));
    QVERIFY(QDir().mkpath(root.filePath("reference")));
    // Re-encoding changes the bytes, so the pictures are checked against this in-process run and
    // not against their sources.
    copyAll(root.filePath("pictures"), root.filePath("reference"), true, true);
    reencoded = rvTakeManifest(root.filePath("reference"));
    QCOMPARE(reencoded.size(), Pictures);
}

void TestCopyKill::killedRunLeavesOnlyWholeFiles_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("reduce");
    // Killed once this many files are named, and that many milliseconds later.
    QTest::addColumn<int>("named");
    QTest::addColumn<int>("later");
    // Every kill point is tried both with unnamed files and with hidden part files.
    for (const bool unnamed : {true, false}) {
        const char* kind = unnamed ? "unnamed" : "hidden";
        QTest::addRow("%s, at the first name", kind) << unnamed << false << 1 << 0;
        QTest::addRow("%s, a third through", kind) << unnamed << false << PlainFiles / 3 << 0;
        // 150 files named, then a 2 ms wait, so the kill is meant to land while a group of eight
        // is being written.
        QTest::addRow("%s, while a group is written", kind) << unnamed << false << PlainFiles / 2 << 2;
        QTest::addRow("%s, two thirds through", kind) << unnamed << false << 2 * PlainFiles / 3 << 0;
        QTest::addRow("%s, re-encoding, at the first name", kind) << unnamed << true << 1 << 0;
        QTest::addRow("%s, re-encoding, a quarter through", kind) << unnamed << true << Pictures / 4 << 1;
    }
}

void TestCopyKill::killedRunLeavesOnlyWholeFiles()
{
    QFETCH(bool, unnamed);
    QFETCH(bool, reduce);
    QFETCH(int, named);
    QFETCH(int, later);
    const QString sources = root.filePath(reduce ? "pictures" : "files");
    std::unique_ptr<QTemporaryDir> destination;
    // A loaded machine can keep this process from looking while the whole
    // run finishes: it is run again, a few times at most.
    bool killed = false;
    // Up to four attempts; each one gets a fresh destination, and reassigning the pointer deletes
    // the previous directory.
    for (int attempt = 0; attempt < 4 && !killed; ++attempt) {
        destination = std::make_unique<QTemporaryDir>(root.filePath("out-XXXXXX"));
        QVERIFY(destination->isValid());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--copy-child", sources, destination->path(), unnamed ? "1" : "0", reduce ? "1" : "0"});
        QVERIFY(child.waitForStarted());
        // Polls every 200 µs and stops early if the child has already exited.
        while (child.state() == QProcess::Running && namedEntries(destination->path()) < named)
            QThread::usleep(200);
        QThread::msleep(later);
        child.kill();
        QVERIFY(child.waitForFinished());
        // An attempt counts only if the child crashed and not every file was named; a run that had
        // already finished would test nothing.
        killed = child.exitStatus() == QProcess::CrashExit
            && namedEntries(destination->path()) < (reduce ? reencoded : plainSources).size();
    }
    QVERIFY2(killed, "the run ended before it was killed");

    const RvManifest left = rvTakeManifest(destination->path());
    const RvManifest& expected = reduce ? reencoded : plainSources;
    int whole = 0;
    for (auto entry = left.begin(); entry != left.end(); ++entry) {
        const QString name = QFile::decodeName(entry.key());
        // Dot names are allowed only in the hidden mode, and only in the part-copy form.
        if (name.startsWith('.')) {
            QVERIFY2(!unnamed && HiddenCopy.match(name).hasMatch(), qPrintable(name));
            continue;
        }
        // Every visible name must be an expected file with exactly the expected bytes.
        QVERIFY2(expected.contains(entry.key()), qPrintable(name));
        QVERIFY2(entry.value() == expected.value(entry.key()), qPrintable(name + " is not whole"));
        ++whole;
    }
    // At least as many whole files as the poll waited for, and fewer than all of them, since the
    // run was cut short.
    QVERIFY(whole >= named);
    QVERIFY(whole < expected.size());
}

int main(int argc, char** argv)
{
    // Child mode takes exactly six arguments: program, flag, sources, destination, unnamed flag
    // and reduce flag ("1" means on).
    if (argc == 6 && qstrcmp(argv[1], "--copy-child") == 0) {
        // The child builds the same application object as the test run before copying.
        QGuiApplication application(argc, argv);
        copyAll(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), qstrcmp(argv[4], "1") == 0,
                qstrcmp(argv[5], "1") == 0);
        return 0;
    }
    QGuiApplication application(argc, argv);
    TestCopyKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_copykill.moc"
