#ifndef QUORVIX_PICTUREFORMATS_H
#define QUORVIX_PICTUREFORMATS_H

#include "pictures/pictureheader.h"

#include <QByteArrayList>
#include <QImage>
#include <QSize>
#include <QString>

// The picture formats the program reads and writes. The reader is chosen by a
// file's content, and only these formats count as pictures: other readers that
// happen to be installed (ICNS, TGA, WebP, ...) are never used.
class RvPictureFormats
{
public:
    // What a re-encoding gives: the new file's bytes, or why there are none.
    struct Reencoding
    {
        enum Status { Encoded, NotAPicture, EncodingFailed };
        Status status;
        QByteArray bytes;
    };

    // What the one look at a file before any decoder is given it found.
    struct Checked
    {
        // One of the readable formats, from the first bytes; empty otherwise.
        QByteArray format;
        RvPictureHeader header;
        bool isPicture() const { return !format.isEmpty() && header.sound; }
    };

    // jpeg, tiff, gif, png, bmp, pbm, pgm, ppm, xbm, xpm
    static QByteArrayList readableFormats();
    // Every readable format but GIF.
    static QByteArrayList writableFormats();

    static bool isReadable(const QByteArray& format);
    // The format a file's first bytes show, when it is one of the readable
    // formats; empty otherwise.
    static QByteArray formatOf(const QString& path);
    // The same from a file's first bytes.
    static QByteArray formatOfHead(const QByteArray& head);
    static bool isWritable(const QByteArray& format);

    // Every path that hands a file to a decoder (or asks a reader about it)
    // goes through this first: the format of `device` (random-access, at the
    // start of the file) and its header checked against what it holds. The
    // device is left where it was.
    static Checked check(QIODevice* device);

    // Reads the picture upright (EXIF orientation applied). A non-empty size
    // asks for exactly that size, aspect ratio ignored, decoded at reduced
    // resolution where the reader can. Returns a null image for anything that
    // is not a picture of a readable format.
    static QImage read(const QString& path, const QSize& size = QSize());
    // The same from an open device, read from its current position. Safe on
    // any thread: it touches nothing but the device and the pixels.
    static QImage read(QIODevice* device, const QSize& size = QSize());
    // The same for a device whose check() the caller has already made.
    static QImage read(QIODevice* device, const Checked& checked, const QSize& size);

    // Reads the picture from `source` (open, at its start) and encodes it
    // upright, in the format `targetPath`'s suffix implies, at `quality`.
    // NotAPicture when `source` holds no picture of a readable format,
    // EncodingFailed when the picture cannot be stored in that format. Safe on
    // any thread.
    static Reencoding reencode(QIODevice* source, const QString& targetPath, int quality);
    static Reencoding reencode(QIODevice* source, const Checked& checked, const QString& targetPath, int quality);
    // The most memory re-encoding the picture of `source` (random-access, at
    // the start of the file) into `target` (a format's name) holds at once:
    // the picture, any conversion and the encoded file. 0 for a file that is
    // no picture or would not fit the whole read's budget, which reencode()
    // refuses. The device is left where it was.
    static qint64 reencodingCost(QIODevice* source, const QByteArray& target);
    static qint64 reencodingCost(QIODevice* source, const Checked& checked, const QByteArray& target);

    // Writes a new file in the format the path's suffix implies; fails for a
    // suffix that is not a writable format, for an existing file, and when not
    // every byte reached the file (nothing is left behind then).
    static bool write(const QImage& image, const QString& path, int quality);

    // The picture as write() would store it, for a caller that writes the bytes
    // itself and must know they all reached the disk (the TIFF writer reports
    // success on a full disk). Empty for a suffix that is not a writable format.
    static QByteArray encode(const QImage& image, const QString& path, int quality);

    // The CRC-32 a PNG chunk ends with, of its type and data.
    static quint32 pngCrc(const QByteArray& bytes);

private:
    // Reads a picture that passed check(), within the budget of its kind of
    // read; for a re-encoding into `target`, the writer's share counts too.
    static QImage readAs(QIODevice* device, const Checked& checked, const QSize& size,
                         const QByteArray& target = QByteArray());
};

#endif
