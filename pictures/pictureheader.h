#ifndef QUORVIX_PICTUREHEADER_H
#define QUORVIX_PICTUREHEADER_H

#include <QByteArray>
#include <QList>
#include <QSize>

#include <utility>

class QIODevice;

// What a picture file's header declares, checked against what the file holds
// before any decoder is given the file: a decoder trusts the header and
// allocates for the declared picture, so a tiny file declaring a huge one
// would cost seconds and gigabytes. A file is unsound when a chunk, segment or
// table runs past its end, or when it is too short to hold the declared
// pixels even at the best compression its format allows.
class RvPictureHeader
{
public:
    // Reads the header of `device` (a random-access device at the start of a
    // file of `format`, one of the readable formats) and leaves the device
    // where it was.
    static RvPictureHeader inspect(QIODevice* device, const QByteArray& format);

    bool sound = false;
    // The declared picture size (the logical screen for GIF).
    QSize size;
    // Byte ranges (offset from the start, length) no decoder is given: PNG
    // text chunks, which the program never shows and which the PNG library
    // would inflate to megabytes each.
    QList<std::pair<qint64, qint64>> skipped;
    // JPEG: whether the picture is coded in several scans (the decoder then
    // holds every coefficient of the picture at once).
    bool progressive = false;
    // JPEG: the number of 8x8 blocks of all components, and their sampling.
    qint64 blocks = 0;
    // Bytes from the start of the file to the end of the picture's data: a
    // JPEG's end marker, or where its coded data stops. The file's size where
    // no end is found, for other formats, and for a JPEG whose coded data
    // reach one byte a block before an end is seen (no figure counts more).
    qint64 dataBytes = 0;

    qint64 pixels() const { return qint64(size.width()) * size.height(); }
};

#endif
