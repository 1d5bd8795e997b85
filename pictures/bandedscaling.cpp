#include "pictures/bandedscaling.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

bool RvBandedScaling::isDeep(QImage::Format format)
{
    return QImage::toPixelFormat(format).redSize() > 8 || format == QImage::Format_Grayscale16;
}

namespace {

// Along one axis, the share of each source pixel in each of `to` pixels
// reduced or enlarged from `from`: every target pixel averages the stretch of
// source it covers.
struct Coverage
{
    Coverage(int from, int to) : first(to), count(to)
    {
        const double step = double(from) / to;
        for (int t = 0; t < to; ++t) {
            const double begin = t * step, end = std::min((t + 1) * step, double(from));
            first[t] = std::min(int(begin), from - 1);
            const int last = std::max(first[t], std::min(int(std::ceil(end)) - 1, from - 1));
            count[t] = last - first[t] + 1;
            start.push_back(int(weights.size()));
            for (int s = first[t]; s <= last; ++s) {
                const double covered = std::min(end, s + 1.0) - std::max(begin, double(s));
                weights.push_back(float(std::max(covered, 0.0) / (end - begin)));
            }
        }
    }
    std::vector<int> first, count, start;
    std::vector<float> weights;
};

// Adds one pixel, weighted, to its channel sums: premultiplied colours, or a
// grey level alone.
inline void addChannels(const QRgb* line, int x, float weight, float* sum)
{
    const QRgb pixel = line[x];
    sum[0] += weight * qRed(pixel);
    sum[1] += weight * qGreen(pixel);
    sum[2] += weight * qBlue(pixel);
    sum[3] += weight * qAlpha(pixel);
}

inline void addChannels(const QRgba64* line, int x, float weight, float* sum)
{
    const QRgba64 pixel = line[x];
    sum[0] += weight * pixel.red();
    sum[1] += weight * pixel.green();
    sum[2] += weight * pixel.blue();
    sum[3] += weight * pixel.alpha();
}

template<typename Grey>
inline void addChannels(const Grey* line, int x, float weight, float* sum)
{
    sum[0] += weight * line[x];
}

template<typename Pixel>
constexpr int channelsOf = std::is_same_v<Pixel, QRgb> || std::is_same_v<Pixel, QRgba64> ? 4 : 1;

// Scales `source` to `size` by averaging, a band of rows at a time in
// `work` (the source's own rows where it is invalid): the toolkit's own
// scaling converts the whole picture to 32 or 64 bits a pixel first, which
// for a big picture of few bits costs many times its pixels. Gives a picture
// in `work`, or in the source's format. Safe on any thread.
template<typename Pixel>
QImage scaledInBands(const QImage& source, const QSize& size, QImage::Format work)
{
    constexpr int channels = channelsOf<Pixel>;
    const int width = source.width(), height = source.height();
    const Coverage across(width, size.width()), down(height, size.height());
    // The target rows each source row adds to, with its weight there.
    std::vector<std::vector<std::pair<int, float>>> targetsOf(static_cast<size_t>(height));
    for (int t = 0; t < size.height(); ++t) {
        for (int k = 0; k < down.count[t]; ++k)
            targetsOf[size_t(down.first[t] + k)].push_back({t, down.weights[size_t(down.start[t] + k)]});
    }
    const size_t rowFloats = size_t(size.width()) * channels;
    std::vector<float> sums(rowFloats * size.height(), 0.0f);
    std::vector<float> reduced(rowFloats);
    const QList<QRgb> palette = source.colorTable();
    for (int y = 0; y < height; y += RvBandedScaling::bandRows) {
        const int rows = std::min(RvBandedScaling::bandRows, height - y);
        QImage converted;
        if (work != QImage::Format_Invalid) {
            QImage band(source.constScanLine(y), width, rows, source.bytesPerLine(), source.format());
            band.setColorTable(palette);
            converted = band.convertToFormat(work);
        }
        for (int row = 0; row < rows; ++row) {
            const auto& targets = targetsOf[size_t(y + row)];
            if (targets.empty())
                continue;
            const Pixel* line = reinterpret_cast<const Pixel*>(
                converted.isNull() ? source.constScanLine(y + row) : converted.constScanLine(row));
            std::fill(reduced.begin(), reduced.end(), 0.0f);
            for (int t = 0; t < size.width(); ++t) {
                float* sum = &reduced[size_t(t) * channels];
                const float* weight = &across.weights[size_t(across.start[t])];
                for (int k = 0; k < across.count[t]; ++k)
                    addChannels(line, across.first[t] + k, weight[k], sum);
            }
            for (const auto& [target, weight] : targets) {
                float* sum = &sums[size_t(target) * rowFloats];
                for (size_t i = 0; i < rowFloats; ++i)
                    sum[i] += weight * reduced[i];
            }
        }
    }
    QImage scaled(size, work != QImage::Format_Invalid ? work : source.format());
    if (scaled.isNull())
        return QImage();
    for (int y = 0; y < size.height(); ++y) {
        Pixel* line = reinterpret_cast<Pixel*>(scaled.scanLine(y));
        const float* sum = &sums[size_t(y) * rowFloats];
        for (int x = 0; x < size.width(); ++x, sum += channels) {
            auto channel = [&](int i, float top) { return std::clamp(sum[i] + 0.5f, 0.0f, top); };
            if constexpr (std::is_same_v<Pixel, QRgb>) {
                const int alpha = int(channel(3, 255));
                auto premultiplied = [&](int i) { return std::min(int(channel(i, 255)), alpha); };
                line[x] = qRgba(premultiplied(0), premultiplied(1), premultiplied(2), alpha);
            } else if constexpr (std::is_same_v<Pixel, QRgba64>) {
                const quint16 alpha = quint16(channel(3, 65535));
                auto premultiplied = [&](int i) { return std::min(quint16(channel(i, 65535)), alpha); };
                line[x] = qRgba64(premultiplied(0), premultiplied(1), premultiplied(2), alpha);
            } else {
                line[x] = Pixel(channel(0, float(std::numeric_limits<Pixel>::max())));
            }
        }
    }
    scaled.setColorSpace(source.colorSpace());
    return scaled;
}

// The format the toolkit's smooth scaling works in.
QImage::Format scalingFormat(const QImage::Format format, bool alpha)
{
    if (RvBandedScaling::isDeep(format))
        return alpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

} // namespace

QImage RvBandedScaling::scaled(const QImage& source, const QSize& size)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format target = scalingFormat(source.format(), alpha);
    QImage scaled;
    // Grey levels are averaged as they stand, without a conversion.
    if (source.format() == QImage::Format_Grayscale8)
        scaled = scaledInBands<quint8>(source, size, QImage::Format_Invalid);
    else if (source.format() == QImage::Format_Grayscale16)
        scaled = scaledInBands<quint16>(source, size, QImage::Format_Invalid);
    else if (RvBandedScaling::isDeep(source.format()))
        scaled = scaledInBands<QRgba64>(source, size, QImage::Format_RGBA64_Premultiplied);
    else
        scaled = scaledInBands<QRgb>(source, size, QImage::Format_ARGB32_Premultiplied);
    return scaled.format() == target ? scaled : scaled.convertToFormat(target);
}
