/*
 * Shrinks a picture by area averaging while the source arrives as horizontal bands, so a large
 * picture is never converted whole. Two Axis tables, built from the source and target sizes, say
 * which source pixels each target column or row spans and how much the partly covered ones weigh.
 * add takes bands from the top: each source row is reduced across to one sum per target pixel and
 * channel, then added into every target row it overlaps, weighed by the overlap. result divides
 * the sums once every source row has arrived.
 */
#include "pictures/bandedscaling.h"

#include <algorithm>

bool RvBandedScaling::isDeep(QImage::Format format)
{
    // Formats with more than 8 bits of red, and 16-bit grey, are summed as 16-bit samples.
    return QImage::toPixelFormat(format).redSize() > 8 || format == QImage::Format_Grayscale16;
}

RvBandedScaling::Axis::Axis(int from, int to) : from(from), to(to)
{
    // A source pixel is `to` units wide and a target pixel `from` units wide. For example, with
    // from 5 and to 2, target 0 takes pixels 0, 1, 2 weighing 2, 2, 1, and target 1 takes pixels
    // 2, 3, 4 weighing 1, 2, 2; each totals 5.
    for (qint64 t = 0; t < to; ++t) {
        const qint64 begin = t * from, end = begin + from;
        const int s0 = int(begin / to), s1 = int((end - 1) / to);
        first.push_back(s0);
        last.push_back(s1);
        head.push_back(quint64(std::min((s0 + 1) * qint64(to), end) - begin));
        // When one source pixel holds the whole target pixel, tail is 0 and head is the full
        // `from`.
        tail.push_back(s1 > s0 ? quint64(end - s1 * qint64(to)) : 0);
        widest = std::max(widest, qint64(s1) - s0 + 1);
    }
}

RvBandedScaling::RvBandedScaling(const QSize& from, const QSize& to)
    : across(from.width(), to.width()), down(from.height(), to.height()), to(to)
{
}

namespace {

// The format the toolkit's smooth scaling works in.
QImage::Format scalingFormat(QImage::Format format, bool alpha)
{
    if (RvBandedScaling::isDeep(format))
        return alpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

} // namespace

template<typename Sample, int channels, typename Inner>
void RvBandedScaling::addRow(const Sample* line)
{
    // The target rows this source row covers, and by how much.
    const qint64 begin = rowsAdded * down.to, end = begin + down.to;
    const int firstTarget = int(begin / down.from);
    const int lastTarget = int(std::min((end - 1) / down.from, qint64(to.height() - 1)));
    quint64* out = reduced.data();
    // Every sum adds whole pixels, weighed once at the end: the first and
    // last pixels count by what they cover.
    for (int t = 0; t < to.width(); ++t, out += channels) {
        const int s0 = across.first[size_t(t)], s1 = across.last[size_t(t)];
        Inner inner[channels] = {};
        const Sample* pixel = line + (s0 + 1) * channels;
        const Sample* const last = line + s1 * channels;
        // Summed in locals of their own, which the compiler keeps in registers.
        if constexpr (channels == 4) {
            Inner c0 = 0, c1 = 0, c2 = 0, c3 = 0;
            for (; pixel < last; pixel += 4) {
                c0 += pixel[0];
                c1 += pixel[1];
                c2 += pixel[2];
                c3 += pixel[3];
            }
            inner[0] = c0;
            inner[1] = c1;
            inner[2] = c2;
            inner[3] = c3;
        } else {
            Inner c0 = 0;
            for (; pixel < last; ++pixel)
                c0 += *pixel;
            inner[0] = c0;
        }
        const quint64 head = across.head[size_t(t)], tail = across.tail[size_t(t)];
        for (int c = 0; c < channels; ++c) {
            // Inner pixels weigh `to`, their full width, so the weights of each output total
            // across.from.
            out[c] = quint64(inner[c]) * quint64(across.to) + head * line[s0 * channels + c]
                     + (s1 > s0 ? tail * line[s1 * channels + c] : 0);
        }
    }
    for (int target = firstTarget; target <= lastTarget; ++target) {
        // Summed over all source rows, a target row's weights total down.from, so every sum ends
        // up as the average times across.from times down.from.
        const qint64 covered = std::min(end, (target + 1) * down.from) - std::max(begin, target * down.from);
        if (covered <= 0)
            continue;
        quint64* sum = &sums[size_t(target) * reduced.size()];
        for (size_t i = 0; i < reduced.size(); ++i)
            sum[i] += quint64(covered) * reduced[i];
    }
    ++rowsAdded;
}

template<typename Sample, int channels>
void RvBandedScaling::addRows(const QImage& band, int rows)
{
    for (int row = 0; row < rows; ++row) {
        const Sample* line = reinterpret_cast<const Sample*>(band.constScanLine(row));
        // Sums of 32 bits where no target pixel spans enough pixels to overflow them.
        if (across.widest < 65536)
            addRow<Sample, channels, quint32>(line);
        else
            addRow<Sample, channels, quint64>(line);
    }
}

void RvBandedScaling::add(const QImage& band)
{
    if (band.isNull() || band.width() != across.from)
        return;
    // The first accepted band fixes the format, alpha, colour space and channel count for the
    // whole run; later bands of another format are skipped.
    if (format == QImage::Format_Invalid) {
        format = band.format();
        hasAlpha = band.hasAlphaChannel();
        colorSpace = band.colorSpace();
        // Grey levels and the formats the toolkit scales in are summed as
        // they stand; every other format is converted a band at a time.
        switch (format) {
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
            channels = 1;
            break;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64_Premultiplied:
            channels = 4;
            break;
        default:
            // For example, an 8-bit indexed band is summed as premultiplied ARGB32.
            work = isDeep(format) ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied;
            channels = 4;
        }
        reduced.assign(size_t(to.width()) * size_t(channels), 0);
        sums.assign(reduced.size() * size_t(to.height()), 0);
    }
    if (band.format() != format)
        return;
    // Rows past the source height are dropped, so a too-tall last band adds only the missing rows.
    const int rows = int(std::min<qint64>(band.height(), down.from - rowsAdded));
    if (format == QImage::Format_Indexed8) {
        // Looked up in the palette premultiplied, a row at a time.
        QList<QRgb> palette = band.colorTable();
        // Padded with black to 256 entries, so every index byte finds a colour.
        palette.resize(256, qRgb(0, 0, 0));
        for (QRgb& colour : palette)
            colour = qPremultiply(colour);
        std::vector<QRgb> colours(size_t(band.width()));
        for (int y = 0; y < rows; ++y) {
            const uchar* line = band.constScanLine(y);
            for (size_t x = 0; x < colours.size(); ++x)
                colours[x] = palette[line[x]];
            const quint8* samples = reinterpret_cast<const quint8*>(colours.data());
            if (across.widest < 65536)
                addRow<quint8, 4, quint32>(samples);
            else
                addRow<quint8, 4, quint64>(samples);
        }
        return;
    }
    const QList<QRgb> palette = band.colorTable();
    // Converted a few rows at a time, so that a conversion costs little memory.
    for (int y = 0; y < rows; y += bandRows) {
        const int count = std::min(bandRows, rows - y);
        // Wraps the band's own rows without copying; only the conversion allocates, for at most
        // bandRows rows.
        QImage part(band.constScanLine(y), band.width(), count, band.bytesPerLine(), format);
        part.setColorTable(palette);
        if (work != QImage::Format_Invalid)
            part = part.convertToFormat(work);
        const QImage::Format summed = part.format();
        if (summed == QImage::Format_Grayscale8)
            addRows<quint8, 1>(part, count);
        else if (summed == QImage::Format_Grayscale16)
            addRows<quint16, 1>(part, count);
        else if (isDeep(summed))
            addRows<quint16, 4>(part, count);
        else
            addRows<quint8, 4>(part, count);
    }
}

QImage RvBandedScaling::result() const
{
    // Stays a null picture until every source row has arrived.
    if (format == QImage::Format_Invalid || rowsAdded != down.from)
        return QImage();
    const QImage::Format summed = work != QImage::Format_Invalid ? work : format;
    QImage scaled(to, summed);
    if (scaled.isNull())
        return QImage();
    const quint64 total = quint64(across.from) * quint64(down.from);
    const size_t rowSums = reduced.size();
    const bool deep = isDeep(summed);
    for (int y = 0; y < to.height(); ++y) {
        const quint64* sum = &sums[size_t(y) * rowSums];
        uchar* line = scaled.scanLine(y);
        for (size_t i = 0; i < rowSums; ++i) {
            // Rounded to nearest: for example, a sum of 7 over a total of 2 gives 4.
            quint64 value = (sum[i] + total / 2) / total;
            // The toolkit's premultiplying can leave a colour above its
            // alpha (16-bit pictures): what is averaged keeps to it.
            if (channels == 4 && i % 4 != 3)
                value = std::min(value, (sum[i - i % 4 + 3] + total / 2) / total);
            if (deep)
                reinterpret_cast<quint16*>(line)[i] = quint16(value);
            else
                line[i] = uchar(value);
        }
    }
    scaled.setColorSpace(colorSpace);
    const QImage::Format target = scalingFormat(format, hasAlpha);
    return scaled.format() == target ? scaled : scaled.convertToFormat(target);
}

QImage RvBandedScaling::scaled(const QImage& source, const QSize& size)
{
    // The whole picture goes in as a single band.
    RvBandedScaling scaling(source.size(), size);
    scaling.add(source);
    return scaling.result();
}
