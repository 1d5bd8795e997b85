#include "core/pictureformats.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>

namespace {

QByteArray normalised(QByteArray format)
{
    format = format.toLower();
    if (format == "jpg")
        return "jpeg";
    if (format == "tif")
        return "tiff";
    return format;
}

} // namespace

QByteArrayList RvPictureFormats::readableFormats()
{
    return {"jpeg", "tiff", "gif", "png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
}

QByteArrayList RvPictureFormats::writableFormats()
{
    return {"jpeg", "tiff", "png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
}

bool RvPictureFormats::isReadable(const QByteArray& format)
{
    return readableFormats().contains(normalised(format));
}

bool RvPictureFormats::isWritable(const QByteArray& format)
{
    return writableFormats().contains(normalised(format));
}

QImage RvPictureFormats::read(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!isReadable(reader.format()))
        return QImage();
    reader.setAutoTransform(true);
    if (size.isValid()) {
        // The scaled size applies before the orientation turn, so a turned
        // photo is decoded at the transposed size to come out as asked.
        QSize decoded = size;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            decoded.transpose();
        reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

bool RvPictureFormats::write(const QImage& image, const QString& path, int quality)
{
    const QByteArray format = normalised(QFileInfo(path).suffix().toLatin1());
    if (!isWritable(format))
        return false;
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    return writer.write(image);
}
