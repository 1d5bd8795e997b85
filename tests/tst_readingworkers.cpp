// Pictures are read in reader processes: a reader that crashes, spins or
// allocates without end on one file costs that file alone (no thumbnail, or
// a copy as it is), within the limits, and the window, the pass and the run
// go on; a reader can open no file, make no socket, start no process; and
// no reader outlives the program, even one killed.
#include "browse/imageview.h"
#include "browse/thumbnailpass.h"
#include "core/filerecord.h"
#include "naming/copyengine.h"
#include "pictures/picturereaders.h"
#include "pictures/sealingfilter.h"
#include "support/childcost.h"
#include "support/hostilefiles.h"
#include "support/photofixtures.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using RvPictureBytes::encoded;

QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255 / width) ^ int(random.bounded(32)), y * 255 / height, int(random.bounded(256))));
    return image;
}

// A real JPEG with the test reader's fault mode in a comment segment.
QByteArray faulty(const QByteArray& mode, int seed = 99)
{
    const QByteArray text = "quorvix-fault:" + mode + ";";
    const QByteArray jpeg = encoded(noise(320, 240, quint32(seed)), "JPEG");
    QByteArray segment("\xff\xfe", 2);
    segment.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xff)).append(text);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The pictures of a folder, of several formats, with a faulty one among
// them when `mode` is given; their names in list order.
QStringList writeFolder(const QString& folder, const QByteArray& mode, int count = 8)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const char* format = i % 4 == 1 ? "PNG" : i % 4 == 3 ? "BMP" : "JPEG";
        const QString name = QStringLiteral("p%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(QString::fromLatin1(format).toLower());
        rvWriteFile(folder + QLatin1Char('/') + name, encoded(noise(200 + 30 * i, 150 + 10 * i, quint32(i)), format));
        names << name;
    }
    rvWriteFile(folder + QStringLiteral("/p90.gif"), rvTinyGif());
    names << QStringLiteral("p90.gif");
    if (!mode.isEmpty()) {
        rvWriteFile(folder + QStringLiteral("/p03-faulty.jpg"), faulty(mode));
        names.insert(4, QStringLiteral("p03-faulty.jpg"));
    }
    return names;
}

// A list with its thumbnail label and bar, shown as in the program.
bool runPass(QVector<RvFileRecord>& records)
{
    QWidget list;
    auto layout = new QVBoxLayout(&list);
    auto label = new QLabel(QStringLiteral("Creating of thumbnails..."));
    auto bar = new QProgressBar;
    layout->addWidget(label);
    layout->addWidget(bar);
    list.show();
    return RvThumbnailPass::run(records, &list, label, bar);
}

QImage pixelsOf(const RvFileRecord& record)
{
    return record.thumbnail.pixmap(QSize(280, 210)).toImage();
}

QString faultyReader()
{
    return qEnvironmentVariable("QUORVIX_READER_FAULTS");
}

// The test build's reader for the life of the object.
class FaultyReaders
{
public:
    FaultyReaders() { RvPictureReaders::setProgram(faultyReader()); }
    ~FaultyReaders() { RvPictureReaders::setProgram(QString()); }
};

// Whether the event loop runs: a queued call is made once control returns to it.
bool eventLoopRuns()
{
    bool ran = false;
    QObject target;
    QMetaObject::invokeMethod(&target, [&ran] { ran = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    return ran;
}

QList<RvCopyEngine::Result> copyAll(const QString& folder, const QStringList& names, const QString& destination)
{
    QDir().mkpath(destination);
    QVector<RvFileRecord> records;
    for (const QString& name : names)
        records << RvFileRecord(name, folder, FileEntry, QFileInfo(folder + QLatin1Char('/') + name).size());
    RvCopyEngine engine(RvNameParts(RvNameOptions()), QDir(destination), true, 60);
    QList<RvCopyEngine::Result> results;
    engine.copyAll(records, [&](const RvFileRecord&, int, const RvCopyEngine::Result& result) { results << result; });
    return results;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype at = line.lastIndexOf(')') + 2;
    const char state = at < line.size() ? line.at(at) : 'X';
    return state != 'Z' && state != 'X';
}

// What a file of the hostile sets gives: a thumbnail, and a copy written
// anew (not the file as it is).
struct Outcome
{
    bool thumbnail = false;
    bool reencoded = false;
};

// The big honest pictures the readers read whole or at thumbnail size; the
// one-bit ones, whose turn is slow by nature, are measured on their own.
const char* const bigOnes[] = {"grey16-8192.png",  "rgba16-4096x6144.tif", "palette-8192.tif",
                               "packbits-8192.tif", "rle-8192.bmp",         "rgba8-16384.tif"};

// The files of a set, written into `folder` when given, with what each
// gives: "hostile", every hostile file of the earlier rounds (only the text
// PNGs are pictures), or "big", the big pictures.
QHash<QString, Outcome> hostileFiles(const QString& set, const QString& folder = QString())
{
    QHash<QString, Outcome> files;
    auto add = [&](const RvHostileFile& file, Outcome outcome) {
        if (!folder.isEmpty())
            rvWriteFile(folder + QLatin1Char('/') + QLatin1String(file.name), file.make());
        files.insert(QLatin1String(file.name), outcome);
    };
    if (set == QLatin1String("big")) {
        for (const RvHostileFile& file : RvHostileFiles::bigPictures) {
            if (std::find_if(std::begin(bigOnes), std::end(bigOnes),
                             [&](const char* name) { return std::strcmp(name, file.name) == 0; }) == std::end(bigOnes))
                continue;
            // The 1 GB one would hold more than a read may: no thumbnail, and
            // it is copied as it is.
            const bool fits = std::strcmp(file.name, "rgba8-16384.tif") != 0;
            add(file, {fits, fits});
        }
        return files;
    }
    for (const auto* list : {&RvHostileFiles::forgedJpegs, &RvHostileFiles::otherFormats, &RvHostileFiles::lyingHeaders,
                             &RvHostileFiles::costlyStrips, &RvHostileFiles::textPngs}) {
        const bool picture = list == &RvHostileFiles::textPngs;
        for (const RvHostileFile& file : *list)
            add(file, {picture, picture});
    }
    return files;
}

// The child's hostile tasks: the pass or the copy over a set of files,
// checked, then the readers' own accounts written and the readers ended, so
// that the parent's account of the child holds theirs too. Exits 0 when every
// file came out as it should.
int hostileChild(const QString& task, const QString& folder, const QString& accountsFile)
{
    const QHash<QString, Outcome> outcomes = hostileFiles(task.section(QLatin1Char('-'), 0, 0));
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    bool expected = names.size() == outcomes.size();
    if (task.endsWith(QLatin1String("-pass"))) {
        QVector<RvFileRecord> records = rvFileRecords(folder, names);
        runPass(records);
        for (const RvFileRecord& record : records) {
            const bool right = record.thumbnailState
                               == (outcomes[record.name].thumbnail ? ThumbnailReady : ThumbnailUnavailable);
            if (!right)
                qWarning("%s: thumbnail state %d", qPrintable(record.name), record.thumbnailState);
            expected = expected && right;
        }
    } else {
        const QList<RvCopyEngine::Result> results = copyAll(folder, names, folder + QStringLiteral("-copies"));
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray source = contentOf(folder + QLatin1Char('/') + names[i]);
            const bool right = results.value(i).outcome == RvCopyEngine::Saved
                               && (contentOf(results[i].outputPath) == source) != outcomes[names[i]].reencoded;
            if (!right)
                qWarning("%s: not copied as it should be", qPrintable(names[i]));
            expected = expected && right;
        }
    }
    const RvPictureReaders::Accounts accounts = RvPictureReaders::accounts();
    RvPictureReaders::endReaders();
    QFile out(accountsFile);
    if (!out.open(QIODevice::WriteOnly))
        return 5;
    out.write(QByteArray::number(accounts.peakBytes) + ' ' + QByteArray::number(accounts.lost));
    return expected ? 0 : 4;
}

// The child's tasks: a pass or a copy over a folder that keeps its readers
// busy, writing their process ids to a file as they start.
int readingChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString task = QString::fromLocal8Bit(argv[2]);
    const QString folder = QFile::decodeName(argv[3]);
    const QString idFile = QFile::decodeName(argv[4]);
    if (task.startsWith(QLatin1String("hostile-")) || task.startsWith(QLatin1String("big-")))
        return hostileChild(task, folder, idFile);
    RvPictureReaders::setProgram(faultyReader());
    std::atomic<bool> over(false);
    std::thread reporter([&] {
        while (!over) {
            QStringList ids;
            for (qint64 id : RvPictureReaders::readerIds())
                ids << QString::number(id);
            if (!ids.isEmpty()) {
                QSaveFile file(idFile);
                if (file.open(QIODevice::WriteOnly)) {
                    file.write(ids.join(QLatin1Char(' ')).toLatin1());
                    file.commit();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    if (task == QLatin1String("pass")) {
        QVector<RvFileRecord> records = rvFileRecords(folder, names);
        runPass(records);
    } else {
        copyAll(folder, names, folder + QStringLiteral("-copies"));
    }
    over = true;
    reporter.join();
    return 0;
}

} // namespace

class TestReadingWorkers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void faultyFileGivesNoThumbnailTheOthersTheirOwn_data();
    void faultyFileGivesNoThumbnailTheOthersTheirOwn();
    void faultyFileInABatchFailsAlone_data();
    void faultyFileInABatchFailsAlone();
    void readerCountHoldsForEveryCaller();
    void preparedReadersStartWithoutARead();
    void faultyFileInThePreview_data();
    void faultyFileInThePreview();
    void faultyPictureIsCopiedAsItIs_data();
    void faultyPictureIsCopiedAsItIs();
    void readersCanReachNothingButTheirFiles_data();
    void readersCanReachNothingButTheirFiles();
    void forkedReadersFilterIsTheirOwn();
    void killedProgramLeavesNoReader_data();
    void killedProgramLeavesNoReader();
    void hostileFilesStayWithinTheLimits_data();
    void hostileFilesStayWithinTheLimits();
    void namedPipeIsNoPicture();
};

void TestReadingWorkers::initTestCase()
{
    // A reader that waits without end is ended after a second here.
    RvPictureReaders::setStallTime(1);
    QVERIFY2(QFileInfo(faultyReader()).isExecutable(), "QUORVIX_READER_FAULTS names the test build's reader");
    QVERIFY(QFileInfo(RvPictureReaders::program()).isExecutable());
}

void TestReadingWorkers::faultyFileGivesNoThumbnailTheOthersTheirOwn_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("crash") << QByteArray("crash");
    QTest::newRow("spin") << QByteArray("spin");
    QTest::newRow("allocate without end") << QByteArray("allocate");
    QTest::newRow("hang without using the processor") << QByteArray("hang");
}

// Under the sanitizer no memory limit holds: a reader allocating without end
// would take the machine's memory until its processor allowance ran out.
static bool skipsWithoutMemoryLimit(const QByteArray& mode)
{
    return mode == "allocate" && rvSanitized();
}

void TestReadingWorkers::faultyFileGivesNoThumbnailTheOthersTheirOwn()
{
    QFETCH(QByteArray, mode);
    if (skipsWithoutMemoryLimit(mode))
        QSKIP("no memory limit under the sanitizer");
    QTemporaryDir dir;
    const QStringList names = writeFolder(dir.path(), mode);
    const int bad = names.indexOf(QStringLiteral("p03-faulty.jpg"));
    // What every file gives without the fault: the faulty one is a picture too.
    QVector<RvFileRecord> expected = rvFileRecords(dir.path(), names);
    QVERIFY(runPass(expected));
    for (const RvFileRecord& record : expected)
        QCOMPARE(record.thumbnailState, int(ThumbnailReady));

    FaultyReaders readers;
    const RvPictureReaders::Accounts before = RvPictureReaders::accounts();
    QVector<RvFileRecord> records = rvFileRecords(dir.path(), names);
    QVERIFY(runPass(records));
    QVERIFY(eventLoopRuns());
    for (int i = 0; i < records.size(); ++i) {
        if (i == bad) {
            QCOMPARE(records[i].thumbnailState, int(ThumbnailUnavailable));
            QVERIFY(records[i].thumbnail.isNull());
        } else {
            QCOMPARE(records[i].thumbnailState, int(ThumbnailReady));
            QCOMPARE(pixelsOf(records[i]), pixelsOf(expected[i]));
        }
    }
    const RvPictureReaders::Accounts after = RvPictureReaders::accounts();
    QCOMPARE(after.lost, before.lost + 1);
    if (!rvSanitized()) {
        // The reader that allocated without end was held to its data limit:
        // a thumbnail's budget above its footprint.
        QVERIFY2(after.peakBytes < qint64(700) << 20, qPrintable(QString::number(after.peakBytes >> 20)));
    }

    // The next pass is as ever.
    QStringList good = names;
    good.removeAt(bad);
    QVector<RvFileRecord> next = rvFileRecords(dir.path(), good);
    QVERIFY(runPass(next));
    for (const RvFileRecord& record : next)
        QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    QCOMPARE(RvPictureReaders::accounts().lost, after.lost);
}

void TestReadingWorkers::faultyFileInABatchFailsAlone_data()
{
    faultyFileGivesNoThumbnailTheOthersTheirOwn_data();
}

// Files handed to one reader together: the one it dies on fails, those
// answered before it and those behind it get their own thumbnails.
void TestReadingWorkers::faultyFileInABatchFailsAlone()
{
    QFETCH(QByteArray, mode);
    if (skipsWithoutMemoryLimit(mode))
        QSKIP("no memory limit under the sanitizer");
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : writeFolder(dir.path(), mode, 11))
        paths << dir.filePath(name);
    const int bad = paths.indexOf(dir.filePath(QStringLiteral("p03-faulty.jpg")));
    // Only the thread that asks: nothing else splits the list between readers.
    // Each file is answered once.
    QVector<int> calls(paths.size(), 0);
    auto readAll = [&] {
        QVector<RvCompactImage> read(paths.size());
        RvPictureReaders::thumbnails(paths, QSize(280, 210), [&](int index, const RvCompactImage& image) {
            read[index] = image;
            ++calls[index];
        });
        return read;
    };
    const QVector<RvCompactImage> expected = readAll();
    for (const RvCompactImage& image : expected)
        QCOMPARE(image.size(), QSize(280, 210));

    FaultyReaders readers;
    const int lost = RvPictureReaders::accounts().lost;
    const QVector<RvCompactImage> read = readAll();
    QCOMPARE(calls, QVector<int>(paths.size(), 2));
    for (int i = 0; i < paths.size(); ++i) {
        if (i == bad)
            QVERIFY(read[i].isNull());
        else
            QCOMPARE(read[i].unpack(), expected[i].unpack());
    }
    QCOMPARE(RvPictureReaders::accounts().lost, lost + 1);
}

// One reader at most reads, however many threads ask: the thumbnail
// benchmark's one worker is one core.
void TestReadingWorkers::readerCountHoldsForEveryCaller()
{
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : writeFolder(dir.path(), QByteArray(), 12))
        paths << dir.filePath(name);
    RvPictureReaders::endReaders();
    RvPictureReaders::setReaderCount(1);
    std::atomic<int> pictures(0);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (const QString& path : paths)
                pictures += RvPictureReaders::thumbnail(path, QSize(280, 210)).isNull() ? 0 : 1;
        });
    for (std::thread& caller : callers)
        caller.join();
    const int readers = int(RvPictureReaders::readerIds().size());
    RvPictureReaders::setReaderCount(0);
    QCOMPARE(pictures.load(), 4 * int(paths.size()));
    // The first reader, which forks the others, and the one that read.
    QCOMPARE(readers, 2);
}

void TestReadingWorkers::preparedReadersStartWithoutARead()
{
    RvPictureReaders::endReaders();
    QVERIFY(RvPictureReaders::readerIds().isEmpty());
    const RvPictureReaders::Accounts before = RvPictureReaders::accounts();
    const int started = before.started;
    RvPictureReaders::prepare();
    // The first reader loads, and forks no reader before one is needed.
    QTRY_COMPARE_WITH_TIMEOUT(int(RvPictureReaders::readerIds().size()), 1, 20000);
    const qint64 first = RvPictureReaders::readerIds().constFirst();
    QTest::qWait(200);
    QCOMPARE(RvPictureReaders::readerIds(), QList<qint64>{first});
    QCOMPARE(RvPictureReaders::accounts().started, started);
    // A pass forks its readers from it.
    QTemporaryDir dir;
    QVector<RvFileRecord> records = rvFileRecords(dir.path(), writeFolder(dir.path(), QByteArray(), 12));
    QVERIFY(runPass(records));
    QVERIFY(RvPictureReaders::accounts().started > started);
    QVERIFY(RvPictureReaders::readerIds().contains(first));
    QCOMPARE(RvPictureReaders::accounts().lost, before.lost);
}

void TestReadingWorkers::faultyFileInThePreview_data()
{
    faultyFileGivesNoThumbnailTheOthersTheirOwn_data();
}

void TestReadingWorkers::faultyFileInThePreview()
{
    QFETCH(QByteArray, mode);
    if (skipsWithoutMemoryLimit(mode))
        QSKIP("no memory limit under the sanitizer");
    QTemporaryDir dir;
    rvWriteFile(dir.filePath(QStringLiteral("faulty.jpg")), faulty(mode));
    rvWriteFile(dir.filePath(QStringLiteral("good.jpg")), encoded(noise(400, 300, 5), "JPEG"));
    FaultyReaders readers;
    // The preview makes the thumbnail of its own copy at its first paint.
    RvImageView broken(new RvFileRecord(QStringLiteral("faulty.jpg"), dir.path(), FileEntry, 1));
    RvImageView nothing(new RvFileRecord(QStringLiteral("gone.jpg"), dir.path(), FileEntry, 1));
    QCOMPARE(broken.grab().toImage(), nothing.grab().toImage());
    QVERIFY(eventLoopRuns());
    // And the next file's preview is its picture.
    RvFileRecord good(QStringLiteral("good.jpg"), dir.path(), FileEntry, 1);
    good.createThumbnail();
    QCOMPARE(good.thumbnailState, int(ThumbnailReady));
    RvImageView shown(new RvFileRecord(good));
    QVERIFY(shown.grab().toImage() != nothing.grab().toImage());
}

void TestReadingWorkers::faultyPictureIsCopiedAsItIs_data()
{
    faultyFileGivesNoThumbnailTheOthersTheirOwn_data();
}

void TestReadingWorkers::faultyPictureIsCopiedAsItIs()
{
    QFETCH(QByteArray, mode);
    if (skipsWithoutMemoryLimit(mode))
        QSKIP("no memory limit under the sanitizer");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("photos"));
    QStringList names = writeFolder(folder, mode, 5);
    rvWriteFile(folder + QStringLiteral("/notes.txt"), "not a picture");
    names << QStringLiteral("notes.txt");
    const QList<RvCopyEngine::Result> expected = copyAll(folder, names, dir.filePath(QStringLiteral("plain")));

    FaultyReaders readers;
    const QList<RvCopyEngine::Result> results = copyAll(folder, names, dir.filePath(QStringLiteral("faulty")));
    QVERIFY(eventLoopRuns());
    QCOMPARE(results.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(results[i].outcome, expected[i].outcome);
        if (expected[i].outcome != RvCopyEngine::Saved)
            continue;
        QCOMPARE(QFileInfo(results[i].outputPath).fileName(), QFileInfo(expected[i].outputPath).fileName());
        const QByteArray copy = contentOf(results[i].outputPath);
        if (names[i] == QLatin1String("p03-faulty.jpg")) {
            QCOMPARE(copy, contentOf(folder + QLatin1Char('/') + names[i]));
            QVERIFY(copy != contentOf(expected[i].outputPath));
        } else {
            QCOMPARE(copy, contentOf(expected[i].outputPath));
        }
    }
}

void TestReadingWorkers::readersCanReachNothingButTheirFiles_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("reported");
    QTest::newRow("open a file") << QByteArray("open") << EPERM;
    QTest::newRow("make a socket") << QByteArray("socket") << EPERM;
    QTest::newRow("connect a socket") << QByteArray("connect") << EPERM;
    QTest::newRow("fork") << QByteArray("fork") << EPERM;
    QTest::newRow("spawn a program") << QByteArray("spawn") << EPERM;
    QTest::newRow("run a program") << QByteArray("exec") << EPERM;
    QTest::newRow("raise its limit") << QByteArray("limit") << EPERM;
    QTest::newRow("signal the program") << QByteArray("signal") << EPERM;
    QTest::newRow("be traced") << QByteArray("trace") << EPERM;
    // -1: allowed.
    QTest::newRow("start a thread") << QByteArray("thread") << -1;
    QTest::newRow("signal itself") << QByteArray("signal-self") << -1;
}

void TestReadingWorkers::readersCanReachNothingButTheirFiles()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, reported);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tries.jpg"));
    rvWriteFile(path, faulty(mode));
    FaultyReaders readers;
    // The reader goes on to read the file once refused.
    const RvCompactImage thumbnail = RvPictureReaders::thumbnail(path, QSize(280, 210));
    QCOMPARE(thumbnail.size(), QSize(280, 210));
    QCOMPARE(RvPictureReaders::accounts().lastRefusal, reported);
}

// The filter the first reader compiles once for the readers it forks is,
// with a reader's process id put in, the one compiled for that process.
void TestReadingWorkers::forkedReadersFilterIsTheirOwn()
{
    const RvSealingFilter children = RvSealingFilter::forChildren();
    QVERIFY(!children.isNull());
    QVERIFY(children.isComplete());
    for (const pid_t self : {pid_t(::getpid()), pid_t(2), pid_t(4194303)}) {
        const RvSealingFilter compiled = RvSealingFilter::compile(false, self);
        QVERIFY(compiled.isComplete());
        QCOMPARE(children.forProcess(self).instructions(), compiled.instructions());
    }
    QVERIFY(children.forProcess(2).instructions() != children.forProcess(3).instructions());
}

void TestReadingWorkers::killedProgramLeavesNoReader_data()
{
    QTest::addColumn<QString>("task");
    QTest::newRow("during a pass") << QStringLiteral("pass");
    QTest::newRow("during a copy") << QStringLiteral("copy");
}

void TestReadingWorkers::killedProgramLeavesNoReader()
{
    QFETCH(QString, task);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("photos"));
    for (int i = 0; i < 12; ++i)
        rvWriteFile(folder + QStringLiteral("/spin%1.jpg").arg(i), faulty("spin", i));
    const QString idFile = dir.filePath(QStringLiteral("readers"));
    const pid_t child = rvStartChild({task, folder, idFile});
    QVERIFY(child > 0);
    // Once the readers are busy with their files.
    QList<pid_t> readers;
    QElapsedTimer waited;
    waited.start();
    while (readers.size() < 2 && waited.elapsed() < 30000) {
        QTest::qWait(50);
        readers.clear();
        for (const QByteArray& id : contentOf(idFile).split(' '))
            if (id.toInt() > 0)
                readers << pid_t(id.toInt());
    }
    QVERIFY2(!readers.isEmpty(), "the child started readers");
    for (pid_t reader : readers)
        QVERIFY(isRunning(reader));
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    for (pid_t reader : readers)
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(reader), 10000);
}

void TestReadingWorkers::hostileFilesStayWithinTheLimits_data()
{
    QTest::addColumn<QString>("task");
    // Bounds on the whole run, program and readers together (its seconds,
    // and the largest peak of any of them), and on the largest reader's
    // peak by its own account: 0 for none.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("programMegabytes");
    QTest::addColumn<int>("readerMegabytes");
    // Files the checks refuse cheaply, or that are honest: no reader is ended.
    QTest::newRow("thumbnail pass") << QStringLiteral("hostile-pass") << 4.0 << 300 << 300;
    QTest::newRow("copy at reduced quality") << QStringLiteral("hostile-copy") << 4.0 << 300 << 300;
    // Big pictures take their time, each within its allowance, and their
    // memory within the reader's budget for the read.
    QTest::newRow("big pictures, thumbnail pass") << QStringLiteral("big-pass") << 0.0 << 600 << 600;
    QTest::newRow("big pictures, copy at reduced quality") << QStringLiteral("big-copy") << 0.0 << 1400 << 1400;
}

void TestReadingWorkers::hostileFilesStayWithinTheLimits()
{
    QFETCH(QString, task);
    QFETCH(double, seconds);
    QFETCH(int, programMegabytes);
    QFETCH(int, readerMegabytes);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("hostile"));
    hostileFiles(task.section(QLatin1Char('-'), 0, 0), folder);
    const QString accountsFile = dir.filePath(QStringLiteral("accounts"));
    // The program with its readers, which it ended and waited for.
    RvChildCost cost = rvRunChild({task, folder, accountsFile});
    QCOMPARE(cost.exitCode, 0);
    const QList<QByteArray> readers = contentOf(accountsFile).split(' ');
    QCOMPARE(readers.size(), 2);
    const qint64 readerPeak = readers[0].toLongLong();
    qInfo("%s: %.2f s, peak %lld MB; the largest reader %lld MB, %d ended", qPrintable(task), cost.seconds,
          cost.peakBytes >> 20, readerPeak >> 20, readers[1].toInt());
    QCOMPARE(readers[1].toInt(), 0);
    if (rvSanitized())
        return; // the sanitizer's own memory and time would be measured
    if (seconds > 0)
        QVERIFY2(rvWithinSeconds(&cost, seconds), qPrintable(QString::number(cost.seconds)));
    QVERIFY2(cost.peakBytes < qint64(programMegabytes) << 20, qPrintable(QString::number(cost.peakBytes >> 20)));
    QVERIFY2(readerPeak < qint64(readerMegabytes) << 20, qPrintable(QString::number(readerPeak >> 20)));
}

void TestReadingWorkers::namedPipeIsNoPicture()
{
    // Opening a pipe that nobody writes to would wait for ever.
    QTemporaryDir dir;
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.jpg"))).constData(), 0600) == 0);
    RvFileRecord record(QStringLiteral("pipe.jpg"), dir.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
}

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return readingChild(argc, argv);
    int exitCode = 0;
    if (rvChildTask(argc, argv, &exitCode))
        return exitCode;
    QApplication application(argc, argv);
    TestReadingWorkers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readingworkers.moc"
