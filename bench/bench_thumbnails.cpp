// Thumbnail passes as users meet them, through the real "Current Folder" list:
// - 200 camera-like pictures (4000x3000 and 6000x4000 JPEGs, some EXIF-turned,
//   2400x1600 PNGs) on all cores, against `xargs -P N vipsthumbnail` on the
//   same files and against the same pass on one worker;
// - 1,000 tiny JPEGs, per file, against a bare QImageReader decode;
// - memory per kept thumbnail after 2,000 thumbnails, measured in child
//   processes (peak RSS less the same list shown without thumbnails), against
//   thumbnails kept as plain 280x210 pixmaps.
// Fixtures are noise on a plasma (detail at every scale, like photos), made
// once and kept under /tmp keyed by the generator's version.
// Arguments: [rounds] (default 5).
#include "bench/benchtable.h"
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "browse/thumbnailpool.h"
#include "core/appcontext.h"
#include "pictures/compactimage.h"
#include "pictures/pictureformats.h"
#include "pictures/picturereaders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

const char* const FixtureRoot = "/tmp/quorvix-bench-thumbnails-v2";

// Diamond-square plasma on a (2^n + 1) grid, one channel, values about 0..255.
std::vector<float> plasma(int order, std::mt19937& random)
{
    const int side = (1 << order) + 1;
    std::vector<float> grid(size_t(side) * side);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    auto at = [&](int x, int y) -> float& { return grid[size_t(y) * side + x]; };
    at(0, 0) = 128 + 100 * unit(random);
    at(side - 1, 0) = 128 + 100 * unit(random);
    at(0, side - 1) = 128 + 100 * unit(random);
    at(side - 1, side - 1) = 128 + 100 * unit(random);
    float amplitude = 110;
    for (int step = side - 1; step > 1; step /= 2, amplitude *= 0.6f) {
        const int half = step / 2;
        for (int y = half; y < side; y += step)
            for (int x = half; x < side; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half)
                            + at(x + half, y + half)) / 4 + amplitude * unit(random);
        for (int y = 0; y < side; y += half)
            for (int x = (y / half) % 2 == 0 ? half : 0; x < side; x += step) {
                float sum = 0;
                int n = 0;
                if (x >= half) { sum += at(x - half, y); ++n; }
                if (x + half < side) { sum += at(x + half, y); ++n; }
                if (y >= half) { sum += at(x, y - half); ++n; }
                if (y + half < side) { sum += at(x, y + half); ++n; }
                at(x, y) = sum / n + amplitude * unit(random);
            }
    }
    return grid;
}

// A photo-like picture: a plasma per channel, stretched, with sensor-like noise.
QImage cameraLike(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    const int order = 10;
    const int side = (1 << order) + 1;
    const std::vector<float> channels[3] = {plasma(order, random), plasma(order, random), plasma(order, random)};
    QImage image(width, height, QImage::Format_RGB32);
    std::normal_distribution<float> noise(0.f, 7.f);
    const float sx = float(side - 2) / width, sy = float(side - 2) / height;
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float fy = y * sy;
        const int y0 = int(fy);
        const float wy = fy - y0;
        for (int x = 0; x < width; ++x) {
            const float fx = x * sx;
            const int x0 = int(fx);
            const float wx = fx - x0;
            int value[3];
            for (int c = 0; c < 3; ++c) {
                const float* g = channels[c].data() + size_t(y0) * side + x0;
                const float v = (g[0] * (1 - wx) + g[1] * wx) * (1 - wy) + (g[side] * (1 - wx) + g[side + 1] * wx) * wy;
                value[c] = std::clamp(int(v + noise(random)), 0, 255);
            }
            line[x] = qRgb(value[0], value[1], value[2]);
        }
    }
    return image;
}

// The bytes of a JPEG with an EXIF orientation tag put in after its start marker.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
    tiff[17] = char(orientation);
    QByteArray segment("\xff\xe1\0\0Exif\0\0", 10);
    segment += tiff;
    const int length = segment.size() - 2;
    segment[2] = char(length >> 8);
    segment[3] = char(length & 0xff);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void runInParallel(int count, const std::function<void(int)>& work)
{
    std::vector<std::thread> threads;
    std::atomic<int> next(0);
    for (int t = 0; t < std::max(1, QThread::idealThreadCount()); ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

struct Base
{
    QString name;
    int width, height;
    const char* format;
    int orientation;
};

// The distinct pictures that the folders link to.
QVector<Base> basePictures()
{
    QVector<Base> bases;
    for (int i = 0; i < 4; ++i)
        bases.append({QStringLiteral("base-12mp-%1.jpg").arg(i), 4000, 3000, "JPEG", 1});
    for (int i = 0; i < 3; ++i)
        bases.append({QStringLiteral("base-24mp-%1.jpg").arg(i), 6000, 4000, "JPEG", 1});
    for (int i = 0; i < 3; ++i)
        bases.append({QStringLiteral("base-4mp-%1.png").arg(i), 2400, 1600, "PNG", 1});
    // For the memory figure, whose 2,000 reads would take long from 12 MP:
    // the same plasma and noise show the same detail at thumbnail size.
    for (int i = 0; i < 4; ++i)
        bases.append({QStringLiteral("base-2mp-%1.jpg").arg(i), 1600, 1200, "JPEG", 1});
    // EXIF-turned variants of the first JPEGs of each size.
    bases.append({QStringLiteral("base-12mp-0-turned6.jpg"), 0, 0, nullptr, 6});
    bases.append({QStringLiteral("base-12mp-1-turned8.jpg"), 0, 0, nullptr, 8});
    bases.append({QStringLiteral("base-24mp-0-turned6.jpg"), 0, 0, nullptr, 6});
    return bases;
}

void makeBases(const QString& folder)
{
    const QVector<Base> bases = basePictures();
    runInParallel(bases.size(), [&](int i) {
        const Base& base = bases[i];
        const QString path = folder + QLatin1Char('/') + base.name;
        if (QFile::exists(path) || !base.format)
            return;
        const QImage image = cameraLike(base.width, base.height, 1000 + i);
        writeFile(path + QStringLiteral(".part"), encoded(image, base.format, base.format[0] == 'J' ? 92 : -1));
        QFile::rename(path + QStringLiteral(".part"), path);
    });
    for (const Base& base : bases) {
        const QString path = folder + QLatin1Char('/') + base.name;
        if (base.format || QFile::exists(path))
            continue;
        const QString source = path.left(path.indexOf(QLatin1String("-turned"))) + QStringLiteral(".jpg");
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        writeFile(path, withOrientation(file.readAll(), base.orientation));
    }
}

// A folder of `count` links to the base pictures: 55% 12 MP JPEGs, 25% 24 MP
// JPEGs, 20% PNGs, about one JPEG in four EXIF-turned. With `jpegsOnly`,
// 2 MP JPEGs alone.
QString linkedFolder(const QString& name, int count, bool jpegsOnly)
{
    const QString bases = QString::fromLatin1(FixtureRoot) + QStringLiteral("/bases");
    const QString folder = QString::fromLatin1(FixtureRoot) + QLatin1Char('/') + name;
    if (QDir(folder).entryList(QDir::Files).size() == count)
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QStringList twelve = {"base-12mp-0.jpg", "base-12mp-1.jpg", "base-12mp-2.jpg", "base-12mp-3.jpg",
                                "base-12mp-0-turned6.jpg", "base-12mp-1-turned8.jpg"};
    const QStringList twentyFour = {"base-24mp-0.jpg", "base-24mp-1.jpg", "base-24mp-2.jpg",
                                    "base-24mp-0-turned6.jpg"};
    const QStringList pngs = {"base-4mp-0.png", "base-4mp-1.png", "base-4mp-2.png"};
    for (int i = 0; i < count; ++i) {
        const int slot = i % 20;
        QString base;
        if (jpegsOnly)
            base = QStringLiteral("base-2mp-%1.jpg").arg(i % 4);
        else if (slot < 11)
            base = twelve[(i / 3) % twelve.size()];
        else if (slot < 16)
            base = twentyFour[i % twentyFour.size()];
        else
            base = pngs[i % pngs.size()];
        const QString link = QStringLiteral("%1/photo%2.%3").arg(folder).arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(QFileInfo(base).suffix());
        if (!QFile::link(bases + QLatin1Char('/') + base, link))
            QFile::copy(bases + QLatin1Char('/') + base, link);
    }
    return folder;
}

QString tinyFolder(int count)
{
    const QString folder = QString::fromLatin1(FixtureRoot) + QStringLiteral("/tiny");
    if (QDir(folder).entryList(QDir::Files).size() == count)
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    runInParallel(count, [&](int i) {
        std::mt19937 random(i);
        std::uniform_int_distribution<int> byte(0, 255);
        QImage image(64, 48, QImage::Format_RGB32);
        const int r = byte(random), g = byte(random), b = byte(random);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb((r + x * 2 + byte(random) / 16) & 255, (g + y * 3) & 255,
                                          (b + byte(random) / 8) & 255));
        writeFile(QStringLiteral("%1/tiny%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')),
                  encoded(image, "JPEG", 75));
    });
    return folder;
}

// The pictures kept as thumbnails of `names` in `folder`.
QVector<QImage> thumbnailsOf(const QString& folder, const QStringList& names)
{
    QVector<QImage> images;
    for (const QString& name : names)
        images.append(RvPictureFormats::read(folder + QLatin1Char('/') + name, QSize(280, 210)));
    return images;
}

// Milliseconds to pack each of `images`, packed `times` over; `bytes` the
// packed size of one.
double packingMs(const QVector<QImage>& images, int times, qsizetype* bytes)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype total = 0;
    for (int again = 0; again < times; ++again)
        for (const QImage& image : images)
            total += RvCompactImage::pack(image).byteCount();
    const double count = double(times) * images.size();
    *bytes = qsizetype(total / count);
    return timer.nsecsElapsed() / 1e6 / count;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The "Current Folder" list on screen, in small-thumbnails mode.
struct ShownList
{
    ShownList()
    {
        context.currentDir = new QDir(QDir::tempPath());
        view.resize(420, 700);
        view.show();
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(&view, "setViewMode", Q_ARG(int, 1));
        QCoreApplication::processEvents();
    }

    // Lists the folder anew (so every thumbnail is needed), shows it with its
    // thumbnails and paints the rows in view; milliseconds.
    double pass(const QString& folder)
    {
        const RvFolderRecord listing(folder, RvFoldersView::listFolder(QDir(folder), ParentEntryAlways));
        QElapsedTimer timer;
        timer.start();
        view.showListing(listing);
        view.treeView->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        return elapsed;
    }

    RvAppContext context;
    RvCurrentFilesView view{&context};
};

double vipsPass(const QString& vips, const QString& folder, int processes)
{
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    const QString out = QString::fromLatin1(FixtureRoot) + QStringLiteral("/vips-out");
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const int batch = (files.size() + processes - 1) / processes;
    QProcess xargs;
    xargs.setWorkingDirectory(folder);
    xargs.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    xargs.start(QStringLiteral("xargs"), {"-P", QString::number(processes), "-n", QString::number(batch), vips,
                                          "--size", "280x210", "-o", out + QStringLiteral("/%s.jpg")});
    xargs.waitForStarted();
    xargs.write(files.join(QLatin1Char('\n')).toLocal8Bit() + '\n');
    xargs.closeWriteChannel();
    xargs.waitForFinished(-1);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (QDir(out).entryList(QDir::Files).size() != files.size())
        std::printf("vipsthumbnail made %lld of %lld thumbnails\n", qlonglong(QDir(out).entryList(QDir::Files).size()),
                    qlonglong(files.size()));
    return elapsed;
}

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Child process: shows a folder with thumbnails ("thumbnails"), with
// thumbnails then kept as plain pixmaps ("pixmaps"), or in list mode
// ("list"), and prints its peak RSS in KiB.
int memoryChild(const QString& mode, const QString& folder)
{
    RvAppContext context;
    context.currentDir = new QDir(folder);
    RvCurrentFilesView view(&context);
    view.resize(420, 700);
    view.show();
    QCoreApplication::processEvents();
    if (mode != QLatin1String("list"))
        QMetaObject::invokeMethod(&view, "setViewMode", Q_ARG(int, 1));
    view.showListing(RvFolderRecord(folder, RvFoldersView::listFolder(QDir(folder), ParentEntryAlways)));
    if (mode == QLatin1String("pixmaps")) {
        // The rows let go of the icons first, so only one form is kept at a time.
        view.model->clear();
        for (RvFileRecord& record : view.shownFolder->files()) {
            if (record.thumbnailState == ThumbnailReady)
                record.thumbnail = QIcon(record.thumbnail.pixmap(QSize(280, 210)));
        }
        view.refresh();
    }
    view.treeView->viewport()->repaint();
    QCoreApplication::processEvents();
    std::printf("%ld\n", peakKiB());
    return 0;
}

long childPeak(const QString& mode, const QString& folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--memory", mode, folder});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

// The readers are ended and waited for, so that a run timed from outside
// counts their processor time too.
int finished()
{
    RvPictureReaders::endReaders();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("--memory"))
        return memoryChild(arguments.value(2), arguments.value(3));
    // As the program does while its window opens: the readers load on their
    // own thread while the list is set up.
    RvPictureReaders::prepare();
    if (arguments.value(1) == QLatin1String("--tiny")) {
        // Only the tiny pass, for a profiler.
        ShownList shown;
        const QString tiny = tinyFolder(1000);
        const int tinyRounds = std::max(1, arguments.value(2).toInt());
        for (int round = 0; round < tinyRounds; ++round)
            std::printf("tiny: %.3f ms/file\n", shown.pass(tiny) / 1000);
        return finished();
    }
    if (arguments.value(1) == QLatin1String("--packing")) {
        // Only the packing of kept thumbnails, tiny JPEGs' and photos', one core.
        const QString bases = QString::fromLatin1(FixtureRoot) + QStringLiteral("/bases");
        QDir().mkpath(bases);
        makeBases(bases);
        const QString tiny = tinyFolder(1000);
        const QVector<QImage> tinyImages = thumbnailsOf(tiny, QDir(tiny).entryList(QDir::Files, QDir::Name).mid(0, 100));
        const QVector<QImage> photoImages = thumbnailsOf(bases, QDir(bases).entryList(QDir::Files, QDir::Name));
        const int packRounds = std::max(1, arguments.value(2).toInt());
        for (int round = 0; round < packRounds; ++round) {
            for (const QVector<QImage>* images : {&tinyImages, &photoImages}) {
                qsizetype bytes = 0;
                const double ms = packingMs(*images, 5, &bytes);
                std::printf("%s: %.3f ms/thumbnail, %lld bytes\n", images == &tinyImages ? "tiny" : "photos", ms,
                            qlonglong(bytes));
            }
        }
        return finished();
    }
    if (arguments.value(1) == QLatin1String("--pss")) {
        // The memory of the program and of every process it started, once a
        // pass over the 200 photos is done and they idle.
        const QString bases = QString::fromLatin1(FixtureRoot) + QStringLiteral("/bases");
        QDir().mkpath(bases);
        makeBases(bases);
        ShownList shown;
        shown.pass(linkedFolder(QStringLiteral("photos200"), 200, false));
        QThread::sleep(1);
        long program = 0, others = 0;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const qint64 pid = entry.toLongLong();
            if (pid <= 0)
                continue;
            // The program, or one of its descendants.
            qint64 up = pid;
            while (up > 1 && up != QCoreApplication::applicationPid()) {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(up));
                if (!stat.open(QIODevice::ReadOnly))
                    break;
                const QByteArray line = stat.readAll();
                up = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
            }
            if (up != QCoreApplication::applicationPid())
                continue;
            QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
            if (!rollup.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : rollup.readAll().split('\n'))
                if (line.startsWith("Pss:"))
                    (pid == QCoreApplication::applicationPid() ? program : others) +=
                        line.mid(4).trimmed().split(' ').value(0).toLong();
        }
        std::printf("pss: program %ld KiB, its other processes %ld KiB, together %ld KiB\n", program, others,
                    program + others);
        return finished();
    }
    if (arguments.value(1) == QLatin1String("--photos")) {
        // Only the pass over the 200 photos, for a run timed from outside.
        const QString bases = QString::fromLatin1(FixtureRoot) + QStringLiteral("/bases");
        QDir().mkpath(bases);
        makeBases(bases);
        const QString photos = linkedFolder(QStringLiteral("photos200"), 200, false);
        ShownList shown;
        const int photoRounds = std::max(1, arguments.value(2).toInt());
        for (int round = 0; round < photoRounds; ++round)
            std::printf("photos: %.0f ms\n", shown.pass(photos));
        return finished();
    }
    const int rounds = std::max(5, arguments.value(1).toInt());
    const int cores = QThread::idealThreadCount();
    std::printf("cores: %d, rounds: %d (each figure the median of interleaved rounds)\n", cores, rounds);
    std::fflush(stdout);

    const QString bases = QString::fromLatin1(FixtureRoot) + QStringLiteral("/bases");
    QDir().mkpath(bases);
    makeBases(bases);
    const QString photos = linkedFolder(QStringLiteral("photos200"), 200, false);
    const QString tiny = tinyFolder(1000);
    const QString many = linkedFolder(QStringLiteral("photos2000-2mp"), 2000, true);

    ShownList shown;
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    std::vector<double> allCores, oneCore, baseline, tinyPass, tinyBare;
    const QStringList tinyNames = QDir(tiny).entryList(QDir::Files, QDir::Name);
    for (int round = 0; round < rounds; ++round) {
        if (!vips.isEmpty())
            baseline.push_back(vipsPass(vips, photos, cores));
        RvThumbnailPool::setWorkerCount(0);
        RvPictureReaders::setReaderCount(0);
        allCores.push_back(shown.pass(photos));
        // Before the one-worker pass, which ends the other readers: a program
        // that has shown a folder has them all.
        tinyPass.push_back(shown.pass(tiny) / tinyNames.size());
        // One worker, and one reader: no other core reads for it.
        RvThumbnailPool::setWorkerCount(1);
        RvPictureReaders::setReaderCount(1);
        oneCore.push_back(shown.pass(photos));
        QElapsedTimer timer;
        timer.start();
        for (const QString& name : tinyNames) {
            QImageReader reader(tiny + QLatin1Char('/') + name);
            if (reader.read().isNull())
                std::printf("cannot read %s\n", qPrintable(name));
        }
        tinyBare.push_back(timer.nsecsElapsed() / 1e6 / tinyNames.size());
        std::printf("round %d: vips %.0f ms, all cores %.0f ms, one worker %.0f ms, tiny %.3f ms/file\n", round + 1,
                    baseline.empty() ? 0.0 : baseline.back(), allCores.back(), oneCore.back(), tinyPass.back());
        std::fflush(stdout);
    }

    // Where a tiny file's time goes on a worker: reading it at thumbnail size
    // against packing the thumbnail that is kept (one core, per file).
    std::vector<double> reading, packing;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QVector<QImage> images = thumbnailsOf(tiny, tinyNames.mid(0, 100));
        reading.push_back(timer.nsecsElapsed() / 1e6 / images.size());
        qsizetype bytes = 0;
        packing.push_back(packingMs(images, 1, &bytes));
        if (bytes == 0)
            std::printf("nothing packed\n");
    }

    const char* vipsName = "xargs -P N vipsthumbnail";
    if (!vips.isEmpty())
        rvPrintFigure("thumbnails, 200 photos, all cores", median(allCores), median(baseline), "ms", vipsName,
                      "ratio <= 1.0");
    else
        std::printf("vipsthumbnail not installed (Debian libvips-tools): no comparison\n");
    const QByteArray scalingTarget = "ratio <= " + QByteArray::number(1.5 / cores, 'f', 3) + " (1.5/N)";
    rvPrintFigure("thumbnails, 200 photos, all cores", median(allCores), median(oneCore), "ms",
                  "the same pass, 1 worker", scalingTarget.constData());
    rvPrintFigure("thumbnails, 1000 tiny JPEGs", median(tinyPass), median(tinyBare), "ms/file",
                  "bare QImageReader read", "<= 0.3 ms/file");
    rvPrintFigure("tiny JPEG: packing its thumbnail", median(packing), median(reading), "ms/file",
                  "reading it at 280x210", "one core, for reference");

    // Memory: separate processes, interleaved; 2,000 thumbnails of photos.
    std::vector<double> ours, plain;
    for (int round = 0; round < rounds; ++round) {
        const long list = childPeak(QStringLiteral("list"), many);
        ours.push_back(double(childPeak(QStringLiteral("thumbnails"), many) - list) / 2000);
        plain.push_back(double(childPeak(QStringLiteral("pixmaps"), many) - list) / 2000);
        std::printf("round %d: %.1f KiB per thumbnail (as pixmaps %.1f)\n", round + 1, ours.back(), plain.back());
        std::fflush(stdout);
    }
    rvPrintFigure("memory per kept thumbnail", median(ours), median(plain), "KiB", "kept as 280x210 pixmaps",
                  "<= 120 KiB");
    return finished();
}
