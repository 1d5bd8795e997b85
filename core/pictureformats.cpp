/*
 * Knows the program's picture formats by name and by their first bytes, and reads and writes
 * pictures with Qt's image reader and writer. read() picks the reader from formatOfHead() alone.
 * reencode() and write() both go through encode(), which takes the format from the target's suffix
 * and encodes into memory, so a file is created only after encoding succeeded.
 */
#include "core/pictureformats.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>

namespace {

QByteArray normalised(QByteArray format)
{
    format = format.toLower();
    // Case is ignored and the suffix spellings jpg and tif map to the names the lists use: "JPG"
    // becomes "jpeg".
    if (format == "jpg")
        return "jpeg";
    if (format == "tif")
        return "tiff";
    return format;
}

} // namespace

QByteArrayList RvPictureFormats::readableFormats()
{
    return {"jpeg", "tiff", "gif", "png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
}

QByteArrayList RvPictureFormats::writableFormats()
{
    return {"jpeg", "tiff", "png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
}

bool RvPictureFormats::isReadable(const QByteArray& format)
{
    return readableFormats().contains(normalised(format));
}

bool RvPictureFormats::isWritable(const QByteArray& format)
{
    return writableFormats().contains(normalised(format));
}

QByteArray RvPictureFormats::formatOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // peek() takes the first 64 bytes without moving the position; a failed open gives an empty
    // format.
    return formatOfHead(file.peek(64));
}

QByteArray RvPictureFormats::formatOfHead(const QByteArray& head)
{
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    // Netpbm heads P1 to P6 followed by whitespace or a comment: (digit - 1) % 3 sends P1 and P4
    // to pbm, P2 and P5 to pgm, and P3 and P6 to ppm.
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6'
        && QByteArray(" \t\r\n#").contains(head[2])) {
        static const char* const kinds[] = {"pbm", "pgm", "ppm"};
        return kinds[(head[1] - '1') % 3];
    }
    // The two text formats may start after whitespace, so they are tested on the trimmed head.
    const QByteArray text = head.trimmed();
    if (text.startsWith("/* XPM */"))
        return "xpm";
    if (text.startsWith("#define"))
        return "xbm";
    return QByteArray();
}

QImage RvPictureFormats::read(const QString& path, const QSize& size)
{
    // One open serves both the look at the first bytes and the reading.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, size);
}

QImage RvPictureFormats::read(QIODevice* device, const QSize& size)
{
    // Our own look at the first bytes picks the reader: no other installed
    // reader is ever asked, and no time goes into asking them all.
    const QByteArray format = formatOfHead(device->peek(64));
    if (format.isEmpty())
        return QImage();
    QImageReader reader(device, format);
    // With autodetection off, the reader uses only the format chosen above.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (size.isValid()) {
        // The scaled size applies before the orientation turn, so a turned
        // photo is decoded at the transposed size to come out as asked.
        QSize decoded = size;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            decoded.transpose();
        reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    // The decoder may not give exactly the size asked for, so the result is scaled once more to
    // that size, aspect ratio ignored. An invalid size keeps the image as decoded.
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

RvPictureFormats::Reencoding RvPictureFormats::reencode(QIODevice* source, const QString& targetPath,
                                                        int quality)
{
    const QImage image = read(source);
    // Both failures carry empty bytes; the enum tells a source that did not decode from an
    // encoding that failed.
    if (image.isNull())
        return {Reencoding::NotAPicture, QByteArray()};
    QByteArray bytes = encode(image, targetPath, quality);
    if (bytes.isEmpty())
        return {Reencoding::EncodingFailed, QByteArray()};
    return {Reencoding::Encoded, bytes};
}

bool RvPictureFormats::write(const QImage& image, const QString& path, int quality)
{
    // Encoded in memory first: some writers report success on a full disk.
    const QByteArray bytes = encode(image, path, quality);
    if (bytes.isEmpty())
        return false;
    QFile file(path);
    // NewOnly makes the open fail when anything already exists at the path, so nothing is
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // A short write, a failed flush or an error on close removes the partly written file and
    // reports failure.
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    return true;
}

QByteArray RvPictureFormats::encode(const QImage& image, const QString& path, int quality)
{
    // The target's suffix alone picks the format: "photo.JPG" encodes as jpeg, and a suffix
    // outside writableFormats, gif included, gives empty bytes.
    const QByteArray format = normalised(QFileInfo(path).suffix().toLatin1());
    if (!isWritable(format))
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}
