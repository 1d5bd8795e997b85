#ifndef QUORVIX_JPEGCODEC_H
#define QUORVIX_JPEGCODEC_H

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

class QIODevice;

// JPEG through libjpeg itself, where the toolkit's reader cannot be bounded:
// the decoder's own memory has a ceiling (a progressive file holds every
// coefficient of the picture at once), the decoded picture has one too, and a
// re-encoding streams rows from the decoder to the encoder instead of holding
// the picture. Reads give the same pixels as the toolkit's JPEG reader with
// automatic turning: the same reduced decode, smooth scaling and EXIF turn.
// Safe on any thread.
class RvJpegCodec
{
public:
    struct Limits
    {
        // The decoder's working memory (coefficients of a progressive file).
        qint64 workBytes;
        // The decoded picture.
        qint64 imageBytes;
        // Bytes of the file the byte rules may count, from its start to the
        // end of the picture's data; 0: all the device holds.
        qint64 dataBytes = 0;
        // The most a re-encoding that turns a quarter holds of the picture
        // at once, decoding the file again for each part; 0: its own
        // choice.
        qint64 heldBandBytes = 0;
        // The most the coefficients of such a file take kept, for its parts
        // to be made from them instead of the file; 0: its own choice,
        // negative: never kept.
        qint64 keptBytes = 0;
    };

    // Reads the JPEG at the device's position, upright. A valid size asks for
    // exactly that size, decoded at the smallest reduced resolution that is
    // not below it. Null when the file is no JPEG or exceeds the limits.
    static QImage read(QIODevice* device, const QSize& size, const Limits& limits);

    enum Transcoding { Transcoded, NotAPicture, EncodingFailed };
    // Re-encodes the JPEG at the device's position at `quality` into `bytes`,
    // upright, as the toolkit's JPEG writer would store the decoded and
    // turned picture. Rows stream from decoder to encoder; a photo that must
    // be turned is held once, at three bytes a pixel (one for grey), a huge
    // one turned a quarter a few bands of columns at a time, made from its
    // coefficients decoded once and kept packed or, when they do not fit
    // that way, from the file decoded again for each; NotAPicture when the
    // whole picture and the decoder's own memory pass the limit.
    static Transcoding transcode(QIODevice* device, int quality, const Limits& limits, QByteArray* bytes);

    // The toolkit's reading of an EXIF orientation tag.
    static QImageIOHandler::Transformations orientation(const QByteArray& exif);
    // Turns a picture as the toolkit's automatic turning does, keeping its
    // colour space (which the toolkit's quarter turn drops).
    static void turn(QImage& image, QImageIOHandler::Transformations transformation);
};

#endif
