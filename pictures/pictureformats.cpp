#include "pictures/pictureformats.h"

#include "pictures/jpegcodec.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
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

// Whether the toolkit works on 16 bits a channel for this format.
bool isDeep(QImage::Format format)
{
    return QImage::toPixelFormat(format).redSize() > 8 || format == QImage::Format_Grayscale16;
}

// The index a palette picture is filled with before it is read: above every
// palette but a full one.
constexpr uint unwrittenIndex = 255;

// Fills a picture about to be handed to a reader, so that whatever pixels the
// reader leaves unwritten (a run-length picture that ends early, a plane the
// reader skips) are the same every time instead of what the memory held.
void fillUnwritten(QImage& image)
{
    if (image.format() == QImage::Format_Indexed8)
        image.fill(unwrittenIndex);
    else if (image.depth() == 1)
        image.fill(0u);
    else
        image.fill(image.hasAlphaChannel() ? Qt::transparent : Qt::white);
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

// Along one axis, the share of each source pixel in each of `to` pixels
// reduced or enlarged from `from`: every target pixel averages the stretch of
// source it covers.
struct Coverage
{
    Coverage(int from, int to) : first(to), count(to)
    {
        const double step = double(from) / to;
        for (int t = 0; t < to; ++t) {
            const double begin = t * step, end = std::min((t + 1) * step, double(from));
            first[t] = std::min(int(begin), from - 1);
            const int last = std::max(first[t], std::min(int(std::ceil(end)) - 1, from - 1));
            count[t] = last - first[t] + 1;
            start.push_back(int(weights.size()));
            for (int s = first[t]; s <= last; ++s) {
                const double covered = std::min(end, s + 1.0) - std::max(begin, double(s));
                weights.push_back(float(std::max(covered, 0.0) / (end - begin)));
            }
        }
    }
    std::vector<int> first, count, start;
    std::vector<float> weights;
};

// Adds one pixel, weighted, to its channel sums: premultiplied colours, or a
// grey level alone.
inline void addChannels(const QRgb* line, int x, float weight, float* sum)
{
    const QRgb pixel = line[x];
    sum[0] += weight * qRed(pixel);
    sum[1] += weight * qGreen(pixel);
    sum[2] += weight * qBlue(pixel);
    sum[3] += weight * qAlpha(pixel);
}

inline void addChannels(const QRgba64* line, int x, float weight, float* sum)
{
    const QRgba64 pixel = line[x];
    sum[0] += weight * pixel.red();
    sum[1] += weight * pixel.green();
    sum[2] += weight * pixel.blue();
    sum[3] += weight * pixel.alpha();
}

template<typename Grey>
inline void addChannels(const Grey* line, int x, float weight, float* sum)
{
    sum[0] += weight * line[x];
}

template<typename Pixel>
constexpr int channelsOf = std::is_same_v<Pixel, QRgb> || std::is_same_v<Pixel, QRgba64> ? 4 : 1;

// Rows of pixels that scale a band at a time.
constexpr int bandRows = 32;

// Scales `source` to `size` by averaging, a band of rows at a time in
// `work` (the source's own rows where it is invalid): the toolkit's own
// scaling converts the whole picture to 32 or 64 bits a pixel first, which
// for a big picture of few bits costs many times its pixels. Gives a picture
// in `work`, or in the source's format. Safe on any thread.
template<typename Pixel>
QImage scaledInBands(const QImage& source, const QSize& size, QImage::Format work)
{
    constexpr int channels = channelsOf<Pixel>;
    const int width = source.width(), height = source.height();
    const Coverage across(width, size.width()), down(height, size.height());
    // The target rows each source row adds to, with its weight there.
    std::vector<std::vector<std::pair<int, float>>> targetsOf(static_cast<size_t>(height));
    for (int t = 0; t < size.height(); ++t) {
        for (int k = 0; k < down.count[t]; ++k)
            targetsOf[size_t(down.first[t] + k)].push_back({t, down.weights[size_t(down.start[t] + k)]});
    }
    const size_t rowFloats = size_t(size.width()) * channels;
    std::vector<float> sums(rowFloats * size.height(), 0.0f);
    std::vector<float> reduced(rowFloats);
    const QList<QRgb> palette = source.colorTable();
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        QImage converted;
        if (work != QImage::Format_Invalid) {
            QImage band(source.constScanLine(y), width, rows, source.bytesPerLine(), source.format());
            band.setColorTable(palette);
            converted = band.convertToFormat(work);
        }
        for (int row = 0; row < rows; ++row) {
            const auto& targets = targetsOf[size_t(y + row)];
            if (targets.empty())
                continue;
            const Pixel* line = reinterpret_cast<const Pixel*>(
                converted.isNull() ? source.constScanLine(y + row) : converted.constScanLine(row));
            std::fill(reduced.begin(), reduced.end(), 0.0f);
            for (int t = 0; t < size.width(); ++t) {
                float* sum = &reduced[size_t(t) * channels];
                const float* weight = &across.weights[size_t(across.start[t])];
                for (int k = 0; k < across.count[t]; ++k)
                    addChannels(line, across.first[t] + k, weight[k], sum);
            }
            for (const auto& [target, weight] : targets) {
                float* sum = &sums[size_t(target) * rowFloats];
                for (size_t i = 0; i < rowFloats; ++i)
                    sum[i] += weight * reduced[i];
            }
        }
    }
    QImage scaled(size, work != QImage::Format_Invalid ? work : source.format());
    if (scaled.isNull())
        return QImage();
    for (int y = 0; y < size.height(); ++y) {
        Pixel* line = reinterpret_cast<Pixel*>(scaled.scanLine(y));
        const float* sum = &sums[size_t(y) * rowFloats];
        for (int x = 0; x < size.width(); ++x, sum += channels) {
            auto channel = [&](int i, float top) { return std::clamp(sum[i] + 0.5f, 0.0f, top); };
            if constexpr (std::is_same_v<Pixel, QRgb>) {
                const int alpha = int(channel(3, 255));
                auto premultiplied = [&](int i) { return std::min(int(channel(i, 255)), alpha); };
                line[x] = qRgba(premultiplied(0), premultiplied(1), premultiplied(2), alpha);
            } else if constexpr (std::is_same_v<Pixel, QRgba64>) {
                const quint16 alpha = quint16(channel(3, 65535));
                auto premultiplied = [&](int i) { return std::min(quint16(channel(i, 65535)), alpha); };
                line[x] = qRgba64(premultiplied(0), premultiplied(1), premultiplied(2), alpha);
            } else {
                line[x] = Pixel(channel(0, float(std::numeric_limits<Pixel>::max())));
            }
        }
    }
    scaled.setColorSpace(source.colorSpace());
    return scaled;
}

// The format the toolkit's smooth scaling works in.
QImage::Format scalingFormat(const QImage::Format format, bool alpha)
{
    if (isDeep(format))
        return alpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

QImage scaledInBands(const QImage& source, const QSize& size)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format target = scalingFormat(source.format(), alpha);
    QImage scaled;
    // Grey levels are averaged as they stand, without a conversion.
    if (source.format() == QImage::Format_Grayscale8)
        scaled = scaledInBands<quint8>(source, size, QImage::Format_Invalid);
    else if (source.format() == QImage::Format_Grayscale16)
        scaled = scaledInBands<quint16>(source, size, QImage::Format_Invalid);
    else if (isDeep(source.format()))
        scaled = scaledInBands<QRgba64>(source, size, QImage::Format_RGBA64_Premultiplied);
    else
        scaled = scaledInBands<QRgb>(source, size, QImage::Format_ARGB32_Premultiplied);
    return scaled.format() == target ? scaled : scaled.convertToFormat(target);
}

// Transposes an 8x8 block of bits: byte i (from the top) is row i, its bit j
// (from the top) column j.
inline quint64 transposedBits(quint64 x)
{
    quint64 t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// A one-bit picture turned a quarter, eight rows by eight columns at a
// time: the toolkit turns such pictures a pixel at a time. Clockwise, the
// source's rows are taken from the bottom; the other way, the turned rows
// are stored from the bottom.
QImage quarterTurnedBilevel(const QImage& image, bool clockwise)
{
    const int width = image.width(), height = image.height();
    QImage out(height, width, image.format());
    if (out.isNull())
        return out;
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    auto reversed = [lsb](quint64 byte) {
        if (!lsb)
            return byte;
        byte = ((byte & 0xf0) >> 4) | ((byte & 0x0f) << 4);
        byte = ((byte & 0xcc) >> 2) | ((byte & 0x33) << 2);
        return ((byte & 0xaa) >> 1) | ((byte & 0x55) << 1);
    };
    const int columns = (width + 7) / 8;
    const uchar* const in = image.constBits();
    uchar* const turned = out.bits();
    const qsizetype inStride = image.bytesPerLine(), outStride = out.bytesPerLine();
    // Tiles of 64 rows by 64 bytes keep the rows read and written in the cache.
    const int tileRows = 64, tileColumns = 64;
    for (int top = 0; top < height; top += tileRows) {
        for (int left = 0; left < columns; left += tileColumns) {
            for (int y = top; y < std::min(top + tileRows, height); y += 8) {
                const uchar* rows[8];
                for (int r = 0; r < 8; ++r)
                    rows[r] = y + r >= height ? nullptr : in + inStride * (clockwise ? height - 1 - (y + r) : y + r);
                const int outColumn = y / 8;
                for (int column = left; column < std::min(left + tileColumns, columns); ++column) {
                    quint64 block = 0;
                    for (int r = 0; r < 8; ++r)
                        block = (block << 8) | (rows[r] ? reversed(rows[r][column]) : 0);
                    block = transposedBits(block);
                    const int x = column * 8;
                    for (int i = 0; i < 8 && x + i < width; ++i) {
                        const int row = clockwise ? x + i : width - 1 - (x + i);
                        turned[outStride * row + outColumn] = uchar(reversed((block >> (56 - 8 * i)) & 0xff));
                    }
                }
            }
        }
    }
    // Every byte of the turned rows is written above but their padding.
    const qsizetype written = (height + 7) / 8;
    for (int row = 0; row < width; ++row)
        std::fill(turned + outStride * row + written, turned + outStride * (row + 1), uchar(0));
    out.setColorTable(image.colorTable());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.setColorSpace(image.colorSpace());
    return out;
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
        return quarterTurnedBilevel(image, false);
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    return quarterTurnedBilevel(image, true);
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
        const qint64 bytesPerPixel = plan.pixels != QImage::Format_Invalid && isDeep(plan.pixels) ? 8 : 4;
        const qint64 converted = scalable ? 0 : qint64(picture.width()) * picture.height() * bytesPerPixel;
        plan.holds = held + converted + 2 * result;
        if (plan.holds > budget) {
            plan.inBands = true;
            plan.holds = held + qint64(picture.width()) * bandRows * 8 * 2 + result * 3;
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
// fill it, on every core at once in a thumbnail pass.
bool pngScalesAsItDecodes(QIODevice* device)
{
    const QByteArray head = device->peek(29);
    return head.size() == 29 && head.mid(12, 4) == "IHDR" && quint8(head[24]) <= 8 && head[28] == 0;
}

// The format a target file's suffix implies.
QByteArray targetFormat(const QString& targetPath)
{
    return normalised(QFileInfo(targetPath).suffix().toLatin1());
}


// Clears the bits of each of `rows` rows of `stride` bytes from `at` past its
// first `bits`: writers copy whole bytes, and what lies past the pixels of a
// row came from memory nobody wrote.
void clearRowTails(QByteArray& bytes, qint64 at, qint64 bits, qint64 stride, qint64 rows)
{
    if (at < 0 || bits <= 0 || stride * 8 < bits || rows <= 0 || stride > (bytes.size() - at) / rows)
        return;
    uchar* data = reinterpret_cast<uchar*>(bytes.data()) + at;
    const qint64 whole = bits / 8;
    const int partial = int(bits % 8);
    for (qint64 row = 0; row < rows; ++row, data += stride) {
        qint64 from = whole;
        if (partial) {
            data[whole] &= uchar(0xff << (8 - partial));
            ++from;
        }
        std::fill(data + from, data + stride, uchar(0));
    }
}

// The row tails of a BMP as the toolkit's writer stores it, bottom-up rows
// padded to 32 bits: the padding bytes come from its own buffer (the bits
// after the last pixel of a byte come from the picture).
void clearBmpTails(QByteArray& bytes)
{
    if (bytes.size() < 54)
        return;
    const uchar* head = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 at = qFromLittleEndian<quint32>(head + 10);
    const qint64 width = qFromLittleEndian<qint32>(head + 18);
    const qint64 height = std::abs(qint64(qFromLittleEndian<qint32>(head + 22)));
    const int bitCount = qFromLittleEndian<quint16>(head + 28);
    if (qFromLittleEndian<quint32>(head + 30) != 0 || width <= 0 || bitCount <= 0)
        return;
    clearRowTails(bytes, at, (width * bitCount + 7) / 8 * 8, (width * bitCount + 31) / 32 * 4, height);
}

// The row tails of an uncompressed TIFF of less than a byte a pixel, as the
// toolkit's writer stores it: rows padded to bytes, in strips, the bits after
// the last pixel from a copy of the picture nobody wrote.
void clearTiffTails(QByteArray& bytes)
{
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 8)
        return;
    const bool little = data[0] == 'I';
    auto number = [&](qint64 at, int width) -> qint64 {
        if (at < 0 || at + width > size)
            return -1;
        if (width == 2)
            return little ? qFromLittleEndian<quint16>(data + at) : qFromBigEndian<quint16>(data + at);
        return little ? qFromLittleEndian<quint32>(data + at) : qFromBigEndian<quint32>(data + at);
    };
    const qint64 ifd = number(4, 4);
    const qint64 entries = number(ifd, 2);
    if (entries <= 0)
        return;
    qint64 width = 0, height = 0, bits = 1, samples = 1, compression = 1, rowsPerStrip = -1;
    qint64 offsets = -1, offsetWidth = 4, strips = 0;
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = ifd + 2 + 12 * i;
        const qint64 tag = number(entry, 2), type = number(entry + 2, 2), count = number(entry + 4, 4);
        const int valueWidth = type == 3 ? 2 : 4;
        const qint64 value = number(entry + 8, valueWidth);
        if (tag < 0 || count < 0 || value < 0)
            return;
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
        else if (tag == 258)
            bits = count == 1 ? value : -1;
        else if (tag == 259)
            compression = value;
        else if (tag == 277)
            samples = value;
        else if (tag == 278)
            rowsPerStrip = value;
        else if (tag == 273) {
            strips = count;
            offsetWidth = valueWidth;
            offsets = count * valueWidth > 4 ? number(entry + 8, 4) : entry + 8;
        }
    }
    const qint64 rowBits = width * bits * samples;
    if (compression != 1 || bits <= 0 || rowBits % 8 == 0 || width <= 0 || height <= 0 || offsets < 0)
        return;
    if (rowsPerStrip <= 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    for (qint64 strip = 0; strip < strips; ++strip) {
        const qint64 first = strip * rowsPerStrip;
        if (first >= height)
            break;
        clearRowTails(bytes, number(offsets + strip * offsetWidth, int(offsetWidth)), rowBits, (rowBits + 7) / 8,
                      std::min(rowsPerStrip, height - first));
    }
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
    if (format == "bmp")
        clearBmpTails(bytes);
    else if (format == "tiff")
        clearTiffTails(bytes);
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
    std::optional<SplicedDevice> spliced;
    if (!checked.header.skipped.isEmpty()) {
        spliced.emplace(device, checked.header.skipped);
        device = &*spliced;
    }
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    const ReadPlan plan = planRead(reader, checked, size, target);
    if (!plan.fits)
        return QImage();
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
    // pixel whatever the depth, but fills one it is given).
    QImage image;
    if (plan.pixels != QImage::Format_Invalid && !(toolkitScales && pngScalesAsItDecodes(device))) {
        image = QImage(plan.whole, plan.pixels);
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
        image = plan.inBands ? scaledInBands(image, plan.decoded)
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
        std::optional<SplicedDevice> spliced;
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

QByteArray RvPictureFormats::encode(const QImage& image, const QString& path, int quality)
{
    return encodeAs(image, targetFormat(path), quality);
}
