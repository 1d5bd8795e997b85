#include "pictures/pictureformats.h"

#include "pictures/jpegcodec.h"
#include "pictures/pictureheader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>

namespace {

// What one read may decode into: a thumbnail or preview, and the whole picture
// of a re-encoding (a 200 MP photo in 32-bit pixels).
constexpr qint64 reducedReadBudget = qint64(256) << 20;
constexpr qint64 wholeReadBudget = qint64(1) << 30;

QByteArray normalised(QByteArray format)
{
    format = format.toLower();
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
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6'
        && QByteArray(" \t\r\n#").contains(head[2])) {
        static const char* const kinds[] = {"pbm", "pgm", "ppm"};
        return kinds[(head[1] - '1') % 3];
    }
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
    QImage image = readAs(device, format, size);
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

QImage RvPictureFormats::readAs(QIODevice* device, const QByteArray& format, const QSize& size)
{
    // The header is checked first: decoders trust it and allocate for what it
    // declares, whatever the file really holds.
    const RvPictureHeader header = RvPictureHeader::inspect(device, format);
    if (!header.sound)
        return QImage();
    const qint64 budget = size.isValid() ? reducedReadBudget : wholeReadBudget;
    // The decoder's own memory is what a 200 MP progressive photo needs for
    // any read, as the header check has already refused files too short
    // for the pictures they declare.
    if (format == "jpeg")
        return RvJpegCodec::read(device, size, {wholeReadBudget, budget});

    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // Scaling and turning work on 32-bit pixels, whatever the file's depth.
    const QSize declared = reader.size().expandedTo(header.size);
    if (qint64(declared.width()) * declared.height() * 4 > budget)
        return QImage();
    QImage image;
    const QImage::Format pixels = reader.imageFormat();
    if (pixels != QImage::Format_Invalid && reader.size().isValid()) {
        const qint64 bytes = qint64(reader.size().height())
                             * (((qint64(reader.size().width()) * QImage::toPixelFormat(pixels).bitsPerPixel() + 31) / 32) * 4);
        if (bytes > budget)
            return QImage();
        // The toolkit's own allocation limit is process-wide; a picture made
        // here, of the size and format the reader will fill, is used instead.
        if (bytes > qint64(QImageReader::allocationLimit()) << 20) {
            image = QImage(reader.size(), pixels);
            if (image.isNull())
                return QImage();
        }
    }
    if (size.isValid()) {
        // The scaled size applies before the orientation turn, so a turned
        // photo is decoded at the transposed size to come out as asked.
        QSize decoded = size;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            decoded.transpose();
        reader.setScaledSize(decoded);
    }
    if (!reader.read(&image))
        return QImage();
    return image;
}

RvPictureFormats::Reencoding RvPictureFormats::reencode(QIODevice* source, const QString& targetPath,
                                                        int quality)
{
    const QByteArray format = formatOfHead(source->peek(64));
    if (format.isEmpty())
        return {Reencoding::NotAPicture, QByteArray()};
    if (format == "jpeg" && normalised(QFileInfo(targetPath).suffix().toLatin1()) == "jpeg") {
        // JPEG to JPEG streams its rows: the picture is never held whole.
        const qint64 start = source->pos();
        if (!RvPictureHeader::inspect(source, format).sound)
            return {Reencoding::NotAPicture, QByteArray()};
        QByteArray bytes;
        switch (RvJpegCodec::transcode(source, quality, {wholeReadBudget, wholeReadBudget}, &bytes)) {
        case RvJpegCodec::Transcoded:
            return {Reencoding::Encoded, bytes};
        case RvJpegCodec::NotAPicture:
            return {Reencoding::NotAPicture, QByteArray()};
        case RvJpegCodec::EncodingFailed:
            return {Reencoding::EncodingFailed, QByteArray()};
        case RvJpegCodec::NeedsWholePicture:
            if (!source->seek(start))
                return {Reencoding::NotAPicture, QByteArray()};
            break;
        }
    }
    const QImage image = readAs(source, format, QSize());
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    return true;
}

QByteArray RvPictureFormats::encode(const QImage& image, const QString& path, int quality)
{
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
