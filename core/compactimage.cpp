/*
 * Turns a QImage into a smaller in-memory form and back without loss. Formats of 8, 24 or 32 bits
 * per pixel are split into byte planes, and the second plane is subtracted from the first and
 * third when there are three or more. Each plane is then stored as one constant byte, as a
 * predictive Rice code or as raw bytes. Other formats are deflated whole. unpack reads the same
 * layout back and returns a null image when a record's kind or length does not fit the bytes left.
 */
#include "core/compactimage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bytes per pixel of the formats that are coded as byte planes; 0 for the others.
int planeCount(QImage::Format format)
{
    // A 1x1 image is built only to ask the format's bit depth; Format_RGB32 reports 32 and gets 4
    // planes, while Format_RGB16 reports 16 and is deflated.
    switch (QImage(1, 1, format).depth()) {
    case 8:
        return 1;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// The first byte of each plane's record. ConstantPlane is followed by one sample, RicePlane by a
// 4-byte big-endian length and the code, and RawPlane by width*height samples.
enum PlaneKind : uint8_t { ConstantPlane, RicePlane, RawPlane };

// The escape of a unary part this long is followed by the value in 8 bits.
const int UnaryLimit = 24;
// Activity classes per plane: 0 for a flat neighbourhood, otherwise the activity's bit length
// capped at 7.
const int Contexts = 8;

// Packs bit fields most significant bit first, appending each byte as soon as its 8 bits are
// complete.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out(out) {}
    void put(uint32_t value, int count)
    {
        // count <= 32; fewer than 8 bits wait in the accumulator between calls.
        accumulator = (accumulator << count) | (value & ((uint64_t(1) << count) - 1));
        pending += count;
        // The top 8 pending bits become the next byte; the mask afterwards drops them, so fewer
        // than 8 bits remain after each call.
        while (pending >= 8) {
            pending -= 8;
            out.push_back(uint8_t(accumulator >> pending));
        }
        accumulator &= (uint64_t(1) << pending) - 1;
    }
    // Steps of at most 24 keep (1u << step) - 1 within 32 bits.
    void ones(int count)
    {
        while (count > 0) {
            const int step = std::min(count, 24);
            put((1u << step) - 1, step);
            count -= step;
        }
    }
    // Pads the last byte with zero bits; the reader also reads zeros past the end, so the padding
    // decodes consistently.
    void finish()
    {
        if (pending > 0)
            put(0, 8 - pending);
    }

private:
    std::vector<uint8_t>& out;
    uint64_t accumulator = 0;
    int pending = 0;
};

// Reads the writer's fields from a 64-bit buffer whose top bit is the next unread bit.
class BitReader
{
public:
    BitReader(const uint8_t* begin, const uint8_t* end) : next(begin), end(end) {}
    // Keeps at least 57 bits at the top of the buffer; past the end it reads zeros.
    void refill()
    {
        while (available <= 56) {
            buffer |= uint64_t(next < end ? *next++ : 0) << (56 - available);
            available += 8;
        }
    }
    // Counts leading ones as the leading zeros of the complement; an all-ones buffer counts 64.
    // The cap makes an escape read as exactly UnaryLimit.
    int leadingOnes(int limit) const
    {
        const uint64_t inverted = ~buffer;
        const int ones = inverted ? __builtin_clzll(inverted) : 64;
        return std::min(ones, limit);
    }
    // take(0) returns early because shifting a 64-bit value by 64 is undefined.
    uint32_t take(int count)
    {
        if (count == 0)
            return 0;
        const uint32_t value = uint32_t(buffer >> (64 - count));
        skip(count);
        return value;
    }
    void skip(int count)
    {
        buffer <<= count;
        available -= count;
    }

private:
    const uint8_t* next;
    const uint8_t* end;
    uint64_t buffer = 0;
    int available = 0;
};

// Running mean of the residuals per context of local activity, as LOCO-I keeps it.
struct Context
{
    // Starts as if one mapped residual of 4 had been seen, so the first k is 2.
    int sum = 4;
    int count = 1;
    // The smallest shift, at most 7, for which count << k reaches sum. For sum 40 and count 5 the
    // tries are 5, 10, 20 and 40, giving k = 3.
    int k() const
    {
        int k = 0;
        while ((count << k) < sum && k < 7)
            ++k;
        return k;
    }
    void update(int mapped)
    {
        sum += mapped;
        // Halving both at 64 samples keeps the mean while weighting recent residuals more. With
        // mapped values at most 255, sum stays small.
        if (++count == 64) {
            sum >>= 1;
            count >>= 1;
        }
    }
};

// The median edge detector's prediction of a sample, and the context of its
// neighbourhood. a: left, b: above, c: above left.
inline void predict(const uint8_t* plane, int width, int x, int y, int& prediction, int& context)
{
    int a, b, c;
    // On the first row only the left neighbour exists, so above and above left copy it; the very
    // first sample is predicted as 0.
    if (y == 0) {
        a = x > 0 ? plane[x - 1] : 0;
        b = c = a;
    } else {
        const uint8_t* above = plane + size_t(y - 1) * width;
        b = above[x];
        if (x > 0) {
            a = plane[size_t(y) * width + x - 1];
            c = above[x - 1];
        } else {
            // In the first column the above sample stands in for left and above left.
            a = c = b;
        }
    }
    // When c is at or above both neighbours the smaller is taken, when it is at or below both the
    // larger, otherwise a + b - c. For a=10 and b=20, c=30 predicts 10 and c=15 predicts 15.
    if (c >= std::max(a, b))
        prediction = std::min(a, b);
    else if (c <= std::min(a, b))
        prediction = std::max(a, b);
    else
        prediction = a + b - c;
    const int activity = std::abs(a - c) + std::abs(b - c);
    // For activity 5 the bit length is 3, giving context 3; any activity of 64 or more lands in
    // context 7.
    context = activity == 0 ? 0 : std::min(Contexts - 1, 32 - __builtin_clz(unsigned(activity)));
}

// Both coders walk the samples in row order and update the same contexts, because prediction and k
// depend only on samples already known on both sides.
void encodePlane(const uint8_t* plane, int width, int height, std::vector<uint8_t>& out)
{
    Context contexts[Contexts];
    BitWriter writer(out);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int prediction, context;
            predict(plane, width, x, y, prediction, context);
            // The difference wraps to a signed byte and is added back modulo 256; sample 5 with
            // prediction 250 gives residual 11.
            const int residual = int8_t(uint8_t(plane[size_t(y) * width + x] - prediction));
            // Interleaves 0, -1, 1, -2, 2 as 0, 1, 2, 3, 4, so small magnitudes get short codes;
            // -128 maps to 255.
            const int mapped = residual >= 0 ? 2 * residual : -2 * residual - 1;
            Context& state = contexts[context];
            const int k = state.k();
            const int unary = mapped >> k;
            // mapped >> k goes out in unary ones ended by a zero, followed by the low k bits;
            // mapped 13 with k 2 writes 111, 0, 01.
            if (unary < UnaryLimit) {
                writer.ones(unary);
                writer.put(0, 1);
                writer.put(uint32_t(mapped), k);
            } else {
                // The escape works because mapped never exceeds 255, so 8 bits always hold it.
                writer.ones(UnaryLimit);
                writer.put(uint32_t(mapped), 8);
            }
            state.update(mapped);
        }
    }
    writer.finish();
}

void decodePlane(const uint8_t* begin, const uint8_t* end, int width, int height, uint8_t* plane)
{
    Context contexts[Contexts];
    BitReader reader(begin, end);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int prediction, context;
            predict(plane, width, x, y, prediction, context);
            Context& state = contexts[context];
            const int k = state.k();
            // One refill per sample suffices: a code takes at most 32 bits, and the buffer then
            // holds at least 57.
            reader.refill();
            const int unary = reader.leadingOnes(UnaryLimit);
            int mapped;
            if (unary < UnaryLimit) {
                reader.skip(unary + 1);
                mapped = (unary << k) | int(reader.take(k));
            } else {
                reader.skip(UnaryLimit);
                mapped = int(reader.take(8));
            }
            // Undoes the interleave: odd values are negative, so 5 gives -3 and 4 gives 2.
            const int residual = (mapped & 1) ? -((mapped + 1) >> 1) : mapped >> 1;
            plane[size_t(y) * width + x] = uint8_t(prediction + residual);
            state.update(mapped);
        }
    }
}

// A big-endian 4-byte length, read back by readInt.
void appendInt(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

uint32_t readInt(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

} // namespace

RvCompactImage RvCompactImage::pack(const QImage& image)
{
    RvCompactImage packed;
    if (image.isNull())
        return packed;
    packed.dimensions = image.size();
    packed.format = image.format();
    packed.colorTable = image.colorTable();
    packed.colorSpace = image.colorSpace();
    packed.dotsPerMeterX = image.dotsPerMeterX();
    packed.dotsPerMeterY = image.dotsPerMeterY();

    const int width = image.width(), height = image.height();
    const int planes = planeCount(image.format());
    // Here the lines are deflated with their padding included, at level 1, the fastest.
    if (planes == 0) {
        packed.coding = Deflated;
        QByteArray raw;
        raw.reserve(qsizetype(image.bytesPerLine()) * height);
        for (int y = 0; y < height; ++y)
            raw.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.bytesPerLine());
        packed.bytes = qCompress(raw, 1);
        return packed;
    }

    // One byte plane per byte of a pixel; green taken from red and blue
    // (or from whichever bytes surround the second one), where the colours of
    // a photo mostly move together.
    const size_t area = size_t(width) * height;
    // Planes lie one after another, so plane p starts at p * area; scan-line padding is dropped.
    std::vector<uint8_t> plane(area * planes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            for (int p = 0; p < planes; ++p)
                plane[p * area + size_t(y) * width + x] = line[x * planes + p];
        }
    }
    // The subtraction is modulo 256 and is undone in unpack by adding back; samples 200 and 180
    // store 20.
    if (planes >= 3) {
        for (size_t i = 0; i < area; ++i) {
            plane[i] = uint8_t(plane[i] - plane[area + i]);
            plane[2 * area + i] = uint8_t(plane[2 * area + i] - plane[area + i]);
        }
    }

    std::vector<uint8_t> out;
    std::vector<uint8_t> coded;
    for (int p = 0; p < planes; ++p) {
        const uint8_t* samples = plane.data() + p * area;
        // A plane of one repeated value costs two bytes.
        if (std::all_of(samples, samples + area, [&](uint8_t s) { return s == samples[0]; })) {
            out.push_back(ConstantPlane);
            out.push_back(samples[0]);
            continue;
        }
        coded.clear();
        encodePlane(samples, width, height, coded);
        // The Rice code is kept only when shorter than the samples, so a plane record never
        // exceeds area + 4 bytes.
        if (coded.size() < area) {
            out.push_back(RicePlane);
            appendInt(out, uint32_t(coded.size()));
            out.insert(out.end(), coded.begin(), coded.end());
        } else {
            out.push_back(RawPlane);
            out.insert(out.end(), samples, samples + area);
        }
    }
    packed.coding = Planes;
    packed.bytes = QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
    return packed;
}

QImage RvCompactImage::unpack() const
{
    if (isNull())
        return QImage();
    const int width = dimensions.width(), height = dimensions.height();
    QImage image(dimensions, format);
    if (image.isNull())
        return QImage();
    image.setColorTable(colorTable);
    image.setColorSpace(colorSpace);
    image.setDotsPerMeterX(dotsPerMeterX);
    image.setDotsPerMeterY(dotsPerMeterY);

    if (coding == Deflated) {
        const QByteArray raw = qUncompress(bytes);
        const qsizetype line = image.bytesPerLine();
        // A length mismatch, including a failed qUncompress that yields an empty array, gives a
        // null image.
        if (raw.size() != line * height)
            return QImage();
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), raw.constData() + line * y, size_t(line));
        return image;
    }

    const int planes = planeCount(format);
    const size_t area = size_t(width) * height;
    std::vector<uint8_t> plane(area * planes);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint8_t* end = at + bytes.size();
    for (int p = 0; p < planes; ++p) {
        uint8_t* samples = plane.data() + p * area;
        // Each record is checked against the bytes left before it is read; an unknown kind or a
        // short record gives a null image.
        if (at >= end)
            return QImage();
        const uint8_t kind = *at++;
        if (kind == ConstantPlane && at < end) {
            std::fill(samples, samples + area, *at++);
        } else if (kind == RicePlane && end - at >= 4) {
            const uint32_t length = readInt(at);
            at += 4;
            if (uint32_t(end - at) < length)
                return QImage();
            // The decoder reads zeros past the given end, so a short code cannot read beyond this
            // record.
            decodePlane(at, at + length, width, height, samples);
            at += length;
        } else if (kind == RawPlane && size_t(end - at) >= area) {
            std::memcpy(samples, at, area);
            at += area;
        } else {
            return QImage();
        }
    }
    // The transform is undone only after every plane is decoded, because the first and third
    // depend on the second.
    if (planes >= 3) {
        for (size_t i = 0; i < area; ++i) {
            plane[i] = uint8_t(plane[i] + plane[area + i]);
            plane[2 * area + i] = uint8_t(plane[2 * area + i] + plane[area + i]);
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            for (int p = 0; p < planes; ++p)
                line[x * planes + p] = plane[p * area + size_t(y) * width + x];
        }
    }
    return image;
}
