#ifndef QUORVIX_PICTUREBYTES_H
#define QUORVIX_PICTUREBYTES_H

#include <QByteArray>
#include <QString>

class QImage;

// Picture files built byte by byte, for tests of what the program makes of
// headers that lie.
namespace RvPictureBytes {

QByteArray big32(quint32 value);
// `value` in `width` bytes, least significant first.
QByteArray little(quint32 value, int width);

QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// The signature and the header chunk of a PNG.
QByteArray pngHeader(quint32 width, quint32 height, char depth, char colour);

// A BMP with a palette of zeros where `bits` is 8 or less; `pixels` is its data as it stands.
QByteArray bmp(qint32 width, qint32 height, int bits, int compression, const QByteArray& pixels);

// An uncompressed grey TIFF of one strip at the end of the file.
QByteArray tiff(quint32 width, quint32 height, quint32 stripBytes);

// `image` encoded in `format` by the toolkit's writer; empty when it failed.
QByteArray encoded(const QImage& image, const char* format, int quality = 90);

// Writes `bytes` to a new file; the path, or empty when it failed.
QString write(const QString& path, const QByteArray& bytes);

} // namespace RvPictureBytes

#endif
