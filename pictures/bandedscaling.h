#ifndef QUORVIX_BANDEDSCALING_H
#define QUORVIX_BANDEDSCALING_H

#include <QColorSpace>
#include <QImage>
#include <QSize>

#include <vector>

// Scaling of big pictures by averaging, a band of rows at a time: the
// toolkit's own scaling converts the whole picture to 32 or 64 bits a pixel
// first, which for a big picture of few bits costs many times its pixels.
// The bands may come from a picture held whole or from a reader that decodes
// a few rows at a time. Safe on any thread.
class RvBandedScaling
{
public:
    // Rows of pixels that scale a band at a time.
    static constexpr int bandRows = 32;

    // Scales a picture of `from` pixels to `to`, its bands added in order.
    RvBandedScaling(const QSize& from, const QSize& to);

    // Adds the picture's next rows; every band of a picture has one format.
    void add(const QImage& band);
    // The scaled picture once every row is added, in the format the
    // toolkit's smooth scaling gives (grey levels are averaged as they stand,
    // without a conversion); null when rows are missing.
    QImage result() const;

    // `source` scaled to `size` the same way.
    static QImage scaled(const QImage& source, const QSize& size);

    // Whether the toolkit works on 16 bits a channel for this format.
    static bool isDeep(QImage::Format format);

private:
    // Along one axis, the source pixels each target pixel covers, in units
    // where a source pixel is `to` long and a target pixel `from`: the first
    // and last pixel count by what they cover, those between them whole.
    struct Axis
    {
        Axis(int from, int to);
        qint64 from, to;
        std::vector<int> first, last;
        std::vector<quint64> head, tail;
        // The most source pixels one target pixel covers.
        qint64 widest = 0;
    };

    // Adds one source row of `channels` samples a pixel, summed in `Inner`.
    template<typename Sample, int channels, typename Inner>
    void addRow(const Sample* line);
    template<typename Sample, int channels>
    void addRows(const QImage& band, int rows);

    Axis across, down;
    QSize to;
    QImage::Format format = QImage::Format_Invalid;
    QImage::Format work = QImage::Format_Invalid;
    int channels = 0;
    bool hasAlpha = false;
    QColorSpace colorSpace;
    int rowsAdded = 0;
    // The weighted sums of every target pixel's channels, and one source
    // row's reduced across.
    std::vector<quint64> sums, reduced;
};

#endif
