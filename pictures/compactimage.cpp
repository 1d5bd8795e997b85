#include "pictures/compactimage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bytes per pixel of the formats that are coded as byte planes; 0 for the others.
int planeCount(QImage::Format format)
{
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

enum PlaneKind : uint8_t { ConstantPlane, RicePlane, RawPlane };

// The escape of a unary part this long is followed by the value in 8 bits.
const int UnaryLimit = 24;
const int Contexts = 8;

class BitWriter
{
public:
    // `out` has room for every byte the writer can give and 8 more.
    explicit BitWriter(uint8_t* out) : begin(out), next(out) {}
    __attribute__((always_inline)) void put(uint32_t value, int count)
    {
        // count <= 32. Whole bytes go out at every call, without a branch:
        // fewer than 8 bits wait, and the bits above them fall off the top.
        accumulator = (accumulator << count) | (value & ((uint64_t(1) << count) - 1));
        pending += count;
        const uint64_t word = __builtin_bswap64((accumulator << 1) << (63 - pending));
        std::memcpy(next, &word, 8);
        next += pending >> 3;
        pending &= 7;
    }
    // The number of bytes written, the last one padded with zeros.
    size_t finish()
    {
        if (pending > 0)
            *next++ = uint8_t(accumulator << (8 - pending));
        return size_t(next - begin);
    }

private:
    uint8_t* begin;
    uint8_t* next;
    uint64_t accumulator = 0;
    int pending = 0;
};

class BitReader
{
public:
    BitReader(const uint8_t* begin, const uint8_t* end) : next(begin), end(end) {}
    // Keeps at least 57 bits at the top of the buffer; past the end it reads zeros.
    __attribute__((always_inline)) void refill()
    {
        if (available > 56)
            return;
        if (end - next >= 8) {
            uint64_t word;
            std::memcpy(&word, next, 8);
            word = __builtin_bswap64(word);
            const int bytes = (64 - available) >> 3;
            buffer |= (word >> (64 - 8 * bytes)) << (64 - 8 * bytes - available);
            next += bytes;
            available += 8 * bytes;
            return;
        }
        while (available <= 56) {
            buffer |= uint64_t(next < end ? *next++ : 0) << (56 - available);
            available += 8;
        }
    }
    int leadingOnes(int limit) const
    {
        const uint64_t inverted = ~buffer;
        const int ones = inverted ? __builtin_clzll(inverted) : 64;
        return std::min(ones, limit);
    }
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

// Running mean of the coded values per context, as LOCO-I keeps it, and the
// Rice parameter it gives: the least k with count * 2^k >= sum.
struct Context
{
    int sum = 4;
    int count = 1;
    int k(int limit) const
    {
        // Without branches; sum | 1 keeps clz defined when the sum halves to 0.
        const int floor = std::max(__builtin_clz(unsigned(count)) - __builtin_clz(unsigned(sum) | 1u), 0);
        const int k = floor + ((count << floor) < sum ? 1 : 0);
        return std::min(k, limit);
    }
    void update(int value)
    {
        sum += value;
        if (++count == 64) {
            sum >>= 1;
            count >>= 1;
        }
    }
};

// The context of a sample: the activity of its left (a), upper (b) and upper
// left (c) neighbours, 0 where all three are equal.
struct ContextTable
{
    constexpr ContextTable() : of()
    {
        for (int activity = 1; activity < 512; ++activity) {
            int bits = 0;
            while ((activity >> bits) != 0)
                ++bits;
            of[activity] = uint8_t(bits < Contexts - 1 ? bits : Contexts - 1);
        }
    }
    uint8_t of[512];
};
constexpr ContextTable contextTable;

inline int contextOf(int a, int b, int c)
{
    return contextTable.of[std::abs(a - c) + std::abs(b - c)];
}

// The median edge detector's prediction.
inline int predict(int a, int b, int c)
{
    // Written to compile without branches: the edges of a photo are unpredictable.
    const int high = std::max(a, b), low = std::min(a, b);
    const int inside = a + b - c;
    const int clampedHigh = c >= high ? low : inside;
    return c <= low ? high : clampedHigh;
}

const int RunContext = Contexts;

// Codes a plane line by line, from left to right, unless a line repeats the
// one above (as in an enlarged picture). Where the three neighbours agree,
// the run of samples equal to the left one is coded as its length, and the
// sample that ends it (if the line goes on) as a single sample; elsewhere
// each sample is its residual from the prediction. The encoder and the
// decoder walk the same way.
// The first line sees its left neighbour (0 at first) as all three
// neighbours, the first column of the others the sample above: both always
// start a run, so they are coded outside the inner loop.
template<typename Samples, typename Coder>
__attribute__((always_inline)) inline void codeFirstLine(Samples* line, int width, Coder& coder)
{
    int x = 0;
    int left = 0;
    for (;;) {
        x += coder.run(line + x, width - x, left);
        if (x == width)
            break;
        coder.sample(line[x], left, left, left);
        left = line[x];
        if (++x == width)
            break;
    }
}

template<typename Samples, typename Coder>
__attribute__((always_inline)) inline void codePlane(Samples* plane, int width, int height, Coder& coder)
{
    codeFirstLine(plane, width, coder);
    for (int y = 1; y < height; ++y) {
        Samples* line = plane + size_t(y) * width;
        const uint8_t* above = line - width;
        if (coder.repeats(line, above, width))
            continue;
        int x = coder.run(line, width, above[0]);
        if (x == width)
            continue;
        // The sample that ends a run is coded as a sample, whatever its neighbours.
        if (x == 0)
            coder.sample(line[0], above[0], above[0], above[0]);
        else
            coder.sample(line[x], line[x - 1], above[x], above[x - 1]);
        ++x;
        while (x < width) {
            int a = line[x - 1], b = above[x], c = above[x - 1];
            if (a == b && b == c) {
                x += coder.run(line + x, width - x, a);
                if (x == width)
                    break;
                a = line[x - 1];
                b = above[x];
                c = above[x - 1];
            }
            coder.sample(line[x], a, b, c);
            ++x;
        }
    }
}

// What the encoder needs of each sample of a line but its contexts' state,
// which depends on the pixels alone and so is worked out for the whole line
// first: whether its left, upper and upper left neighbours agree (a run
// starts there), its residual's Rice value, and its context.
class LineFacts
{
public:
    explicit LineFacts(int width)
        : storage(new uint8_t[3 * (size_t(width) + Padding)]), flat(storage.get()),
          mapped(flat + width + Padding), context(mapped + width + Padding)
    {
    }

    // For x in [1, width); reads up to 16 bytes past either line.
    void of(const uint8_t* line, const uint8_t* above, int width)
    {
        int x = 1;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; x < width; x += 8) {
            const auto load = [&](const uint8_t* at) {
                return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
            };
            const __m128i a = load(line + x - 1), b = load(above + x), c = load(above + x - 1);
            const __m128i sample = load(line + x);
            // predict(): c <= low gives high, else c >= high gives low, else a + b - c.
            const __m128i high = _mm_max_epi16(a, b), low = _mm_min_epi16(a, b);
            const __m128i inside = _mm_sub_epi16(_mm_add_epi16(a, b), c);
            const __m128i belowHigh = _mm_cmpgt_epi16(high, c);
            const __m128i clampedHigh = _mm_or_si128(_mm_and_si128(belowHigh, inside), _mm_andnot_si128(belowHigh, low));
            const __m128i aboveLow = _mm_cmpgt_epi16(c, low);
            const __m128i predicted = _mm_or_si128(_mm_and_si128(aboveLow, clampedHigh), _mm_andnot_si128(aboveLow, high));
            // The residual as a signed byte, folded to 0..255.
            const __m128i residual = _mm_srai_epi16(_mm_slli_epi16(_mm_sub_epi16(sample, predicted), 8), 8);
            const __m128i folded = _mm_xor_si128(_mm_slli_epi16(residual, 1), _mm_srai_epi16(residual, 15));
            // contextOf(): the bit length of |a - c| + |b - c|, at most Contexts - 1.
            const auto absolute = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
            const __m128i activity = _mm_add_epi16(absolute(_mm_sub_epi16(a, c)), absolute(_mm_sub_epi16(b, c)));
            __m128i bits = zero;
            for (int limit = 0; limit < 64; limit = 2 * limit + 1)
                bits = _mm_sub_epi16(bits, _mm_cmpgt_epi16(activity, _mm_set1_epi16(short(limit))));
            const __m128i agree = _mm_and_si128(_mm_cmpeq_epi16(a, b), _mm_cmpeq_epi16(b, c));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(flat + x), _mm_packs_epi16(agree, zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mapped + x), _mm_packus_epi16(folded, zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(context + x), _mm_packus_epi16(bits, zero));
        }
#endif
        for (; x < width; ++x) {
            const int a = line[x - 1], b = above[x], c = above[x - 1];
            flat[x] = a == b && b == c ? 0xff : 0;
            mapped[x] = uint8_t(foldedResidual(line[x], a, b, c));
            context[x] = uint8_t(contextOf(a, b, c));
        }
    }

    static int foldedResidual(int sample, int a, int b, int c)
    {
        const int residual = int8_t(uint8_t(sample - predict(a, b, c)));
        return int(uint32_t(residual) << 1) ^ (residual >> 31);
    }

    // Lines are read this far past their end.
    static constexpr int Padding = 16;

private:
    std::unique_ptr<uint8_t[]> storage;

public:
    uint8_t* flat;
    uint8_t* mapped;
    uint8_t* context;
};

class PlaneEncoder
{
public:
    explicit PlaneEncoder(uint8_t* out) : writer(out) {}

    bool repeats(const uint8_t* line, const uint8_t* above, int width)
    {
        const bool repeated = std::memcmp(line, above, size_t(width)) == 0;
        writer.put(repeated ? 1 : 0, 1);
        return repeated;
    }
    int run(const uint8_t* samples, int room, int value) { return putRun(writer, samples, room, value); }
    void sample(uint8_t sample, int a, int b, int c)
    {
        putMapped(writer, LineFacts::foldedResidual(sample, a, b, c), contextOf(a, b, c));
    }

    // A line below the first, as codePlane() walks it, from what `facts`
    // worked out of it.
    __attribute__((always_inline)) void line(const uint8_t* line, const uint8_t* above, int width,
                                             const LineFacts& facts)
    {
        // Its own copy of the writer, which the bytes it writes cannot
        // overwrite: kept in registers.
        BitWriter out = writer;
        int x = putRun(out, line, width, above[0]);
        if (x < width) {
            if (x == 0)
                putMapped(out, LineFacts::foldedResidual(line[0], above[0], above[0], above[0]), 0);
            else
                putMapped(out, facts.mapped[x], facts.context[x]);
            ++x;
        }
        while (x < width) {
            if (facts.flat[x]) {
                x += putRun(out, line + x, width - x, line[x - 1]);
                if (x == width)
                    break;
            }
            putMapped(out, facts.mapped[x], facts.context[x]);
            ++x;
        }
        writer = out;
    }
    size_t finish() { return writer.finish(); }

private:
    __attribute__((always_inline)) void putMapped(BitWriter& out, int mapped, int context)
    {
        Context& state = contexts[context];
        const int k = state.k(7);
        const int unary = mapped >> k;
        if (unary < UnaryLimit) {
            // The same bits as putRice() gives, in one go: at most 31 of them.
            out.put((((1u << unary) - 1) << (k + 1)) | (uint32_t(mapped) & ((1u << k) - 1)), unary + 1 + k);
        } else {
            putRice(out, uint32_t(mapped), k, 8);
        }
        state.update(mapped);
    }

    // The run of samples equal to `value`, at most `room` long; reads up to
    // 16 bytes past the room.
    __attribute__((always_inline)) int putRun(BitWriter& out, const uint8_t* samples, int room, int value)
    {
        int run = 0;
#ifdef __SSE2__
        const __m128i wanted = _mm_set1_epi8(char(value));
        for (;;) {
            const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + run));
            const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(got, wanted))) & 0xffffu;
            if (differ) {
                run += __builtin_ctz(differ);
                break;
            }
            run += 16;
            if (run >= room)
                break;
        }
        run = std::min(run, room);
#else
        while (run < room && samples[run] == value)
            ++run;
#endif
        Context& state = contexts[RunContext];
        putRice(out, uint32_t(run), state.k(UnaryLimit), 32);
        state.update(run);
        return run;
    }

    // unary ones and a zero, then the k low bits; past the unary limit, the
    // escape and the value in full.
    __attribute__((always_inline)) static void putRice(BitWriter& out, uint32_t value, int k, int escapeBits)
    {
        const uint32_t unary = value >> k;
        if (unary < uint32_t(UnaryLimit)) {
            out.put(((1u << unary) - 1) << 1, int(unary) + 1);
            out.put(value, k);
        } else {
            out.put((1u << UnaryLimit) - 1, UnaryLimit);
            if (escapeBits > 16)
                out.put(value >> 16, escapeBits - 16);
            out.put(value, std::min(escapeBits, 16));
        }
    }

    BitWriter writer;
    Context contexts[Contexts + 1];
};

class PlaneDecoder
{
public:
    PlaneDecoder(const uint8_t* begin, const uint8_t* end) : reader(begin, end) {}

    bool repeats(uint8_t* line, const uint8_t* above, int width)
    {
        reader.refill();
        if (!reader.take(1))
            return false;
        std::memcpy(line, above, size_t(width));
        return true;
    }
    __attribute__((always_inline)) int run(uint8_t* samples, int room, int value)
    {
        const int run = takeRun(room);
        std::memset(samples, value, size_t(run));
        return run;
    }
    __attribute__((always_inline)) void sample(uint8_t& sample, int a, int b, int c) { sample = takeSample(a, b, c); }

private:
    __attribute__((always_inline)) uint8_t takeSample(int a, int b, int c)
    {
        Context& state = contexts[contextOf(a, b, c)];
        const int mapped = int(takeRice(state.k(7), 8));
        state.update(mapped);
        const int residual = (mapped >> 1) ^ -(mapped & 1);
        return uint8_t(predict(a, b, c) + residual);
    }

    // A damaged length never writes past the line, nor grows the running
    // sum past what the coder's own runs give (it would overflow).
    __attribute__((always_inline)) int takeRun(int room)
    {
        Context& state = contexts[RunContext];
        const int length = int(std::min<uint32_t>(takeRice(state.k(UnaryLimit), 32), uint32_t(room)));
        state.update(length);
        return length;
    }

    __attribute__((always_inline)) uint32_t takeRice(int k, int escapeBits)
    {
        reader.refill();
        const int unary = reader.leadingOnes(UnaryLimit);
        if (unary < UnaryLimit) {
            reader.skip(unary + 1);
            return (uint32_t(unary) << k) | reader.take(k);
        }
        reader.skip(UnaryLimit);
        const uint32_t high = escapeBits > 16 ? reader.take(escapeBits - 16) << 16 : 0;
        return high | reader.take(std::min(escapeBits, 16));
    }

    BitReader reader;
    Context contexts[Contexts + 1];
};

// Returns the bytes written to `out`, which has room for 4 bytes a sample and
// more; the same bits as codePlane() with the encoder would give. Reads up to
// LineFacts::Padding bytes past the plane.
__attribute__((always_inline)) inline size_t encodePlaneAs(const uint8_t* plane, int width, int height, uint8_t* out)
{
    PlaneEncoder encoder(out);
    codeFirstLine(plane, width, encoder);
    LineFacts facts(width);
    for (int y = 1; y < height; ++y) {
        const uint8_t* line = plane + size_t(y) * width;
        const uint8_t* above = line - width;
        if (encoder.repeats(line, above, width))
            continue;
        facts.of(line, above, width);
        encoder.line(line, above, width, facts);
    }
    return encoder.finish();
}

#if defined(__x86_64__) || defined(__i386__)
bool hasBitInstructions()
{
    static const bool has = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("lzcnt");
    return has;
}

// The same walk with the bit instructions of the processors of the last ten
// years: shifts by a register and leading-zero counts in one step each, which
// the coder does several times a sample.
__attribute__((target("bmi2,lzcnt"))) size_t encodePlaneWithBitInstructions(const uint8_t* plane, int width,
                                                                           int height, uint8_t* out)
{
    return encodePlaneAs(plane, width, height, out);
}
#endif

size_t encodePlane(const uint8_t* plane, int width, int height, uint8_t* out)
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasBitInstructions())
        return encodePlaneWithBitInstructions(plane, width, height, out);
#endif
    return encodePlaneAs(plane, width, height, out);
}

__attribute__((always_inline)) inline void decodePlaneAs(const uint8_t* begin, const uint8_t* end, int width,
                                                         int height, uint8_t* plane)
{
    PlaneDecoder decoder(begin, end);
    codePlane(plane, width, height, decoder);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("bmi2,lzcnt"))) void decodePlaneWithBitInstructions(const uint8_t* begin, const uint8_t* end,
                                                                         int width, int height, uint8_t* plane)
{
    decodePlaneAs(begin, end, width, height, plane);
}
#endif

void decodePlane(const uint8_t* begin, const uint8_t* end, int width, int height, uint8_t* plane)
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasBitInstructions())
        return decodePlaneWithBitInstructions(begin, end, width, height, plane);
#endif
    decodePlaneAs(begin, end, width, height, plane);
}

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
    // Uninitialised: every byte is written before it is read, the padding
    // the encoder reads past the last line (and never uses) here.
    std::unique_ptr<uint8_t[]> plane(new uint8_t[area * planes + LineFacts::Padding]);
    std::memset(plane.get() + area * planes, 0, LineFacts::Padding);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = image.constScanLine(y);
        uint8_t* row = plane.get() + size_t(y) * width;
        if (planes == 1) {
            std::memcpy(row, line, size_t(width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = line + x * planes;
            row[x] = uint8_t(pixel[0] - pixel[1]);
            row[area + x] = pixel[1];
            row[2 * area + x] = uint8_t(pixel[2] - pixel[1]);
            if (planes == 4)
                row[3 * area + x] = pixel[3];
        }
    }

    std::vector<uint8_t> out;
    out.reserve(planes * (area + 5));
    // A plane that codes to more than its raw bytes is kept raw, so the coder
    // never needs more room than this: 32 bits per sample at the very worst.
    std::unique_ptr<uint8_t[]> coded(new uint8_t[area * 4 + 16]);
    for (int p = 0; p < planes; ++p) {
        const uint8_t* samples = plane.get() + p * area;
        if (std::all_of(samples, samples + area, [&](uint8_t s) { return s == samples[0]; })) {
            out.push_back(ConstantPlane);
            out.push_back(samples[0]);
            continue;
        }
        const size_t length = encodePlane(samples, width, height, coded.get());
        if (length < area) {
            out.push_back(RicePlane);
            appendInt(out, uint32_t(length));
            out.insert(out.end(), coded.get(), coded.get() + length);
        } else {
            out.push_back(RawPlane);
            out.insert(out.end(), samples, samples + area);
        }
    }
    packed.coding = Planes;
    packed.bytes = QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
    return packed;
}

RvCompactImage RvCompactImage::withPackedBytes(const QByteArray& packed) const
{
    RvCompactImage other = *this;
    other.bytes = packed;
    return other;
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
        if (raw.size() != line * height)
            return QImage();
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), raw.constData() + line * y, size_t(line));
        return image;
    }

    const int planes = planeCount(format);
    const size_t area = size_t(width) * height;
    std::unique_ptr<uint8_t[]> plane(new uint8_t[area * planes + LineFacts::Padding]);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint8_t* end = at + bytes.size();
    for (int p = 0; p < planes; ++p) {
        uint8_t* samples = plane.get() + p * area;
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
            decodePlane(at, at + length, width, height, samples);
            at += length;
        } else if (kind == RawPlane && size_t(end - at) >= area) {
            std::memcpy(samples, at, area);
            at += area;
        } else {
            return QImage();
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* line = image.scanLine(y);
        const uint8_t* row = plane.get() + size_t(y) * width;
        if (planes == 1) {
            std::memcpy(line, row, size_t(width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = line + x * planes;
            const uint8_t green = row[area + x];
            pixel[0] = uint8_t(row[x] + green);
            pixel[1] = green;
            pixel[2] = uint8_t(row[2 * area + x] + green);
            if (planes == 4)
                pixel[3] = row[3 * area + x];
        }
    }
    return image;
}
