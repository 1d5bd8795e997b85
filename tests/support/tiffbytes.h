#ifndef QUORVIX_TIFFBYTES_H
#define QUORVIX_TIFFBYTES_H

#include <QByteArray>
#include <QImage>
#include <QList>

// TIFF files built entry by entry, classic or BigTIFF, in either byte order,
// with strips of any bytes: what no ordinary writer makes.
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

} // namespace RvTiffBytes

#endif
