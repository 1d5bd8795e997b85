#ifndef QUORVIX_HOSTILEFILES_H
#define QUORVIX_HOSTILEFILES_H

#include <QByteArray>
#include <QImage>

#include <vector>

// A file made to cost far more than it holds, by its maker.
struct RvHostileFile
{
    const char* name;
    QByteArray (*make)();
};

// The files of every round of attack on the picture reading, for the tests of
// each decoder and for those of the whole program.
namespace RvHostileFiles {

// A picture of one colour, grey or not.
QImage flat(int width, int height, bool grey);
// Noise over a plasma-like pattern: detail in every block.
QImage detailed(int width, int height, bool grey = false);
// `count` empty JPEG segments, their markers taken in turn from `markers`.
QByteArray emptySegments(int count, const std::vector<int>& markers);

// JPEGs of scans by the hundred over huge declared pictures, arithmetic-coded
// data that ends at once or early, empty segments by the ten thousand, and
// arithmetic refinement scans. None is a picture.
extern const std::vector<RvHostileFile> forgedJpegs;
// Run-length and LZW data that paint far more than they hold, sizes whose
// products overflow. None is a picture.
extern const std::vector<RvHostileFile> otherFormats;
// Small PNGs with text chunks that would inflate to megabytes: pictures.
extern const std::vector<RvHostileFile> textPngs;
// Headers that lie or declare huge pictures. None is a picture.
extern const std::vector<RvHostileFile> lyingHeaders;

// A 125-byte arithmetic-coded JPEG declaring 65500x65500, then zeros after
// its end to 262 KB: as many bytes as one for every 256 blocks.
QByteArray paddedArithmetic();
// Files whose cost their headers alone cannot bound, which the checks refuse
// at once: that JPEG, JPEG inside TIFF in progressive strips of 99 scans,
// and a TIFF of 1,000 JPEG strips that all point at one strip's bytes. None
// is a picture.
extern const std::vector<RvHostileFile> costlyStrips;

// A TIFF of `width` x `height`, its strips of 64 rows of a few shades all
// sharing one strip's bytes (deflated for compression 8, else PackBits).
QByteArray bigTiff(quint32 width, quint32 height, quint16 bits, quint16 samples, quint16 photometric,
                   quint16 compression, quint16 orientation = 1);
// Big pictures in small files, for the memory and time their reads take:
// 16-bit grey PNG, 8- and 16-bit RGBA, palette, PackBits and one-bit TIFFs,
// an RLE BMP. Each is a picture, though a copy may keep it as it is.
extern const std::vector<RvHostileFile> bigPictures;

} // namespace RvHostileFiles

#endif
