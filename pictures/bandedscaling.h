#ifndef QUORVIX_BANDEDSCALING_H
#define QUORVIX_BANDEDSCALING_H

#include <QImage>
#include <QSize>

// Scaling of big pictures by averaging, a band of rows at a time: the
// toolkit's own scaling converts the whole picture to 32 or 64 bits a pixel
// first, which for a big picture of few bits costs many times its pixels.
// Safe on any thread.
class RvBandedScaling
{
public:
    // Rows of pixels that scale a band at a time.
    static constexpr int bandRows = 32;

    // `source` scaled to `size`, in the format the toolkit's smooth scaling
    // gives (grey levels are averaged as they stand, without a conversion).
    static QImage scaled(const QImage& source, const QSize& size);

    // Whether the toolkit works on 16 bits a channel for this format.
    static bool isDeep(QImage::Format format);
};

#endif
