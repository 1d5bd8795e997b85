/*
 * Assembles raw picture bytes for tests: integer fields in either byte order feed PNG chunks and
 * headers, a BMP with both headers and a zeroed palette, and a little-endian TIFF with one strip.
 * encoded() runs Qt's writers into memory, and write() saves bytes, returning the path or an empty
 * string.
 */
#include "support/picturebytes.h"

#include "pictures/pictureformats.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

// Four bytes, most significant first, as PNG lengths and CRCs need.
QByteArray RvPictureBytes::big32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The lowest `width` bytes, least significant first; higher bytes are dropped, e.g.
// little(0x12345, 2) gives 45 23.
QByteArray RvPictureBytes::little(quint32 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

QByteArray RvPictureBytes::pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The length covers the data alone, while the CRC covers type and data.
    return big32(quint32(data.size())) + type + data + big32(RvPictureFormats::pngCrc(type + data));
}

QByteArray RvPictureBytes::pngHeader(quint32 width, quint32 height, char depth, char colour)
{
    // After width, height, depth and colour type come three zero bytes for compression, filter and
    // interlace.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
           + pngChunk("IHDR", big32(width) + big32(height) + QByteArray(1, depth) + QByteArray(1, colour)
                                  + QByteArray(3, '\0'));
}

QByteArray RvPictureBytes::bmp(qint32 width, qint32 height, int bits, int compression, const QByteArray& pixels)
{
    // Four bytes per palette entry at 8 bits or fewer: 8 bits gives 1024, so the pixels start at
    // 14 + 40 + 1024 = 1078.
    const int palette = bits <= 8 ? 4 << bits : 0;
    const quint32 offset = 14 + 40 + palette;
    return QByteArray("BM") + little(offset + pixels.size(), 4) + little(0, 4) + little(offset, 4) + little(40, 4)
           + little(quint32(width), 4) + little(quint32(height), 4) + little(1, 2) + little(bits, 2)
           + little(compression, 4) + little(pixels.size(), 4) + little(2835, 4) + little(2835, 4)
           + little(0, 4) + little(0, 4) + QByteArray(palette, '\0') + pixels;
}

QByteArray RvPictureBytes::tiff(quint32 width, quint32 height, quint32 stripBytes)
{
    const int entries = 8;
    // 8 header bytes, a 2-byte count, 8 entries of 12 bytes and a 4-byte next offset: the strip
    // starts at 110, holding 64 bytes whatever `stripBytes` says.
    const quint32 stripAt = 8 + 2 + entries * 12 + 4;
    auto entry = [](int tag, int type, quint32 count, quint32 value) {
        return little(tag, 2) + little(type, 2) + little(count, 4) + little(value, 4);
    };
    return QByteArray("II*\0", 4) + little(8, 4) + little(entries, 2) + entry(256, 4, 1, width)
           + entry(257, 4, 1, height) + entry(258, 3, 1, 8) + entry(259, 3, 1, 1) + entry(262, 3, 1, 1)
           + entry(273, 4, 1, stripAt) + entry(278, 4, 1, height) + entry(279, 4, 1, stripBytes) + little(0, 4)
           + QByteArray(64, '\x7f');
}

QByteArray RvPictureBytes::encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // An empty array when the writer fails; the meaning of `quality` is up to the format's writer.
    return writer.write(image) ? bytes : QByteArray();
}

QString RvPictureBytes::write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open or a short write gives an empty string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}
