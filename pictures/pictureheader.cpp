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

    // The bytes from `offset` on that are at hand without another read (at
    // least one unless the file ends there), and their count.
    const char* run(qint64 offset, qint64* count) const
    {
        *count = 0;
        if (offset < 0 || offset >= length)
            return nullptr;
        if (offset < head.size()) {
            *count = std::min<qint64>(head.size(), length) - offset;
            return head.constData() + offset;
        }
        if (offset < windowStart || offset >= windowStart + window.size()) {
            if (!device->seek(start + offset))
                return nullptr;
            window = device->read(std::min<qint64>(64 * 1024, length - offset));
            windowStart = offset;
            if (window.isEmpty())
                return nullptr;
        }
        *count = windowStart + window.size() - offset;
        return window.constData() + (offset - windowStart);
    }

    bool has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset + count <= length; }

    quint32 big32(qint64 offset) const { return quint32(number(offset, 4, false)); }
    quint32 big16(qint64 offset) const { return quint32(number(offset, 2, false)); }
    quint32 little32(qint64 offset) const { return quint32(number(offset, 4, true)); }
    quint32 little16(qint64 offset) const { return quint32(number(offset, 2, true)); }
    quint32 byte(qint64 offset) const { return quint32(number(offset, 1, true)); }
    // An unsigned number of 1 to 8 bytes; 0 where the file ends first.
    quint64 number(qint64 offset, int width, bool little) const
    {
        const QByteArray bytes = at(offset, width);
        if (bytes.size() != width)
            return 0;
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            const quint64 b = quint8(bytes[little ? width - 1 - i : i]);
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

bool isAppOrComment(quint32 marker)
{
    return (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
}

// The next marker in coded data from `pos`: a 0xff that is no stuffed zero,
// restart marker or fill byte. `to` where none comes before it; where the
// device gives no more bytes, the position they stop at.
qint64 nextMarker(const FileBytes& file, qint64 pos, qint64 to)
{
    while (pos < to) {
        qint64 count = 0;
        const char* bytes = file.run(pos, &count);
        if (!bytes)
            return pos;
        count = std::min(count, to - pos);
        const void* found = std::memchr(bytes, 0xff, size_t(count));
        if (!found) {
            pos += count;
            continue;
        }
        pos += static_cast<const char*>(found) - bytes;
        if (pos + 1 >= to)
            return to;
        const quint32 next = file.byte(pos + 1);
        if (next == 0xff)
            ++pos;
        else if (next == 0 || (next >= 0xd0 && next <= 0xd7))
            pos += 2;
        else
            return pos;
    }
    return to;
}

// What a JPEG stream within [begin, end) of a file declares, and how much
// coded data it holds.
struct JpegStream
{
    // A frame and a scan after it, every segment before them as the decoder
    // takes it.
    bool sound = false;
    QSize size;
    bool progressive = false;
    bool arithmetic = false;
    int components = 0;
    // The components of the first scan: fewer than the frame's make the
    // decoder hold every coefficient, as in a progressive file.
    int scanComponents = 0;
    qint64 blocks = 0;
    // The coded bytes of the scans, segments between them not counted.
    qint64 coded = 0;
    // After the end marker, or where the coded data stop; -1 where the
    // stream ends before either, or where the walk stopped early.
    qint64 dataEnd = -1;
};

// Walks the stream's segments as libjpeg does, then its coded data until the
// end or until they reach `enough` bytes for every `blocksPerByte` blocks:
// what no rule counts beyond is not read. `steps` bounds the segments walked.
JpegStream walkJpeg(const FileBytes& file, qint64 begin, qint64 end, qint64 blocksPerByte, qint64* steps)
{
    JpegStream stream;
    if (file.number(begin, 2, false) != 0xffd8)
        return stream;
    auto has = [&](qint64 offset, qint64 count) { return offset >= begin && count >= 0 && offset + count <= end; };
    qint64 pos = begin + 2;
    // The header: segments up to the first scan.
    while (true) {
        if (!has(pos, 2))
            return stream;
        if (file.byte(pos) != 0xff) {
            ++pos; // stray bytes between segments, which the decoder skips too
            continue;
        }
        const quint32 marker = file.byte(pos + 1);
        if (marker == 0xff) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            pos += 2; // stands alone
            continue;
        }
        if (marker == 0xd8 || marker == 0xd9)
            return stream; // no picture before the end
        if (!has(pos + 2, 2) || --*steps < 0)
            return stream;
        const qint64 length = file.big16(pos + 2);
        // libjpeg reads a length below 2 of these as no data at all.
        if (length < 2 && (isAppOrComment(marker) || marker == 0xdc)) {
            pos += 4;
            continue;
        }
        if (length < 2 || !has(pos + 2, length))
            return stream;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            const int components = int(file.byte(pos + 9));
            if (stream.components > 0 || components < 1 || components > 4 || length != 8 + 3 * components)
                return stream;
            stream.components = components;
            const int height = int(file.big16(pos + 5));
            const int width = int(file.big16(pos + 7));
            if (width == 0 || height == 0)
                return stream;
            stream.size = QSize(width, height);
            stream.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            stream.arithmetic = marker >= 0xc9;
            int horizontal[4], vertical[4], maxH = 1, maxV = 1;
            for (int c = 0; c < components; ++c) {
                const quint32 sampling = file.byte(pos + 11 + 3 * c);
                horizontal[c] = int(sampling >> 4);
                vertical[c] = int(sampling & 15);
                if (horizontal[c] < 1 || horizontal[c] > 4 || vertical[c] < 1 || vertical[c] > 4)
                    return stream;
                maxH = std::max(maxH, horizontal[c]);
                maxV = std::max(maxV, vertical[c]);
            }
            for (int c = 0; c < components; ++c) {
                const qint64 w = ceilDiv(qint64(width) * horizontal[c], maxH);
                const qint64 h = ceilDiv(qint64(height) * vertical[c], maxV);
                stream.blocks += ceilDiv(w, 8) * ceilDiv(h, 8);
            }
        }
        if (marker == 0xda) {
            const int inScan = int(file.byte(pos + 4));
            if (stream.components == 0 || inScan < 1 || inScan > 4 || length != 6 + 2 * inScan)
                return stream;
            stream.scanComponents = inScan;
            stream.sound = true;
            pos += 2 + length;
            break;
        }
        pos += 2 + length;
    }
    // The coded data: scans and the segments between them, up to the end.
    const qint64 enough = ceilDiv(stream.blocks, blocksPerByte);
    while (stream.coded < enough) {
        const qint64 to = std::min(end, pos + (enough - stream.coded));
        const qint64 at = nextMarker(file, pos, to);
        stream.coded += at - pos;
        if (at >= end || at == to)
            return stream; // the file ends first, or the data reached enough
        const quint32 marker = file.byte(at + 1);
        if (marker == 0xd9) {
            stream.dataEnd = at + 2;
            return stream;
        }
        const bool between = marker == 0xda || marker == 0xc4 || marker == 0xcc || marker == 0xdb
                             || marker == 0xdd || marker == 0xdc || isAppOrComment(marker);
        const qint64 length = has(at + 2, 2) ? qint64(file.big16(at + 2)) : -1;
        if (between && length < 2 && length >= 0 && (isAppOrComment(marker) || marker == 0xdc)) {
            pos = at + 4;
        } else if (!between || length < 2 || !has(at + 2, length) || --*steps < 0) {
            stream.dataEnd = at; // the decoder stops here
            return stream;
        } else {
            pos = at + 2 + length;
        }
    }
    return stream;
}

void inspectJpeg(const FileBytes& file, RvPictureHeader& header)
{
    // Every segment takes four bytes at least: the file bounds the walk.
    qint64 steps = file.size();
    const JpegStream stream = walkJpeg(file, 0, file.size(), 1, &steps);
    if (!stream.sound)
        return;
    header.size = stream.size;
    header.progressive = stream.progressive;
    header.blocks = stream.blocks;
    header.dataBytes = stream.dataEnd >= 0 ? stream.dataEnd : file.size();
    // Huffman coding spends at least one bit on every block's DC value, so
    // fewer coded bytes cannot hold the declared picture. Arithmetic coding
    // has no such floor (the coded data may end early and count as zeros),
    // but a picture of any detail takes far more than a byte for 256 blocks:
    // fewer is a blank picture at best. Bytes after the picture's end count
    // for nothing.
    header.sound = stream.coded * (stream.arithmetic ? 256 : 8) >= stream.blocks;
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
            // least and give 8192 pixels at most. A frame cut short is read
            // as far as it goes.
            if (!file.has(pos, 1) || !declare(header, width, height))
                return;
            qint64 end = skipSubBlocks(file, pos + 1);
            if (end < 0)
                end = file.size();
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

// Where a TIFF's value of many numbers lies, and the width of each.
struct TiffArray
{
    qint64 offset = -1;
    qint64 count = 0;
    int width = 0;
};

// Reads a TIFF's numbers in the file's byte order.
struct TiffNumbers
{
    const FileBytes& file;
    const bool little;

    quint64 at(qint64 offset, int width) const { return file.number(offset, width, little); }
    // The whole array, or empty where the file gives fewer bytes than it
    // seemed to hold (cut short while it is read).
    QByteArray bytes(const TiffArray& array) const
    {
        const QByteArray bytes = file.at(array.offset, array.count * array.width);
        return bytes.size() == array.count * array.width ? bytes : QByteArray();
    }
    quint64 item(const QByteArray& bytes, qint64 index, int width) const
    {
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData()) + index * width;
        if (width == 2)
            return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
        if (width == 4)
            return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
        return little ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
    }
};

// More JPEG strips or tiles than any picture within the budgets has: the
// checks of each stay bounded.
constexpr qint64 mostJpegStrips = qint64(1) << 16;

// The TIFF library decodes JPEG strips and tiles with libjpeg, where none of
// the JPEG file's rules would hold: each is checked as a JPEG file is. Real
// ones are baseline Huffman in one scan of all components; any other (which
// libjpeg would hold whole) is refused, as is a strip larger than its
// segment of the picture, which the TIFF library refuses too.
// libjpeg is asked for the rows of the strip alone, so the last strip of
// the picture may be coded taller, as some writers leave it.
bool jpegStripsSound(const FileBytes& file, const TiffNumbers& numbers, const QByteArray& starts,
                     const QByteArray& lengths, const TiffArray& offsets, const TiffArray& counts,
                     const TiffArray& tables, QSize segment, qint64 height, bool tiled)
{
    if (offsets.count > mostJpegStrips)
        return false;
    // A walk of a few segments a strip; overlapping strips walk no more.
    qint64 steps = 64 * offsets.count + 64;
    if (tables.offset >= 0) {
        // Tables alone: segments between the start and the end marker.
        qint64 pos = tables.offset + 2;
        const qint64 end = tables.offset + tables.count;
        if (file.number(tables.offset, 2, false) != 0xffd8)
            return false;
        while (true) {
            if (pos + 2 > end || file.byte(pos) != 0xff || --steps < 0)
                return false;
            const quint32 marker = file.byte(pos + 1);
            if (marker == 0xd9)
                break;
            const bool table = marker == 0xc4 || marker == 0xcc || marker == 0xdb || marker == 0xdd
                               || isAppOrComment(marker);
            const qint64 length = file.big16(pos + 2);
            if (!table || pos + 4 > end || (length < 2 && !isAppOrComment(marker)) || pos + 2 + length > end)
                return false;
            pos += 2 + std::max<qint64>(length, 2);
        }
    }
    const qint64 stripsDown = ceilDiv(height, segment.height());
    qint64 blocks = 0;
    for (qint64 i = 0; i < offsets.count; ++i) {
        const qint64 start = qint64(numbers.item(starts, i, offsets.width));
        const qint64 end = start + std::min<qint64>(qint64(numbers.item(lengths, i, counts.width)), file.size() - start);
        const JpegStream stream = walkJpeg(file, start, end, 8, &steps);
        if (!stream.sound || stream.progressive || stream.arithmetic || stream.scanComponents != stream.components
            || stream.size.width() > segment.width())
            return false;
        const qint64 row = tiled ? 0 : (i % stripsDown) * segment.height();
        const qint64 rows = tiled ? segment.height() : std::min<qint64>(segment.height(), height - row);
        const bool lastStrip = !tiled && row + rows == height && stream.size.width() == segment.width();
        if (stream.size.height() > segment.height() && !lastStrip)
            return false;
        // Only the blocks of the rows asked for are decoded, and must be there.
        const qint64 used = ceilDiv(stream.blocks * std::min<qint64>(rows, stream.size.height()), stream.size.height());
        if (stream.coded * 8 < used)
            return false;
        // Strips that share their bytes count them once.
        blocks += used;
        if (blocks > 8 * file.size())
            return false;
    }
    return true;
}

void inspectTiff(const FileBytes& file, RvPictureHeader& header)
{
    const TiffNumbers numbers{file, file.byte(0) == 'I'};
    // BigTIFF has 8-byte offsets and counts, and entries of 20 bytes.
    const bool big = numbers.at(2, 2) == 43;
    if (big && (numbers.at(4, 2) != 8 || numbers.at(6, 2) != 0))
        return;
    const int offsetWidth = big ? 8 : 4;
    const int entryWidth = big ? 20 : 12;
    const qint64 headerWidth = big ? 16 : 8;
    const quint64 ifd = numbers.at(big ? 8 : 4, offsetWidth);
    if (ifd < quint64(headerWidth) || ifd > quint64(file.size()))
        return;
    const quint64 count = numbers.at(qint64(ifd), big ? 8 : 2);
    const qint64 entries = qint64(ifd) + (big ? 8 : 2);
    if (count > 65535 || !file.has(entries, qint64(count) * entryWidth))
        return;
    static const int typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    TiffArray offsets, counts, tables;
    qint64 width = 0, height = 0, compression = 1, bits = 1, samples = 1, planar = 1, photometric = -1;
    qint64 rowsPerStrip = -1, tileWidth = -1, tileLength = -1, interchange = -1;
    for (qint64 i = 0; i < qint64(count); ++i) {
        const qint64 entry = entries + entryWidth * i;
        const quint32 tag = quint32(numbers.at(entry, 2));
        const quint32 type = quint32(numbers.at(entry + 2, 2));
        const quint64 values = numbers.at(entry + 4, offsetWidth);
        const int typeSize = type < sizeof typeSizes / sizeof *typeSizes ? typeSizes[type] : 0;
        if (typeSize == 0 || values == 0)
            continue;
        const bool inside = values <= quint64(offsetWidth / typeSize);
        const qint64 valueAt = inside ? entry + 4 + offsetWidth : qint64(numbers.at(entry + 4 + offsetWidth, offsetWidth));
        const bool integer = type == 1 || type == 3 || type == 4 || type == 16 || type == 7;
        const bool needed = tag == 256 || tag == 257 || tag == 259 || tag == 273 || tag == 279 || tag == 324
                            || tag == 325 || tag == 322 || tag == 323 || tag == 278 || tag == 347 || tag == 513;
        // The TIFF library skips a tag whose value lies past the end.
        if (!inside && (values > quint64(file.size()) || !file.has(valueAt, qint64(values) * typeSize))) {
            if (needed)
                return;
            continue;
        }
        const qint64 first = integer && type != 7 ? qint64(numbers.at(valueAt, typeSize)) : -1;
        const TiffArray array{valueAt, qint64(values), typeSize};
        switch (tag) {
        case 256: width = first; break;
        case 257: height = first; break;
        case 258: bits = first; break;
        case 259: compression = first; break;
        case 262: photometric = first; break;
        case 277: samples = first; break;
        case 278: rowsPerStrip = first; break;
        case 284: planar = first; break;
        case 322: tileWidth = first; break;
        case 323: tileLength = first; break;
        case 513: interchange = first; break;
        case 273: case 324:
            if (type == 3 || type == 4 || type == 16)
                offsets = array;
            break;
        case 279: case 325:
            if (type == 3 || type == 4 || type == 16)
                counts = array;
            break;
        case 347:
            if (type == 7 || type == 1)
                tables = array;
            break;
        default: break;
        }
    }
    if (!declare(header, width, height))
        return;
    const bool tiled = tileWidth > 0 && tileLength > 0;
    const QSize segment = tiled ? QSize(int(std::min<qint64>(tileWidth, 0x7fffffff)), int(std::min<qint64>(tileLength, 0x7fffffff)))
                                : QSize(header.size.width(), int(rowsPerStrip > 0 ? std::min(rowsPerStrip, height) : height));
    bool jpegChecked = compression != 6 && compression != 7;
    if (offsets.offset >= 0 && counts.offset >= 0 && offsets.count == counts.count) {
        const QByteArray starts = numbers.bytes(offsets);
        const QByteArray lengths = numbers.bytes(counts);
        if (starts.isEmpty() || lengths.isEmpty())
            return;
        // A strip or tile that runs past the end is read as far as it goes,
        // and one that starts past it is read by no reader. Uncompressed
        // ones must hold their rows, which the TIFF library reads whole.
        const qint64 rowBytes = planar == 2 ? ceilDiv(qint64(segment.width()) * bits, 8)
                                            : ceilDiv(qint64(segment.width()) * samples * bits, 8);
        const bool plain = compression == 1 && photometric != 6 && bits > 0 && bits <= 64 && samples > 0
                           && samples <= 0xffff;
        const qint64 stripsDown = ceilDiv(height, segment.height());
        for (qint64 i = 0; i < offsets.count; ++i) {
            const qint64 start = qint64(numbers.item(starts, i, offsets.width));
            if (start < 0 || start > file.size())
                return;
            if (plain) {
                const qint64 row = tiled ? 0 : (i % stripsDown) * segment.height();
                const qint64 rows = tiled ? segment.height() : std::min<qint64>(segment.height(), height - row);
                if (rows > 0 && rows > (file.size() - start) / rowBytes)
                    return;
            }
        }
        if (compression == 7)
            jpegChecked = jpegStripsSound(file, numbers, starts, lengths, offsets, counts, tables, segment, height,
                                          tiled);
    }
    if (compression == 6 && interchange > 0 && interchange < file.size()) {
        // Old-style JPEG is checked where its stream is whole in one place.
        qint64 steps = file.size();
        const JpegStream stream = walkJpeg(file, interchange, file.size(), 8, &steps);
        jpegChecked = stream.sound && !stream.progressive && !stream.arithmetic
                      && stream.scanComponents == stream.components && stream.size.width() <= width
                      && stream.size.height() <= height && stream.coded * 8 >= stream.blocks;
    }
    header.sound = jpegChecked;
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
    // Comments may come before the defines.
    const int defines = std::max(0, int(file.head.indexOf("#define")));
    const qint64 width = numberAfter(file.head, "_width", defines);
    const qint64 height = numberAfter(file.head, "_height", defines);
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
    header.dataBytes = file.size();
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
