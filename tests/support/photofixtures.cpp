/*
 * Makes camera-size JPEGs once, cached under the temporary folder by their parameters, and runs
 * the test program again as a child to measure one picture task alone. photo() streams rows of a
 * cached texture through libjpeg into a part file that is renamed into place; rvRunChild()
 * re-executes the program with "--child" and a task and reads the child's processor time and peak
 * memory from wait4, while rvChildTask(), called first in main(), runs that task and sets its exit
 * code.
 */
#include "support/photofixtures.h"

#include "naming/reencodequeue.h"
#include "pictures/jpegcodec.h"
#include "pictures/largepages.h"
#include "pictures/pictureformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A fixed name, so every run and process shares one cache; the folder is created on each call.
QString cacheFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/quorvix-photo-fixtures-1");
    QDir().mkpath(folder);
    return folder;
}

// A name of its own for a file being made, renamed into place when complete,
// so that test programs running at once never see half a fixture.
QString partName(const QString& path)
{
    return path + QStringLiteral(".part-%1").arg(::getpid());
}

QImage texture()
{
    const QString path = cacheFolder() + QStringLiteral("/plasma-1200x800.png");
    if (!QFile::exists(path)) {
        // ".png" is appended so convert writes PNG by suffix. Its exit status is not read: when it
        // fails, the rename fails, the image loads null and encodePhoto() returns false.
        const QString part = partName(path) + QStringLiteral(".png");
        QProcess::execute(QStringLiteral("convert"),
                          {"-seed", "7", "-size", "1200x800", "plasma:fractal", "-attenuate", "0.6", "+noise",
                           "Gaussian", "-depth", "8", part});
        QFile::rename(part, path);
    }
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// `pub` comes first, so libjpeg's error pointer, which points at it, can be cast back to the whole
// struct in fail().
struct Failure
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's error_exit, which would end the process, with a jump back to encodePhoto()'s
// setjmp, which cleans up and returns false.
void fail(j_common_ptr info)
{
    longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

// An APP1 payload: "Exif" and two zero bytes, a little-endian TIFF header with its first directory
// at offset 8, one SHORT entry padded to four bytes, and a zero next-directory offset, 32 bytes in
// all.
QByteArray exifOrientation(int orientation)
{
    QByteArray exif("Exif\0\0II*\0", 10);
    auto append16 = [&](quint16 v) { exif.append(char(v & 0xff)).append(char(v >> 8)); };
    auto append32 = [&](quint32 v) { append16(quint16(v & 0xffff)); append16(quint16(v >> 16)); };
    append32(8);
    append16(1);
    append16(0x0112);
    append16(3);
    append32(1);
    append16(quint16(orientation));
    append16(0);
    append32(0);
    return exif;
}

bool encodePhoto(const QString& path, int width, int height, bool progressive, int orientation)
{
    const QImage source = texture();
    if (source.isNull())
        return false;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    Failure failure;
    info.err = jpeg_std_error(&failure.pub);
    failure.pub.error_exit = fail;
    std::vector<JSAMPLE> row(size_t(width) * 3);
    const QByteArray exif = exifOrientation(orientation);
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after that is set.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes markers only between jpeg_start_compress and the first scanline; orientation 1
    // is written without a tag.
    if (orientation != 1) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          unsigned(exif.size()));
    }
    // The texture, mirrored back and forth over the picture, with noise.
    quint32 noise = 2463534242u;
    const int sw = source.width(), sh = source.height();
    for (int y = 0; y < height; ++y) {
        // Mirrored rows: with the 800-high texture, y 900 gives period 900 and texture row
        // 2*800-1-900 = 699, so the seams match.
        const int period = y % (2 * sh);
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(period < sh ? period : 2 * sh - 1 - period));
        JSAMPLE* out = row.data();
        for (int x = 0; x < width; ++x, out += 3) {
            // The red corner: for 4000 by 3000, the first 400 columns of the first 300 rows.
            if (x < width / 10 && y < height / 10) {
                out[0] = 255;
                out[1] = out[2] = 0;
                continue;
            }
            const int column = x % (2 * sw);
            const QRgb pixel = line[column < sw ? column : 2 * sw - 1 - column];
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // A shift from -3 to 4, added to red and green and taken from blue, each clamped to
            // 0..255.
            const int shift = int(noise & 7) - 3;
            out[0] = JSAMPLE(qBound(0, qRed(pixel) + shift, 255));
            out[1] = JSAMPLE(qBound(0, qGreen(pixel) + shift, 255));
            out[2] = JSAMPLE(qBound(0, qBlue(pixel) - shift, 255));
        }
        // Written one row at a time, so only width*3 bytes of output are held besides the texture.
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace

QString RvPhotoFixtures::photo(int width, int height, bool progressive, int orientation)
{
    // e.g. photo(4000, 3000, true, 6) is named "photo-4000x3000-progressive-o6.jpg".
    const QString path = cacheFolder()
                         + QStringLiteral("/photo-%1x%2%3-o%4.jpg")
                               .arg(width)
                               .arg(height)
                               .arg(progressive ? QStringLiteral("-progressive") : QString())
                               .arg(orientation);
    if (QFile::exists(path))
        return path;
    const QString part = partName(path);
    // QFile::rename does not overwrite, so when another process finished the same photo first this
    // rename fails; the part is removed and that file is used.
    if (!encodePhoto(part, width, height, progressive, orientation) || !QFile::rename(part, path)) {
        QFile::remove(part);
        return QFile::exists(path) ? path : QString();
    }
    return path;
}

QByteArray RvPhotoFixtures::withOrientation(const QByteArray& jpeg, int orientation)
{
    const QByteArray exif = exifOrientation(orientation);
    // The length counts its own two bytes: a 32-byte payload gives 34, high byte first. The
    // segment goes after the first two bytes, unchecked.
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

pid_t rvStartChild(const QStringList& task)
{
    // argv points into `arguments`, which stay alive until execv; the first is this program's own
    // path.
    QList<QByteArray> arguments{QFile::encodeName(QCoreApplication::applicationFilePath()), "--child"};
    for (const QString& argument : task)
        arguments.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A failed fork returns -1 to the caller; a child whose execv fails exits 127.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

RvChildCost rvRunChild(const QStringList& task)
{
    RvChildCost cost;
    cost.task = task;
    const pid_t child = rvStartChild(task);
    if (child < 0)
        return cost;
    int status = 0;
    struct rusage usage;
    // On any failure the cost keeps exit code -1 and zero time and memory.
    if (::wait4(child, &status, 0, &usage) != child)
        return cost;
    // What the child itself spent: on a loaded machine (the suite runs its
    // tests side by side) the wall clock mostly measures the others.
    cost.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                   + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // ru_maxrss is in kilobytes on Linux.
    cost.peakBytes = qint64(usage.ru_maxrss) * 1024;
    cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

namespace {

// What a picture read spends its time on, in fixed amounts: fresh memory in
// large and in small pages, and the toolkit's scaling.
int rvReferenceWork()
{
    // Fixed amounts: 128 MiB touched in large pages (skipped when allocate() gives null), 64 MiB
    // filled in small ones, and a 2048-square picture scaled six times, 280 to 285 wide.
    const std::size_t large = std::size_t(128) << 20;
    void* pages = RvLargePages::allocate(large);
    if (pages)
        std::memset(pages, 0x5a, large);
    std::vector<char> small(std::size_t(64) << 20, '\x5a');
    QImage picture(2048, 2048, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb(x * 7 + y, x ^ y, (x * y) >> 4);
    }
    quint64 sum = 0;
    for (int run = 0; run < 6; ++run)
        sum += picture.scaled(280 + run, 210, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(5, 5);
    if (pages)
        RvLargePages::release(pages, large);
    // The exit code is computed from the scaled pixels and the buffer, so the work feeds a result.
    return sum == 1 && small[12345] == 0 ? 1 : 0;
}

} // namespace

bool rvChildTask(int argc, char** argv, int* exitCode)
{
    // "reference" takes exactly three arguments and runs before any application object exists.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "reference") == 0) {
        *exitCode = rvReferenceWork();
        return true;
    }
    // Anything without "--child" and a path is not a child task, and main() goes on to the tests.
    if (argc < 4 || std::strcmp(argv[1], "--child") != 0)
        return false;
    QCoreApplication application(argc, argv);
    const QString task = QString::fromLocal8Bit(argv[2]);
    const QString path = QFile::decodeName(argv[3]);
    *exitCode = 3;
    if (task == QLatin1String("thumbnail")) {
        if (!RvPictureFormats::read(path, QSize(280, 210)).isNull())
            *exitCode = 0;
    } else if (task == QLatin1String("read")) {
        if (!RvPictureFormats::read(path).isNull())
            *exitCode = 0;
    } else if (task == QLatin1String("decode-jpeg")) {
        // The JPEG decoder alone, without the header checks in front of it.
        QFile file(path);
        const qint64 ceiling = qint64(256) << 20;
        if (file.open(QIODevice::ReadOnly) && !RvJpegCodec::read(&file, QSize(280, 210), {ceiling, ceiling}).isNull())
            *exitCode = 0;
    } else if (task == QLatin1String("reencode") && argc >= 6) {
        QFile source(path);
        // Sized first, as the copy engine does before it starts the job.
        if (source.open(QIODevice::ReadOnly) && RvReencodeQueue::cost(&source) > 0) {
            const RvPictureFormats::Reencoding result =
                RvPictureFormats::reencode(&source, QFile::decodeName(argv[4]), std::atoi(argv[5]));
            QFile target(QFile::decodeName(argv[4]));
            // Exit 0 only when the encoding succeeded and all its bytes reached the target.
            if (result.status == RvPictureFormats::Reencoding::Encoded && target.open(QIODevice::WriteOnly)
                && target.write(result.bytes) == result.bytes.size())
                *exitCode = 0;
        }
    }
    return true;
}

// GCC defines __SANITIZE_ADDRESS__ under -fsanitize=address; without that macro this is false.
bool rvSanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}
