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

} // namespace RvHostileFiles

#endif
