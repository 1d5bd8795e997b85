#include "pictures/writertails.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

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

} // namespace

void RvWriterTails::clear(QByteArray& bytes, const QByteArray& format)
{
    if (format == "bmp")
        clearBmpTails(bytes);
    else if (format == "tiff")
        clearTiffTails(bytes);
}
