#ifndef QUORVIX_PICTURECOMPARE_H
#define QUORVIX_PICTURECOMPARE_H

#include <QImage>

// The pixels alone, to compare two reads of one picture: 32-bit ARGB with
// no colour space or text (16-bit pictures are rounded alike on both sides).
QImage rvPicturePixels(const QImage& image);

// The mean difference of the channels of two pictures of one size (255 for
// pictures of different sizes), for reads that may differ by their scaling.
double rvMeanDifference(const QImage& a, const QImage& b);

#endif
