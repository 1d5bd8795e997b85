#include "pictures/pictureformats.h"

#include "pictures/bandedscaling.h"
#include "pictures/bilevelturn.h"
#include "pictures/jpegcodec.h"
#include "pictures/largepages.h"
#include "pictures/splicedevice.h"
#include "pictures/tiffbands.h"
#include "pictures/writertails.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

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


// The first bytes that show a file's format: 64 for every binary format; an
// XBM may start with comments of any length, which its reader skips.
QByteArray headOf(QIODevice* device)
{
    QByteArray head = device->peek(64);
    if (head.size() == 64 && !head.contains('\0') && RvPictureFormats::formatOfHead(head).isEmpty())
        head = device->peek(4096);
    return head;
}

// What `size` pixels of `format` take, rows padded to 32 bits as a QImage
// keeps them. The caller has checked that the size fits a budget.
qint64 bytesOf(const QSize& size, QImage::Format format)
{
    const qint64 bits = QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
}

bool isBilevel(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// The index a palette picture is filled with before it is read: above every
// palette but a full one.
constexpr uint unwrittenIndex = 255;

// Fills a picture about to be handed to a reader, so that whatever pixels the
// reader leaves unwritten (a run-length picture that ends early, a plane the
// reader skips) are the same every time instead of what the memory held.
void fillUnwritten(QImage& image)
{
    const auto fill = [](QImage& picture) {
        if (picture.format() == QImage::Format_Indexed8)
            picture.fill(unwrittenIndex);
        else if (picture.depth() == 1)
            picture.fill(0u);
        else
            picture.fill(picture.hasAlphaChannel() ? Qt::transparent : Qt::white);
    };
    // Where a pixel's fill is one byte over and over (every format but a few
    // packed and floating ones), the whole picture is set at memory speed: the
    // toolkit fills 16-bit grey with its painter, many times slower.
    QImage pixel(1, 1, image.format());
    if (pixel.isNull())
        return fill(image);
    fill(pixel);
    const uchar* bytes = pixel.constBits();
    const uchar* const end = bytes + std::max(1, pixel.depth() / 8);
    if (std::all_of(bytes, end, [&](uchar byte) { return byte == bytes[0]; }))
        std::memset(image.bits(), bytes[0], size_t(image.sizeInBytes()));
    else
        fill(image);
}

// A palette picture's unwritten pixels, which hold an index past its palette,
// show white: the palette grows to reach them, and any other index past it
// shows black. A picture whose every index is in its palette keeps it.
void settleUnwritten(QImage& image)
{
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() == 256)
        return;
    const int width = image.width();
    uchar highest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        highest = std::max(highest, *std::max_element(line, line + width));
    }
    if (highest < image.colorCount())
        return;
    // The toolkit's conversions would look such an index up past the palette's end.
    QList<QRgb> palette = image.colorTable();
    palette.resize(256, qRgb(0, 0, 0));
    if (image.colorCount() <= int(unwrittenIndex))
        palette[unwrittenIndex] = qRgb(255, 255, 255);
    image.setColorTable(palette);
}



// The picture turned upright as the reader's auto-transform turns it; 1-bit
// pictures by blocks of bits, which the toolkit turns a pixel at a time.
QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    if (!isBilevel(image.format()) || !(turn & QImageIOHandler::TransformationRotate90)) {
        RvJpegCodec::turn(image, turn);
        return image;
    }
    if (turn == QImageIOHandler::TransformationRotate270)
        return RvBilevelTurn::quarterTurned(image, false);
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    return RvBilevelTurn::quarterTurned(image, true);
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
    return read(device, check(device), size);
}

QImage RvPictureFormats::read(QIODevice* device, const Checked& checked, const QSize& size)
{
    if (!checked.isPicture())
        return QImage();
    QImage image = readAs(device, checked, size);
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

namespace {

// What a writer of the toolkit holds beside the picture it is given: any
// conversion of the whole picture, and the encoded file as it grows.
// Measured on each writer, rounded up.
qint64 encodingHolds(const QByteArray& target, QImage::Format format, const QSize& size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 raw = bytesOf(size, format);
    const bool direct = format == QImage::Format_Indexed8 || format == QImage::Format_RGB32
                        || format == QImage::Format_ARGB32;
    qint64 converted = 0, output = 0;
    if (target == "jpeg") {
        // Row by row; at most about one byte a sample at the highest quality.
        output = pixels * 3;
    } else if (target == "png") {
        output = raw + size.height();
    } else if (target == "tiff") {
        // Converted in chunks of 16 MB, written uncompressed.
        converted = std::min<qint64>(raw, qint64(32) << 20);
        output = raw;
    } else if (target == "bmp") {
        converted = direct || isBilevel(format) ? 0 : pixels * 4;
        output = format == QImage::Format_Indexed8 || isBilevel(format) ? raw : pixels * 4;
    } else if (target == "ppm" || target == "pgm" || target == "pbm") {
        converted = direct ? 0 : pixels * 4;
        output = pixels * 3;
    } else {
        // The text formats: converted whole, several characters a pixel.
        converted = pixels * 4;
        output = pixels * 8;
    }
    // A growing buffer takes a little more than what it holds.
    return converted + output + output / 4;
}

// How a picture is read within its budget, from what its reader says
// before decoding.
struct ReadPlan
{
    bool fits = false;
    // The picture as the reader decodes it; no format where the reader
    // picks its own (GIF, which fills every pixel itself).
    QSize whole;
    QImage::Format pixels = QImage::Format_Invalid;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    // The size decoded for a reduced read, before the turn.
    QSize decoded;
    // Scaled a band at a time: the toolkit's one-shot scaling would not fit.
    bool inBands = false;
    // The most the read (and the encoding) holds at once.
    qint64 holds = 0;
};

ReadPlan planRead(QImageReader& reader, const RvPictureFormats::Checked& checked, const QSize& size,
                  const QByteArray& target)
{
    ReadPlan plan;
    const qint64 budget = size.isValid() ? reducedReadBudget : wholeReadBudget;
    // Some readers give a top-down picture a negative height.
    const QSize said = reader.size();
    plan.whole = QSize(said.width(), std::abs(said.height()));
    // No more pixels than 32 bits each would fit, which keeps the time of
    // any read within bounds too.
    const QSize declared = plan.whole.expandedTo(checked.header.size);
    if (!fits(qint64(declared.width()) * 4, declared.height(), budget))
        return plan;
    plan.pixels = reader.imageFormat();
    plan.turn = reader.transformation();
    qint64 held;
    if (plan.pixels != QImage::Format_Invalid && !plan.whole.isEmpty()) {
        const qint64 rowBytes = (qint64(plan.whole.width()) * QImage::toPixelFormat(plan.pixels).bitsPerPixel() + 31) / 32 * 4;
        if (!fits(rowBytes, plan.whole.height(), budget))
            return plan;
        held = rowBytes * plan.whole.height();
    } else {
        plan.pixels = QImage::Format_Invalid;
        held = qint64(declared.width()) * declared.height() * 4;
    }
    const QSize picture = plan.pixels != QImage::Format_Invalid ? plan.whole : declared;
    const bool quarter = plan.turn & QImageIOHandler::TransformationRotate90;
    if (size.isValid()) {
        // Scaled before the turn, so a turned photo is decoded at the
        // transposed size to come out as asked.
        plan.decoded = quarter ? size.transposed() : size;
        const qint64 result = qint64(plan.decoded.width()) * plan.decoded.height() * 8;
        // The toolkit scales these formats as they are, and converts the others whole.
        const bool scalable = plan.pixels == QImage::Format_RGB32 || plan.pixels == QImage::Format_ARGB32_Premultiplied
                              || plan.pixels == QImage::Format_RGBX64
                              || plan.pixels == QImage::Format_RGBA64_Premultiplied;
        const qint64 bytesPerPixel = plan.pixels != QImage::Format_Invalid && RvBandedScaling::isDeep(plan.pixels) ? 8 : 4;
        const qint64 converted = scalable ? 0 : qint64(picture.width()) * picture.height() * bytesPerPixel;
        plan.holds = held + converted + 2 * result;
        if (plan.holds > budget) {
            plan.inBands = true;
            plan.holds = held + qint64(picture.width()) * RvBandedScaling::bandRows * 8 * 2 + result * 3;
        }
    } else {
        // A quarter turn makes a second picture; one bit pixels pass through one more.
        const qint64 turning = quarter ? held * (plan.pixels != QImage::Format_Invalid && isBilevel(plan.pixels) ? 2 : 1) : 0;
        plan.holds = held + turning;
        if (!target.isEmpty()) {
            const QImage::Format format = plan.pixels != QImage::Format_Invalid ? plan.pixels : QImage::Format_ARGB32;
            plan.holds = std::max(plan.holds, held + encodingHolds(target, format, quarter ? picture.transposed() : picture));
        }
    }
    plan.fits = plan.holds <= budget;
    return plan;
}

// Whether the PNG reader, asked for a scaled size, makes and writes the whole
// scaled picture itself: a PNG of at most 8 bits a sample, not interlaced.
// A whole picture made for it would only cost its memory and the time to
// fill it, on every core at once in a thumbnail pass. From the file's first
// bytes, which the reader moves past.
bool pngScalesAsItDecodes(const QByteArray& head)
{
    return head.size() >= 29 && head.mid(12, 4) == "IHDR" && quint8(head[24]) <= 8 && head[28] == 0;
}

// The format a target file's suffix implies.
QByteArray targetFormat(const QString& targetPath)
{
    return normalised(QFileInfo(targetPath).suffix().toLatin1());
}



// A striped TIFF's reduced read, a band of strips at a time into one picture
// of the band's size: null where the file has no such bands or a band does
// not read as the whole picture would.
QImage tiffInBands(QIODevice* device, qint64 start, const ReadPlan& plan)
{
    if (plan.pixels == QImage::Format_Invalid || plan.turn != QImageIOHandler::TransformationNone)
        return QImage();
    device->seek(start);
    const qint64 rowBytes = bytesOf(QSize(plan.whole.width(), 1), plan.pixels);
    const std::vector<RvTiffBands::Band> bands = RvTiffBands::of(device, rowBytes, qint64(4) << 20);
    if (bands.empty())
        return QImage();
    RvBandedScaling scaling(plan.whole, plan.decoded);
    QImage band;
    for (const RvTiffBands::Band& part : bands) {
        device->seek(start);
        RvSplicedDevice spliced(device, {}, part.head, part.tail);
        QImageReader reader(&spliced, "tiff");
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(false);
        if (reader.size() != QSize(plan.whole.width(), part.rows) || reader.imageFormat() != plan.pixels)
            return QImage();
        // One picture serves every band of its size: no new memory to touch.
        if (band.height() != part.rows)
            band = QImage(plan.whole.width(), part.rows, plan.pixels);
        if (band.isNull())
            return QImage();
        fillUnwritten(band);
        if (!reader.read(&band) || band.size() != reader.size() || band.format() != plan.pixels)
            return QImage();
        settleUnwritten(band);
        scaling.add(band);
    }
    return scaling.result();
}

// A big 16-bit grey PNG's reduced read. Its rows are the bytes of an 8-bit
// grey and alpha picture of the same size, filtered the same way (two bytes a
// pixel), whose grey is each sample's high byte: so declared, the PNG reader
// scales it row by row as it decodes, where the 16-bit picture would be held
// whole. A thumbnail needs no more than those 8 bits. Whether a read can
// take that way, from the file's first bytes:
bool readsAsGreyAndAlpha(const QByteArray& head, const ReadPlan& plan)
{
    // Not interlaced, and reduced: the PNG reader scales only those as it decodes.
    return head.size() == 33 && head.mid(12, 4) == "IHDR" && head[24] == 16 && head[25] == 0 && head[28] == 0
           && plan.decoded.width() <= plan.whole.width() && plan.decoded.height() <= plan.whole.height();
}

// `head` is the file's first 33 bytes, for which readsAsGreyAndAlpha() holds.
QImage greyPng16Reduced(QIODevice* device, qint64 start, QByteArray head, const ReadPlan& plan)
{
    // The significant bits of the grey would be too few for grey and alpha:
    // that chunk, which the reader never uses, is left out.
    QList<std::pair<qint64, qint64>> skipped;
    for (qint64 at = 8; device->seek(start + at);) {
        const QByteArray chunk = device->read(8);
        if (chunk.size() != 8 || chunk.mid(4, 4) == "IDAT")
            break;
        const qint64 length = qint64(qFromBigEndian<quint32>(chunk.constData())) + 12;
        if (chunk.mid(4, 4) == "sBIT")
            skipped.append({at, length});
        at += length;
    }
    device->seek(start);
    head[24] = 8;
    head[25] = 4;
    qToBigEndian(RvPictureFormats::pngCrc(head.mid(12, 17)), head.data() + 29);
    RvSplicedDevice declared(device, skipped, head);
    QImageReader reader(&declared, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    reader.setScaledSize(plan.decoded);
    const QImage read = reader.read();
    if (read.size() != plan.decoded || read.depth() != 32)
        return QImage();
    QImage grey(plan.decoded, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(read.constScanLine(y));
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            to[x] = uchar(qRed(from[x]));
    }
    // In the format the toolkit's smooth scaling of the 16-bit picture gives.
    QImage scaled = grey.convertToFormat(QImage::Format_RGBX64);
    scaled.setColorSpace(read.colorSpace());
    return scaled;
}

QByteArray encodeAs(QImage image, const QByteArray& format, int quality)
{
    if (!RvPictureFormats::isWritable(format) || image.isNull())
        return QByteArray();
    // The TIFF writer stores a palette of 256 entries whatever the picture's,
    // the rest from memory nobody wrote.
    if (format == "tiff" && image.format() == QImage::Format_Indexed8 && image.colorCount() < 256) {
        QList<QRgb> palette = image.colorTable();
        palette.resize(256, qRgb(0, 0, 0));
        image.setColorTable(palette);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    RvWriterTails::clear(bytes, format);
    return bytes;
}
} // namespace

QImage RvPictureFormats::readAs(QIODevice* device, const Checked& checked, const QSize& size,
                                const QByteArray& target)
{
    const QByteArray& format = checked.format;
    const qint64 budget = size.isValid() ? reducedReadBudget : wholeReadBudget;
    // The decoder's own memory is what a 200 MP progressive photo needs for
    // any read, as the header check has already refused files too short
    // for the pictures they declare.
    if (format == "jpeg") {
        // The held picture (32 bits a pixel at most) and the writer's share.
        if (!target.isEmpty()
            && checked.header.pixels() * 4 + encodingHolds(target, QImage::Format_RGB32, checked.header.size)
                   > wholeReadBudget)
            return QImage();
        return RvJpegCodec::read(device, size, {wholeReadBudget, budget, checked.header.dataBytes});
    }

    // The program shows no text: the PNG library would inflate every text
    // chunk, up to megabytes each, so the decoder is given the file without them.
    std::optional<RvSplicedDevice> spliced;
    if (!checked.header.skipped.isEmpty()) {
        spliced.emplace(device, checked.header.skipped);
        device = &*spliced;
    }
    // Asked before the reader moves the device.
    const qint64 start = device->pos();
    const QByteArray pngHead = format == "png" ? device->peek(33) : QByteArray();
    const bool pngScales = pngScalesAsItDecodes(pngHead);
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    const ReadPlan plan = planRead(reader, checked, size, target);
    if (!plan.fits)
        return QImage();
    // A big picture's reduced read, where the reader can be given a few rows
    // at a time, never holds the picture whole.
    if (plan.inBands && format == "tiff") {
        QImage scaled = tiffInBands(device, start, plan);
        if (!scaled.isNull())
            return turned(std::move(scaled), plan.turn);
    }
    if (plan.inBands && plan.pixels == QImage::Format_Grayscale16 && readsAsGreyAndAlpha(pngHead, plan))
        return turned(greyPng16Reduced(device, start, pngHead, plan), plan.turn);
    // The PNG reader scales as it decodes, where the picture allows: a
    // reduced PNG read that fits is left to it. Every other picture is scaled
    // and turned here as the toolkit's reader would (the turn after the
    // scaling), its unwritten pixels settled first.
    const bool toolkitScales = size.isValid() && !plan.inBands && format == "png";
    reader.setAutoTransform(toolkitScales);
    if (toolkitScales)
        reader.setScaledSize(plan.decoded);
    // Made here and filled, of the size and format the reader fills: a
    // reader given such a picture writes into it (a toolkit reader refuses
    // one above its allocation limit, process-wide and counted at 32 bits a
    // pixel whatever the depth, but fills one it is given). A big one lies
    // in large pages, whose first touch costs far less.
    QImage image;
    if (plan.pixels != QImage::Format_Invalid && !(toolkitScales && pngScales)) {
        image = RvLargePages::image(plan.whole.width(), plan.whole.height(), plan.pixels);
        if (image.isNull())
            return QImage();
        fillUnwritten(image);
    }
    if (!reader.read(&image))
        return QImage();
    settleUnwritten(image);
    if (toolkitScales)
        return image;
    if (size.isValid() && image.size() != plan.decoded) {
        image = plan.inBands ? RvBandedScaling::scaled(image, plan.decoded)
                             : image.scaled(plan.decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return turned(std::move(image), plan.turn);
}

qint64 RvPictureFormats::reencodingCost(QIODevice* source, const QByteArray& target)
{
    return reencodingCost(source, check(source), target);
}

qint64 RvPictureFormats::reencodingCost(QIODevice* source, const Checked& checked, const QByteArray& target)
{
    const qint64 at = source->pos();
    qint64 holds = 0;
    if (checked.format == "jpeg" && checked.isPicture()) {
        // Streamed into a JPEG: the decoder's and the encoder's buffers, at
        // most as many bytes as the picture's pixels would take twice over.
        holds = normalised(target) == "jpeg"
                    ? checked.header.pixels() * 8
                    : checked.header.pixels() * 4
                          + encodingHolds(normalised(target), QImage::Format_RGB32, checked.header.size);
    } else if (checked.isPicture()) {
        std::optional<RvSplicedDevice> spliced;
        QIODevice* device = source;
        if (!checked.header.skipped.isEmpty()) {
            spliced.emplace(source, checked.header.skipped);
            device = &*spliced;
        }
        QImageReader reader(device, checked.format);
        reader.setAutoDetectImageFormat(false);
        const ReadPlan plan = planRead(reader, checked, QSize(), normalised(target));
        holds = plan.fits ? plan.holds : 0;
    }
    source->seek(at);
    return holds;
}

RvPictureFormats::Reencoding RvPictureFormats::reencode(QIODevice* source, const QString& targetPath,
                                                        int quality)
{
    return reencode(source, check(source), targetPath, quality);
}

RvPictureFormats::Reencoding RvPictureFormats::reencode(QIODevice* source, const Checked& checked,
                                                        const QString& targetPath, int quality)
{
    if (!checked.isPicture())
        return {Reencoding::NotAPicture, QByteArray()};
    const QByteArray target = targetFormat(targetPath);
    if (checked.format == "jpeg" && target == "jpeg") {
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
    // A target of no writable format gets no writer's share: it fails below.
    QImage image = readAs(source, checked, QSize(), isWritable(target) ? target : QByteArray());
    if (image.isNull())
        return {Reencoding::NotAPicture, QByteArray()};
    QByteArray bytes = encodeAs(std::move(image), target, quality);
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

quint32 RvPictureFormats::pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

QByteArray RvPictureFormats::encode(const QImage& image, const QString& path, int quality)
{
    return encodeAs(image, targetFormat(path), quality);
}
