#ifndef QUORVIX_COMPACTIMAGE_H
#define QUORVIX_COMPACTIMAGE_H

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QSize>

// A picture kept losslessly in a fraction of its pixels' memory: unpack()
// gives back the same format, pixels, colour table, colour space and
// resolution. Photo-like pixels are predicted from their neighbours and the
// residuals Rice-coded; formats of other depths are deflated whole.
// Packing and unpacking touch nothing but the pixels: safe on any thread.
class RvCompactImage
{
public:
    RvCompactImage() = default;

    static RvCompactImage pack(const QImage& image);
    QImage unpack() const;

    bool isNull() const { return dimensions.isEmpty(); }
    QSize size() const { return dimensions; }
    // What the packed pixels take.
    qsizetype byteCount() const { return bytes.size(); }
    // The packed pixels, and the same picture from other ones (damaged ones
    // unpack to some picture of the same size and format, or to none).
    const QByteArray& packedBytes() const { return bytes; }
    RvCompactImage withPackedBytes(const QByteArray& packed) const;

private:
    // The readers' socket carries packed pictures whole.
    friend class RvReaderWire;

    enum Coding : quint8 { Planes, Deflated };

    QSize dimensions;
    QImage::Format format = QImage::Format_Invalid;
    Coding coding = Planes;
    QByteArray bytes;
    QList<QRgb> colorTable;
    QColorSpace colorSpace;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

#endif
