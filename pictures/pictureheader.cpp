#include "pictures/pictureheader.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Random reads at file offsets; the first bytes are kept, since most headers
// lie within them.
class FileBytes
{
public:
    explicit FileBytes(QIODevice* device)
        : device(device), start(device->pos()), length(device->size() - start)
    {
        head = device->peek(64 * 1024);
    }

    qint64 size() const { return length; }

    // `count` bytes at `offset`, or fewer where the file ends.
    QByteArray at(qint64 offset, qint64 count) const
    {
        if (offset < 0 || count <= 0 || offset >= length)
            return QByteArray();
        count = std::min(count, length - offset);
        if (offset + count <= head.size())
            return QByteArray::fromRawData(head.constData() + offset, int(count));
        // Walks through chunks and sub-blocks read ahead in windows.
        if (offset < windowStart || offset + count > windowStart + window.size()) {
            if (!device->seek(start + offset))
                return QByteArray();
            window = device->read(std::max<qint64>(count, 64 * 1024));
            windowStart = offset;
        }
        return window.mid(offset - windowStart, count);
    }

    bool has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset + count <= length; }

    quint32 big32(qint64 offset) const { return number(offset, 4, false); }
    quint32 big16(qint64 offset) const { return number(offset, 2, false); }
    quint32 little32(qint64 offset) const { return number(offset, 4, true); }
    quint32 little16(qint64 offset) const { return number(offset, 2, true); }
    quint32 byte(qint64 offset) const { return number(offset, 1, true); }
    quint32 number(qint64 offset, int width, bool little) const
    {
        const QByteArray bytes = at(offset, width);
        if (bytes.size() != width)
            return 0;
        quint32 value = 0;
        for (int i = 0; i < width; ++i) {
            const quint32 b = quint8(bytes[little ? width - 1 - i : i]);
            value = (value << 8) | b;
        }
        return value;
    }

    QIODevice* const device;
    const qint64 start;
    const qint64 length;
    QByteArray head;
    mutable QByteArray window;
    mutable qint64 windowStart = 0;
};

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

void inspectJpeg(const FileBytes& file, RvPictureHeader& header)
{
    bool frameSeen = false;
    bool arithmetic = false;
    qint64 pos = 2;
    while (file.has(pos, 2)) {
        if (file.byte(pos) != 0xff) {
            ++pos; // stray bytes between segments, which the decoder skips too
            continue;
        }
        quint32 marker = file.byte(pos + 1);
        if (marker == 0xff) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            pos += 2; // stands alone
            continue;
        }
        if (marker == 0xd8 || marker == 0xd9)
            return; // no picture before the end
        const qint64 length = file.big16(pos + 2);
        if (length < 2 || !file.has(pos + 2, length))
            return;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            const int components = int(file.byte(pos + 9));
            if (frameSeen || components < 1 || components > 4 || length != 8 + 3 * components)
                return;
            frameSeen = true;
            const int height = int(file.big16(pos + 5));
            const int width = int(file.big16(pos + 7));
            if (width == 0 || height == 0)
                return;
            header.size = QSize(width, height);
            header.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            arithmetic = marker >= 0xc9;
            int horizontal[4], vertical[4], maxH = 1, maxV = 1;
            for (int c = 0; c < components; ++c) {
                const quint32 sampling = file.byte(pos + 11 + 3 * c);
                horizontal[c] = int(sampling >> 4);
                vertical[c] = int(sampling & 15);
                if (horizontal[c] < 1 || horizontal[c] > 4 || vertical[c] < 1 || vertical[c] > 4)
                    return;
                maxH = std::max(maxH, horizontal[c]);
                maxV = std::max(maxV, vertical[c]);
            }
            header.blocks = 0;
            for (int c = 0; c < components; ++c) {
                const qint64 w = ceilDiv(qint64(width) * horizontal[c], maxH);
                const qint64 h = ceilDiv(qint64(height) * vertical[c], maxV);
                header.blocks += ceilDiv(w, 8) * ceilDiv(h, 8);
            }
        }
        if (marker == 0xda) {
            if (!frameSeen)
                return;
            // Huffman coding spends at least one bit on every block's DC
            // value, so a shorter file cannot hold the declared picture.
            // Arithmetic coding has no such floor (the coded data may end
            // early and count as zeros), but a picture of any detail takes
            // far more than a byte for 256 blocks: fewer is a blank picture
            // at best.
            const qint64 coded = file.size() - (pos + 2 + length);
            if (coded * (arithmetic ? 256 : 8) < header.blocks)
                return;
            header.sound = true;
            return;
        }
        pos += 2 + length;
    }
}

// Far above what any read may decode; with both sides below 2^31, it keeps
// every product the checks below make within 64 bits.
constexpr qint64 maximumPixels = qint64(1) << 32;

// Takes the declared size, refused before any product is made of it.
bool declare(RvPictureHeader& header, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff || width * height > maximumPixels)
        return false;
    header.size = QSize(int(width), int(height));
    return true;
}

// Compressed BMPs and GIFs may leave any part of the picture to the
// background: a picture up to this size needs no data at all.
constexpr qint64 freePixels = qint64(16) << 20;

// Whether `coded` bytes can hold the declared picture when every `bytes` of
// them give at most `pixels` pixels.
bool coverable(const RvPictureHeader& header, qint64 coded, qint64 pixels, qint64 bytes)
{
    return header.pixels() <= freePixels || ceilDiv(header.pixels(), pixels) * bytes <= coded;
}

void inspectPng(const FileBytes& file, RvPictureHeader& header)
{
    qint64 pos = 8;
    qint64 compressed = 0;
    qint64 rowBytes = 0;
    bool first = true;
    while (file.has(pos, 8)) {
        const qint64 length = file.big32(pos);
        const QByteArray type = file.at(pos + 4, 4);
        if (length > 0x7fffffff || !file.has(pos + 8, length + 4))
            return;
        if (first) {
            if (type != "IHDR" || length != 13)
                return;
            const qint64 width = file.big32(pos + 8);
            const qint64 height = file.big32(pos + 12);
            static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
            const quint32 depth = file.byte(pos + 16);
            const quint32 colour = file.byte(pos + 17);
            if (colour > 6 || channels[colour] == 0 || depth == 0 || depth > 16 || !declare(header, width, height))
                return;
            rowBytes = 1 + ceilDiv(width * channels[colour] * depth, 8);
            first = false;
        } else if (type == "IDAT") {
            compressed += length;
        } else if (type == "IEND") {
            break;
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            header.skipped.append({pos, 12 + length});
        }
        pos += 12 + length;
    }
    if (first)
        return;
    // Deflate turns at most 1032 bytes into each byte it stores: a file
    // shorter than that cannot hold the declared rows.
    const qint64 raw = rowBytes * header.size.height();
    header.sound = compressed > 0 && raw / 1032 <= compressed + 64;
}

// Walks sub-blocks from `pos`; the position after the terminator, or -1.
qint64 skipSubBlocks(const FileBytes& file, qint64 pos)
{
    while (file.has(pos, 1)) {
        const qint64 length = file.byte(pos);
        if (length == 0)
            return pos + 1;
        if (!file.has(pos + 1, length))
            return -1;
        pos += 1 + length;
    }
    return -1;
}

void inspectGif(const FileBytes& file, RvPictureHeader& header)
{
    if (!file.has(0, 13))
        return;
    int width = int(file.little16(6));
    int height = int(file.little16(8));
    const quint32 flags = file.byte(10);
    qint64 pos = 13;
    if (flags & 0x80)
        pos += 3 * (qint64(2) << (flags & 7));
    while (file.has(pos, 1)) {
        const quint32 block = file.byte(pos);
        if (block == 0x21) {
            pos = skipSubBlocks(file, pos + 2);
            if (pos < 0)
                return;
        } else if (block == 0x2c) {
            if (!file.has(pos, 10))
                return;
            // A frame reaching past the logical screen widens the picture.
            width = std::max<int>(width, int(file.little16(pos + 1) + file.little16(pos + 5)));
            height = std::max<int>(height, int(file.little16(pos + 3) + file.little16(pos + 7)));
            const quint32 frameFlags = file.byte(pos + 9);
            pos += 10;
            if (frameFlags & 0x80)
                pos += 3 * (qint64(2) << (frameFlags & 7));
            // Only the first frame is read; two of its codes take 3 bytes at
            // least and give 8192 pixels at most.
            const qint64 end = file.has(pos, 1) ? skipSubBlocks(file, pos + 1) : -1;
            if (end < 0 || !declare(header, width, height))
                return;
            header.sound = coverable(header, end - pos, 8192, 3);
            return;
        } else {
            return; // the trailer, or no block at all, before any frame
        }
    }
}

void inspectBmp(const FileBytes& file, RvPictureHeader& header)
{
    if (!file.has(0, 26))
        return;
    const qint64 dataOffset = file.little32(10);
    const quint32 infoSize = file.little32(14);
    qint64 width, height;
    quint32 bits, compression = 0;
    if (infoSize == 12) {
        width = file.little16(18);
        height = file.little16(20);
        bits = file.little16(24);
    } else if (infoSize >= 40 && file.has(14, 40)) {
        width = qint32(file.little32(18));
        height = qint32(file.little32(22));
        bits = file.little16(28);
        compression = file.little32(30);
    } else {
        return;
    }
    height = height < 0 ? -height : height;
    if (bits == 0 || bits > 32 || dataOffset > file.size() || !declare(header, width, height))
        return;
    // Uncompressed rows must all be there; the last one may lack its padding.
    if (compression == 0 || compression == 3 || compression == 6) {
        const qint64 stride = ceilDiv(width * bits, 32) * 4;
        if (dataOffset + stride * (height - 1) + ceilDiv(width * bits, 8) > file.size())
            return;
    }
    // A run-length pair gives 255 pixels at most.
    if ((compression == 1 || compression == 2) && !coverable(header, file.size() - dataOffset, 255, 2))
        return;
    header.sound = true;
}

void inspectTiff(const FileBytes& file, RvPictureHeader& header)
{
    const bool little = file.byte(0) == 'I';
    auto number = [&](qint64 offset, int width) { return file.number(offset, width, little); };
    const qint64 ifd = number(4, 4);
    if (ifd < 8 || !file.has(ifd, 2))
        return;
    const qint64 count = number(ifd, 2);
    if (!file.has(ifd + 2, count * 12 + 4))
        return;
    static const int typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    struct Table
    {
        qint64 offset = -1, count = 0;
        int width = 0;
    };
    Table offsets, counts;
    qint64 width = 0, height = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = ifd + 2 + 12 * i;
        const quint32 tag = number(entry, 2);
        const quint32 type = number(entry + 2, 2);
        const qint64 values = number(entry + 4, 4);
        const int typeSize = type < sizeof typeSizes / sizeof *typeSizes ? typeSizes[type] : 0;
        const qint64 bytes = values * typeSize;
        const qint64 valueAt = bytes > 4 ? qint64(number(entry + 8, 4)) : entry + 8;
        if (bytes > 4 && !file.has(valueAt, bytes))
            return;
        const qint64 first = typeSize == 2 ? number(valueAt, 2) : typeSize == 4 ? number(valueAt, 4) : 0;
        if (tag == 256)
            width = first;
        else if (tag == 257)
            height = first;
        else if ((tag == 273 || tag == 324) && (typeSize == 2 || typeSize == 4))
            offsets = {valueAt, values, typeSize};
        else if ((tag == 279 || tag == 325) && (typeSize == 2 || typeSize == 4))
            counts = {valueAt, values, typeSize};
    }
    if (!declare(header, width, height))
        return;
    // Every strip or tile must lie within the file.
    if (offsets.offset >= 0 && counts.offset >= 0 && offsets.count == counts.count) {
        const QByteArray starts = file.at(offsets.offset, offsets.count * offsets.width);
        const QByteArray lengths = file.at(counts.offset, counts.count * counts.width);
        // A file cut short while it is read gives fewer bytes than it seemed to hold.
        if (starts.size() != offsets.count * offsets.width || lengths.size() != counts.count * counts.width)
            return;
        auto value = [little](const QByteArray& table, qint64 index, int width) -> qint64 {
            const uchar* p = reinterpret_cast<const uchar*>(table.constData()) + index * width;
            if (width == 2)
                return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
            return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
        };
        for (qint64 i = 0; i < offsets.count; ++i) {
            if (value(starts, i, offsets.width) + value(lengths, i, counts.width) > file.size())
                return;
        }
    }
    header.sound = true;
}

// The next decimal number after whitespace and comments, from `pos`.
qint64 pnmNumber(const QByteArray& text, int& pos)
{
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '#') {
            while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r')
                ++pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            ++pos;
        } else {
            break;
        }
    }
    qint64 value = 0;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 12) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits ? value : -1;
}

void inspectPnm(const FileBytes& file, RvPictureHeader& header)
{
    const QByteArray& text = file.head;
    const int kind = text[1] - '0';
    int pos = 2;
    const qint64 width = pnmNumber(text, pos);
    const qint64 height = pnmNumber(text, pos);
    const bool bitmap = kind == 1 || kind == 4;
    const qint64 maximum = bitmap ? 1 : pnmNumber(text, pos);
    if (maximum <= 0 || !declare(header, width, height))
        return;
    const qint64 samples = header.pixels() * (kind == 3 || kind == 6 ? 3 : 1);
    const qint64 rest = file.size() - pos - 1;
    qint64 needed;
    if (kind == 4)
        needed = ceilDiv(width, 8) * height;
    else if (kind >= 5)
        needed = samples * (maximum > 255 ? 2 : 1);
    else
        needed = kind == 1 ? samples : 2 * samples - 1; // plain samples are apart
    header.sound = rest >= needed;
}

// The number after the first `key` in the text, or -1.
qint64 numberAfter(const QByteArray& text, const char* key, int from = 0)
{
    int pos = text.indexOf(key, from);
    if (pos < 0)
        return -1;
    pos += int(std::strlen(key));
    return pnmNumber(text, pos);
}

void inspectXbm(const FileBytes& file, RvPictureHeader& header)
{
    const qint64 width = numberAfter(file.head, "_width");
    const qint64 height = numberAfter(file.head, "_height");
    if (!declare(header, width, height))
        return;
    // Every byte of the bits is written as "0x" and at least one digit.
    header.sound = file.size() >= 3 * ceilDiv(width, 8) * height;
}

void inspectXpm(const FileBytes& file, RvPictureHeader& header)
{
    const int values = file.head.indexOf('"', std::max(0, int(file.head.indexOf('{'))));
    if (values < 0)
        return;
    int pos = values + 1;
    const qint64 width = pnmNumber(file.head, pos);
    const qint64 height = pnmNumber(file.head, pos);
    pnmNumber(file.head, pos);
    const qint64 perPixel = pnmNumber(file.head, pos);
    if (perPixel <= 0 || !declare(header, width, height))
        return;
    // Every pixel is written as `perPixel` characters.
    header.sound = file.size() / perPixel >= header.pixels();
}

} // namespace

RvPictureHeader RvPictureHeader::inspect(QIODevice* device, const QByteArray& format)
{
    RvPictureHeader header;
    if (device->isSequential())
        return header;
    FileBytes file(device);
    if (format == "jpeg")
        inspectJpeg(file, header);
    else if (format == "png")
        inspectPng(file, header);
    else if (format == "gif")
        inspectGif(file, header);
    else if (format == "bmp")
        inspectBmp(file, header);
    else if (format == "tiff")
        inspectTiff(file, header);
    else if (format == "pbm" || format == "pgm" || format == "ppm")
        inspectPnm(file, header);
    else if (format == "xbm")
        inspectXbm(file, header);
    else if (format == "xpm")
        inspectXpm(file, header);
    device->seek(file.start);
    return header;
}
