#ifndef QUORVIX_TIFFBYTES_H
#define QUORVIX_TIFFBYTES_H

#include <QByteArray>
#include <QImage>
#include <QList>

// TIFF files built entry by entry, classic or BigTIFF, in either byte order,
// with strips of any bytes: what no ordinary writer makes (planes, shared
// strips, strips past the end, pictures far bigger than their files).
namespace RvTiffBytes {

// One directory entry; `bytes` holds the value of an ASCII or UNDEFINED one.
struct Entry
{
    quint16 tag;
    quint16 type;
    QList<quint64> values;
    QByteArray bytes = QByteArray();
    // Where the value lies when it does not fit the entry: after the
    // directory, or at this offset (past the end, say).
    qint64 at = -1;
};

struct Layout
{
    bool big = false;
    bool little = true;
    // Added to the last strip's byte count.
    quint64 lastCountExtra = 0;
};

// The strips first, then the directory and the values that do not fit in it.
// StripOffsets (273) and StripByteCounts (279) are made from `strips`, or
// TileOffsets and TileByteCounts where `entries` hold a TileWidth, unless
// `entries` hold them. The first strip starts at 8 (16 in BigTIFF).
QByteArray tiff(const QList<Entry>& entries, const QList<QByteArray>& strips, const Layout& layout = {});

// An 8-bit RGB picture in uncompressed strips of `rowsPerStrip` rows.
QByteArray rgb(const QImage& picture, int rowsPerStrip, const Layout& layout = {},
               const QList<Entry>& extra = {});

// A YCbCr picture in strips that are each a whole JPEG file, as they are
// given (compression 7).
QByteArray jpegStrips(QSize size, int rowsPerStrip, const QList<QByteArray>& strips,
                      const QList<Entry>& extra = {});

// A picture's layout, for pictures(): little-endian classic TIFF.
struct Picture
{
    quint32 width = 1;
    quint32 height = 1;
    quint16 bitsPerSample = 8;
    quint16 samples = 1;
    // 0 white is zero, 1 black is zero, 2 RGB, 3 palette (a grey ramp).
    quint16 photometric = 1;
    // 1 none, 8 deflate, 32773 PackBits.
    quint16 compression = 1;
    // 2: each sample in a plane of its own.
    quint16 planar = 1;
    quint16 orientation = 1;
    // The last sample is an unassociated alpha.
    bool alpha = false;
    quint32 rowsPerStrip = 1;
    // The bytes of each strip, planes one after the other; a single strip is
    // shared by every strip of the picture.
    QList<QByteArray> strips;
};

QByteArray picture(const Picture& picture);
// A picture of one sample a pixel in a single uncompressed strip.
QByteArray picture(quint32 width, quint32 height, quint16 bitsPerSample, quint16 photometric, const QByteArray& pixels);

// `raw` deflated as a TIFF strip holds it.
QByteArray deflated(const QByteArray& raw);
// `raw` in PackBits runs (repeated bytes alone are packed).
QByteArray packBits(const QByteArray& raw);

} // namespace RvTiffBytes

#endif
