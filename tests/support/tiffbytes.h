#ifndef QUORVIX_TIFFBYTES_H
#define QUORVIX_TIFFBYTES_H

#include <QByteArray>
#include <QList>

// TIFF files built byte by byte, little-endian, for tests that need layouts
// the toolkit's writer does not make (planes, shared strips) or pictures far
// bigger than their files.
namespace RvTiffBytes {

struct Layout
{
    quint32 width = 1;
    quint32 height = 1;
    quint16 bitsPerSample = 8;
    quint16 samples = 1;
    // 0 white is zero, 1 black is zero, 2 RGB, 3 palette.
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

QByteArray tiff(const Layout& layout);
// A picture of one sample a pixel in a single uncompressed strip.
QByteArray tiff(quint32 width, quint32 height, quint16 bitsPerSample, quint16 photometric, const QByteArray& pixels);

// `raw` deflated as a TIFF strip holds it.
QByteArray deflated(const QByteArray& raw);
// `raw` in PackBits runs (repeated bytes alone are packed).
QByteArray packBits(const QByteArray& raw);

} // namespace RvTiffBytes

#endif
