/*
 * Turns one-bit pictures a quarter turn in 8x8 blocks of bits. Each block gathers one byte from
 * eight source rows, transposes them as a 64-bit word and scatters the result into eight turned
 * rows. Tiles of 64 rows by 64 bytes go through a faster path that stores each turned row's share
 * as one 8-byte word, and partial tiles go through a byte path.
 */
#include "pictures/bilevelturn.h"

#include "pictures/largepages.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>

namespace {

// Transposes an 8x8 block of bits: byte i (from the top) is row i, its bit j
// (from the top) column j.
inline quint64 transposedBits(quint64 x)
{
    // Three exchanges across the diagonal: single bits within 2x2 squares, then 2x2 squares within
    // 4x4, then 4x4 squares within the whole 8x8 block.
    quint64 t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

} // namespace

QImage RvBilevelTurn::quarterTurned(const QImage& image, bool clockwise)
{
    const int width = image.width(), height = image.height();
    // The turned picture is `height` pixels wide and `width` rows tall.
    QImage out = RvLargePages::image(height, width, image.format());
    if (out.isNull())
        return out;
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    // In the LSB format the leftmost pixel is bit 0, so its bytes are reversed into MSB order
    // before the transpose and reversed back after it.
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
            // The word store needs little-endian order so that byte k of the word lands k bytes
            // into the row. `top` is a multiple of 64, so the store starts at byte `top / 8` and
            // its 8 bytes never pass the written bytes.
            if (top + tileRows <= height && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                // A whole tile gives each turned row eight bytes: they are
                // gathered and stored as one word.
                const uchar* rows[tileRows];
                for (int r = 0; r < tileRows; ++r)
                    rows[r] = in + inStride * (clockwise ? height - 1 - (top + r) : top + r);
                for (int column = left; column < std::min(left + tileColumns, columns); ++column) {
                    quint64 words[8] = {};
                    for (int k = 0; k < 8; ++k) {
                        quint64 block = 0;
                        for (int r = 0; r < 8; ++r)
                            block = (block << 8) | reversed(rows[8 * k + r][column]);
                        block = transposedBits(block);
                        for (int i = 0; i < 8; ++i)
                            words[i] |= reversed((block >> (56 - 8 * i)) & 0xff) << (8 * k);
                    }
                    const int x = column * 8;
                    // The last byte column may hold padding bits past `width`, and these make no
                    // turned row.
                    for (int i = 0; i < 8 && x + i < width; ++i) {
                        const int row = clockwise ? x + i : width - 1 - (x + i);
                        std::memcpy(turned + outStride * row + top / 8, &words[i], 8);
                    }
                }
                continue;
            }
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
    // With a height of 100, each turned row has 13 written bytes, and the rest of its stride is
    // zeroed.
    for (int row = 0; row < width; ++row)
        std::fill(turned + outStride * row + written, turned + outStride * (row + 1), uchar(0));
    // The colour table keeps the meaning of the 0 and 1 bits.
    out.setColorTable(image.colorTable());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.setColorSpace(image.colorSpace());
    return out;
}
