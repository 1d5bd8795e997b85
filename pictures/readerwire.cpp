/*
 * Packs and unpacks the payloads passed between the program and its picture readers. Writer
 * appends 64-bit integers in their in-memory byte order and length-prefixed byte strings. Reader
 * takes them back in the same order and fails for good on any short or out-of-range field.
 * largestPayload and isValid bound a header before its payload is read. fieldsOf with
 * compactImage, and toBytes with checked, are pairs whose field order must match exactly.
 */
#include "pictures/readerwire.h"

#include <cstring>

namespace {

// A re-encoded picture is at most what the whole read may hold, and then some
// for a format larger than its pixels.
constexpr uint32_t LargestEncoding = uint32_t(5) << 28;

int64_t bitsPerPixel(QImage::Format format)
{
    return QImage::toPixelFormat(format).bitsPerPixel();
}

} // namespace

// Requests from the program (fromReader false) carry at most 256 bytes, or none. A reader's
// Started or Forked carries 16 and a Result up to LargestEncoding. Any other type gives 0.
uint32_t RvReaderWire::largestPayload(uint32_t type, bool fromReader)
{
    if (!fromReader) {
        switch (type) {
        case Thumbnail:
        case Reencode:
            return 256;
        case Check:
        case Go:
        case Fork:
            return 0;
        }
        return 0;
    }
    switch (type) {
    case Ready:
        return 0;
    case Started:
    case Forked:
        return 16;
    case Result:
        return LargestEncoding;
    }
    return 0;
}

bool RvReaderWire::isValid(const Header& header, bool fromReader)
{
    if (header.magic != Magic || header.spare != 0)
        return false;
    // These ranges rely on the enum values being contiguous (1 to 5 for requests, 16 to 19 for
    // answers), so a new type outside them is rejected until the ranges change.
    const bool known = fromReader ? (header.type >= Ready && header.type <= Forked)
                                  : (header.type >= Thumbnail && header.type <= Fork);
    return known && header.length <= largestPayload(header.type, fromReader);
}

RvReaderWire::Writer& RvReaderWire::Writer::integer(int64_t value)
{
    // Raw native bytes, so both ends must agree on byte order and on 8-byte width.
    data.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
}

RvReaderWire::Writer& RvReaderWire::Writer::bytes(const QByteArray& value)
{
    // The length goes first so that Reader::bytes knows how many bytes follow.
    integer(value.size());
    data.append(value);
    return *this;
}

int64_t RvReaderWire::Reader::integer(int64_t low, int64_t high)
{
    int64_t value = 0;
    // Once sound is false, every later read returns 0 without moving, so a caller can read every
    // field and test sound once at the end.
    if (!sound || data.size() - at < qsizetype(sizeof value)) {
        sound = false;
        return 0;
    }
    std::memcpy(&value, data.constData() + at, sizeof value);
    at += sizeof value;
    if (value < low || value > high) {
        sound = false;
        return 0;
    }
    return value;
}

QByteArray RvReaderWire::Reader::bytes(int64_t longest)
{
    // The length must lie in [0, longest]; with bytes(16), a 17-byte string fails the reader.
    const int64_t length = integer(0, longest);
    if (!sound || data.size() - at < length) {
        sound = false;
        return QByteArray();
    }
    const QByteArray value = data.mid(at, qsizetype(length));
    at += qsizetype(length);
    return value;
}

QByteArray RvReaderWire::fieldsOf(const RvCompactImage& image)
{
    Writer out;
    // This order is the one compactImage reads back; the pixel bytes themselves are appended after
    // these fields by the caller.
    out.integer(image.dimensions.width()).integer(image.dimensions.height());
    out.integer(image.format).integer(image.coding);
    out.integer(image.colorTable.size());
    for (QRgb colour : image.colorTable)
        out.integer(colour);
    out.bytes(image.colorSpace.isValid() ? image.colorSpace.iccProfile() : QByteArray());
    out.integer(image.dotsPerMeterX).integer(image.dotsPerMeterY);
    out.integer(image.bytes.size());
    return out.data;
}

RvCompactImage RvReaderWire::compactImage(QByteArray bytes, const QSize& size)
{
    RvCompactImage image;
    int width = 0, height = 0;
    auto format = QImage::Format_Invalid;
    auto coding = RvCompactImage::Planes;
    QByteArray profile;
    qsizetype fields = 0;
    {
        // The reader holds a shared reference to bytes and is scoped so that reference is gone
        // before the remove below, which can then work in place.
        Reader in(bytes);
        width = int(in.integer(1, 1 << 15));
        height = int(in.integer(1, 1 << 15));
        // Format_Mono is the first valid format, so Format_Invalid is refused.
        format = QImage::Format(in.integer(QImage::Format_Mono, QImage::NImageFormats - 1));
        coding = RvCompactImage::Coding(in.integer(RvCompactImage::Planes, RvCompactImage::Deflated));
        const int colours = int(in.integer(0, 256));
        // This stops as soon as a read fails, rather than spinning through the remaining count.
        for (int i = 0; i < colours && in.sound; ++i)
            image.colorTable.append(QRgb(in.integer(0, 0xffffffff)));
        profile = in.bytes(1 << 20);
        image.dotsPerMeterX = int(in.integer(0, 1 << 30));
        image.dotsPerMeterY = int(in.integer(0, 1 << 30));
        const qsizetype length = qsizetype(in.integer(0, bytes.size()));
        // Fields plus pixels must fill the payload exactly: if the fields end at 88 of 100 bytes,
        // the stated length must be 12.
        if (!in.sound || in.position() + length != bytes.size() || QSize(width, height) != size)
            return RvCompactImage();
        fields = in.position();
    }
    // The fields go; the pixels stay where they came, not copied.
    bytes.remove(0, fields);
    image.bytes = std::move(bytes);
    // Deflated pixels state their length first: it must be that of the
    // picture's rows, or inflating them could take any amount of memory.
    if (coding == RvCompactImage::Deflated) {
        // Rows are padded to 32 bits: a width of 3 at 24 bits per pixel gives (72 + 31) / 32 * 4 =
        // 12 bytes.
        const int64_t rowBytes = (int64_t(width) * bitsPerPixel(format) + 31) / 32 * 4;
        const auto* head = reinterpret_cast<const uchar*>(image.bytes.constData());
        // The first four bytes form a big-endian length; for that row and a height of 2 they must
        // read 24.
        if (image.bytes.size() < 4
            || (int64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3]) != rowBytes * height)
            return RvCompactImage();
    }
    if (!profile.isEmpty())
        image.colorSpace = QColorSpace::fromIccProfile(profile);
    image.dimensions = QSize(width, height);
    image.format = format;
    image.coding = coding;
    return image;
}

QByteArray RvReaderWire::toBytes(const RvPictureFormats::Checked& checked, qint64 reencodingHolds)
{
    Writer out;
    // This order is the one checked() reads back.
    out.integer(reencodingHolds);
    out.bytes(checked.format).integer(checked.header.sound);
    out.integer(checked.header.size.width()).integer(checked.header.size.height());
    out.integer(checked.header.progressive).integer(checked.header.blocks);
    out.integer(checked.header.skipped.size());
    for (const auto& [offset, count] : checked.header.skipped)
        out.integer(offset).integer(count);
    return out.data;
}

RvPictureFormats::Checked RvReaderWire::checked(const QByteArray& bytes, qint64* reencodingHolds)
{
    Reader in(bytes);
    RvPictureFormats::Checked checked;
    const qint64 holds = in.integer(0, INT64_MAX);
    const QByteArray format = in.bytes(16);
    checked.header.sound = in.integer(0, 1) != 0;
    const int width = int(in.integer(0, INT32_MAX));
    const int height = int(in.integer(0, INT32_MAX));
    checked.header.size = QSize(width, height);
    checked.header.progressive = in.integer(0, 1) != 0;
    checked.header.blocks = in.integer(0, INT64_MAX);
    // At most 65536 skipped ranges are accepted.
    const int64_t ranges = in.integer(0, 1 << 16);
    for (int64_t i = 0; i < ranges && in.sound; ++i) {
        const int64_t offset = in.integer(0, INT64_MAX);
        checked.header.skipped.append({offset, in.integer(0, INT64_MAX)});
    }
    // complete() also refuses trailing bytes. An empty format is accepted as "not a picture", but
    // a named one must be readable.
    if (!in.complete() || (!format.isEmpty() && !RvPictureFormats::isReadable(format)))
        return RvPictureFormats::Checked();
    checked.format = format;
    *reencodingHolds = holds;
    return checked;
}
