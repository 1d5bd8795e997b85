#include "pictures/pictureformats.h"

#include "pictures/jpegcodec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// What one read may decode into: a thumbnail or preview, and the whole picture
// of a re-encoding (a 200 MP photo in 32-bit pixels).
constexpr qint64 reducedReadBudget = qint64(256) << 20;
constexpr qint64 wholeReadBudget = qint64(1) << 30;

// Every file is checked against these budgets before a reader of the toolkit
// sees it. The toolkit's own limit, process-wide and counted at 32 bits a
// pixel, would refuse pictures they allow that a reader always decodes at 32
// bits (GIF); it is raised to the whole read's budget once, before any thread
// reads a picture.
const bool allocationLimitIsTheBudget = [] {
    QImageReader::setAllocationLimit(int(wholeReadBudget >> 20));
    return true;
}();

// Whether `rows` of `rowBytes` fit in `budget`, without a product that could overflow.
bool fits(qint64 rowBytes, qint64 rows, qint64 budget)
{
    return rowBytes > 0 && rows > 0 && rowBytes <= budget / rows;
}

// A file as its decoder is given it: the source without some byte ranges.
// Reads go straight to the source, which is left alone while this lives.
class SplicedDevice : public QIODevice
{
public:
    SplicedDevice(QIODevice* source, const QList<std::pair<qint64, qint64>>& skipped)
        : source(source), start(source->pos())
    {
        qint64 from = 0;
        auto keep = [this](qint64 from, qint64 to) {
            if (to > from) {
                pieces.push_back({length, from, to - from});
                length += to - from;
            }
        };
        for (const auto& [offset, count] : skipped) {
            keep(from, offset);
            from = std::max(from, offset + count);
        }
        keep(from, source->size() - start);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return length; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 at = pos();
        qint64 done = 0;
        // The last piece that starts at or before the position.
        auto piece = std::upper_bound(pieces.begin(), pieces.end(), at,
                                      [](qint64 value, const Piece& next) { return value < next.at; });
        if (piece == pieces.begin())
            return 0;
        for (--piece; piece != pieces.end() && done < maxSize; ++piece) {
            const qint64 within = at - piece->at;
            if (within >= piece->count)
                continue;
            const qint64 count = std::min(maxSize - done, piece->count - within);
            const qint64 offset = start + piece->from + within;
            if (source->pos() != offset && !source->seek(offset))
                break;
            const qint64 got = source->read(data + done, count);
            if (got <= 0)
                break;
            done += got;
            at += got;
            if (got < count)
                break;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Piece
    {
        qint64 at, from, count;
    };

    QIODevice* const source;
    const qint64 start;
    std::vector<Piece> pieces;
    qint64 length = 0;
};

// The first bytes that show a file's format: 64 for every binary format; an
// XBM may start with comments of any length, which its reader skips.
QByteArray headOf(QIODevice* device)
{
    QByteArray head = device->peek(64);
    if (head.size() == 64 && !head.contains('\0') && RvPictureFormats::formatOfHead(head).isEmpty())
        head = device->peek(4096);
    return head;
}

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
    return formatOfHead(headOf(&file));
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
    // Classic TIFF, and BigTIFF with its 8-byte offsets.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
        || head.startsWith(QByteArray("II+\0\x08\0\0\0", 8)) || head.startsWith(QByteArray("MM\0+\0\x08\0\0", 8)))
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
    // The toolkit's XBM reader skips every line before the first that
    // starts with '#', which must be the first define.
    for (qsizetype line = 0; line < text.size();) {
        if (text[line] == '#')
            return text.mid(line).startsWith("#define") ? QByteArray("xbm") : QByteArray();
        const qsizetype next = text.indexOf('\n', line);
        if (next < 0)
            break;
        line = next + 1;
    }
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

RvPictureFormats::Checked RvPictureFormats::check(QIODevice* device)
{
    // Our own look at the first bytes picks the reader: no other installed
    // reader is ever asked, and no time goes into asking them all. The
    // header is checked next: decoders trust it and allocate for what it
    // declares, whatever the file really holds.
    Checked checked;
    checked.format = formatOfHead(headOf(device));
    if (!checked.format.isEmpty())
        checked.header = RvPictureHeader::inspect(device, checked.format);
    return checked;
}

QImage RvPictureFormats::read(QIODevice* device, const QSize& size)
{
    const Checked checked = check(device);
    if (!checked.isPicture())
        return QImage();
    QImage image = readAs(device, checked, size);
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

QImage RvPictureFormats::readAs(QIODevice* device, const Checked& checked, const QSize& size)
{
    const QByteArray& format = checked.format;
    const qint64 budget = size.isValid() ? reducedReadBudget : wholeReadBudget;
    // The decoder's own memory is what a 200 MP progressive photo needs for
    // any read, as the header check has already refused files too short
    // for the pictures they declare.
    if (format == "jpeg")
        return RvJpegCodec::read(device, size, {wholeReadBudget, budget, checked.header.dataBytes});

    // The program shows no text: the PNG library would inflate every text
    // chunk, up to megabytes each, so the decoder is given the file without them.
    std::optional<SplicedDevice> spliced;
    if (!checked.header.skipped.isEmpty()) {
        spliced.emplace(device, checked.header.skipped);
        device = &*spliced;
    }
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // Scaling and turning work on 32-bit pixels, whatever the file's depth.
    const QSize declared = reader.size().expandedTo(checked.header.size);
    if (!fits(qint64(declared.width()) * 4, declared.height(), budget))
        return QImage();
    QImage image;
    const QImage::Format pixels = reader.imageFormat();
    const QSize whole = reader.size();
    if (pixels != QImage::Format_Invalid && whole.isValid()) {
        const qint64 rowBytes = (qint64(whole.width()) * QImage::toPixelFormat(pixels).bitsPerPixel() + 31) / 32 * 4;
        if (!fits(rowBytes, whole.height(), budget))
            return QImage();
        // The toolkit refuses a picture above its allocation limit, which is
        // process-wide and counted at 32 bits a pixel whatever the depth; a
        // picture made here, of the size and format the reader will fill, is
        // read into instead.
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (limit > 0 && !fits(qint64(whole.width()) * 4, whole.height(), limit)) {
            image = QImage(whole, pixels);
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
    const Checked checked = check(source);
    if (!checked.isPicture())
        return {Reencoding::NotAPicture, QByteArray()};
    if (checked.format == "jpeg" && normalised(QFileInfo(targetPath).suffix().toLatin1()) == "jpeg") {
        // JPEG to JPEG streams its rows: the picture is never held whole.
        QByteArray bytes;
        const RvJpegCodec::Limits limits{wholeReadBudget, wholeReadBudget, checked.header.dataBytes};
        switch (RvJpegCodec::transcode(source, quality, limits, &bytes)) {
        case RvJpegCodec::Transcoded:
            return {Reencoding::Encoded, bytes};
        case RvJpegCodec::NotAPicture:
            return {Reencoding::NotAPicture, QByteArray()};
        case RvJpegCodec::EncodingFailed:
            return {Reencoding::EncodingFailed, QByteArray()};
        }
    }
    const QImage image = readAs(source, checked, QSize());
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
