/*
 * Assembles TIFF files from explicit directory entries and strip bytes. tiff() lays out the
 * header, the strips, the directory and the values that overflow it. rgb(), jpegStrips() and
 * picture() build entry lists for common layouts and pass them to tiff(); deflated() and
 * packBits() compress strip data beforehand.
 */
#include "support/tiffbytes.h"

#include <algorithm>

namespace {

// Bytes per value of a TIFF field type: SHORT 2, LONG 4, RATIONAL and LONG8 8; any other type
// counts as one byte.
int typeSize(quint16 type)
{
    switch (type) {
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    case 16: return 8;
    default: return 1;
    }
}

class Writer
{
public:
    explicit Writer(const RvTiffBytes::Layout& layout) : layout(layout) {}

    QByteArray number(quint64 value, int width) const
    {
        QByteArray bytes(width, '\0');
        for (int i = 0; i < width; ++i)
            bytes[layout.little ? i : width - 1 - i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    }
    QByteArray value(const RvTiffBytes::Entry& entry) const
    {
        if (!entry.bytes.isEmpty())
            return entry.bytes;
        QByteArray bytes;
        for (quint64 v : entry.values) {
            // A RATIONAL is written as the value over a denominator of 1.
            if (entry.type == 5)
                bytes += number(v, 4) + number(1, 4);
            else
                bytes += number(v, typeSize(entry.type));
        }
        return bytes;
    }
    int offsetWidth() const { return layout.big ? 8 : 4; }

    const RvTiffBytes::Layout& layout;
};

// The entries of an 8-bit, three-sample picture in strips.
QList<RvTiffBytes::Entry> pictureEntries(QSize size, int rowsPerStrip, quint64 compression, quint64 photometric)
{
    // Width, height, 8 bits for each of three samples, compression, photometric, samples per pixel
    // and rows per strip, by their TIFF tags.
    return {{256, 4, {quint64(size.width())}},
            {257, 4, {quint64(size.height())}},
            {258, 3, {8, 8, 8}},
            {259, 3, {compression}},
            {262, 3, {photometric}},
            {277, 3, {3}},
            {278, 4, {quint64(rowsPerStrip)}}};
}

} // namespace

QByteArray RvTiffBytes::tiff(const QList<Entry>& given, const QList<QByteArray>& strips, const Layout& layout)
{
    const Writer writer(layout);
    const int offsetWidth = writer.offsetWidth();
    QByteArray file = layout.little ? QByteArray("II") : QByteArray("MM");
    file += writer.number(layout.big ? 43 : 42, 2);
    if (layout.big)
        file += writer.number(8, 2) + writer.number(0, 2);
    // Strip data starts right after the header's directory offset: 4 + 4 = 8 in classic TIFF, 8 +
    // 8 = 16 in BigTIFF.
    const qsizetype directoryAt = file.size() + offsetWidth;
    QList<quint64> offsets, counts;
    qint64 at = directoryAt;
    for (const QByteArray& strip : strips) {
        offsets << quint64(at);
        counts << quint64(strip.size());
        at += strip.size();
    }
    if (!counts.isEmpty())
        counts.last() += layout.lastCountExtra;
    const bool tiled = std::any_of(given.begin(), given.end(), [](const Entry& e) { return e.tag == 322; });
    const quint16 wide = layout.big ? 16 : 4;
    QList<Entry> entries = given;
    // Made offsets and counts are added only for tags the caller did not give. BigTIFF writes them
    // as LONG8 (16) and classic TIFF as LONG (4).
    for (const Entry& made : {Entry{quint16(tiled ? 324 : 273), wide, offsets}, Entry{quint16(tiled ? 325 : 279), wide, counts}}) {
        if (std::none_of(given.begin(), given.end(), [&](const Entry& e) { return e.tag == made.tag; }))
            entries << made;
    }
    // TIFF wants entries in ascending tag order, so the given and made entries are sorted
    // together.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

    const qint64 directory = at;
    file += writer.number(quint64(directory), offsetWidth);
    for (const QByteArray& strip : strips)
        file += strip;
    const int countWidth = layout.big ? 8 : 2;
    const int entryWidth = layout.big ? 20 : 12;
    // Overflow values start after the count, the entries and the next-directory offset. In classic
    // TIFF, one 6-byte strip and 9 entries put the directory at 14 and the values at 14 + 2 + 108
    // + 4 = 128.
    qint64 outside = directory + countWidth + entryWidth * entries.size() + offsetWidth;
    QByteArray table = writer.number(quint64(entries.size()), countWidth);
    QByteArray values;
    for (const Entry& entry : entries) {
        const QByteArray value = writer.value(entry);
        const quint64 count = entry.bytes.isEmpty() ? quint64(entry.values.size()) : quint64(entry.bytes.size());
        table += writer.number(entry.tag, 2) + writer.number(entry.type, 2) + writer.number(count, offsetWidth);
        // A value that fits is padded into the entry. An entry with at set points there whatever
        // its size, and its value is not written. Any other value is appended after the directory.
        if (value.size() <= offsetWidth && entry.at < 0) {
            table += value + QByteArray(offsetWidth - value.size(), '\0');
        } else if (entry.at >= 0) {
            table += writer.number(quint64(entry.at), offsetWidth);
        } else {
            table += writer.number(quint64(outside), offsetWidth);
            values += value;
            outside += value.size();
        }
    }
    table += writer.number(0, offsetWidth);
    return file + table + values;
}

QByteArray RvTiffBytes::rgb(const QImage& picture, int rowsPerStrip, const Layout& layout, const QList<Entry>& extra)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB888);
    QList<QByteArray> strips;
    // Strips hold rowsPerStrip rows, and the last one is shorter when the height does not divide
    // evenly: 5 rows by 2 give strips of 2, 2 and 1 rows.
    for (int y = 0; y < pixels.height(); y += rowsPerStrip) {
        QByteArray strip;
        for (int row = y; row < std::min(pixels.height(), y + rowsPerStrip); ++row)
            strip.append(reinterpret_cast<const char*>(pixels.constScanLine(row)), pixels.width() * 3);
        strips << strip;
    }
    // Uncompressed (1) and RGB (2); extra entries are appended as they are.
    return tiff(pictureEntries(pixels.size(), rowsPerStrip, 1, 2) + extra, strips, layout);
}

QByteArray RvTiffBytes::jpegStrips(QSize size, int rowsPerStrip, const QList<QByteArray>& strips,
                                   const QList<Entry>& extra)
{
    QList<Entry> entries = pictureEntries(size, rowsPerStrip, 7, 6);
    entries << Entry{530, 3, {2, 2}};
    // An extra entry replaces the made entry of the same tag; otherwise it is added.
    for (const Entry& entry : extra) {
        auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == entry.tag; });
        if (same != entries.end())
            *same = entry;
        else
            entries << entry;
    }
    return tiff(entries, strips);
}

QByteArray RvTiffBytes::picture(const Picture& picture)
{
    // Strips per plane round up: height 5 with 2 rows per strip gives 3, and planar 2 with 3
    // samples gives 9 strips in all.
    const quint32 perPlane = (picture.height + picture.rowsPerStrip - 1) / picture.rowsPerStrip;
    const quint32 count = perPlane * (picture.planar == 2 ? picture.samples : 1);
    QList<Entry> entries{
        {256, 4, {picture.width}},
        {257, 4, {picture.height}},
        {258, 3, QList<quint64>(picture.samples, picture.bitsPerSample)},
        {259, 3, {picture.compression}},
        {262, 3, {picture.photometric}},
        {274, 3, {picture.orientation}},
        {277, 3, {picture.samples}},
        {278, 4, {picture.rowsPerStrip}},
        {284, 3, {picture.planar}},
    };
    if (picture.photometric == 3) {
        // A grey ramp, darkest first.
        const quint64 colours = quint64(1) << picture.bitsPerSample;
        QList<quint64> map;
        for (int channel = 0; channel < 3; ++channel)
            for (quint64 i = 0; i < colours; ++i)
                map.append(i * 65535 / (colours - 1));
        entries.append({320, 3, map});
    }
    if (picture.alpha)
        entries.append({338, 3, {2}});
    QList<QByteArray> strips = picture.strips;
    if (strips.size() == 1 && count > 1) {
        // Every strip points at the one strip, which classic TIFF puts right
        // after its 8-byte header.
        entries.append({273, 4, QList<quint64>(count, 8)});
        entries.append({279, 4, QList<quint64>(count, quint64(strips[0].size()))});
    }
    return tiff(entries, strips);
}

QByteArray RvTiffBytes::picture(quint32 width, quint32 height, quint16 bitsPerSample, quint16 photometric,
                                const QByteArray& pixels)
{
    Picture layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerSample = bitsPerSample;
    layout.photometric = photometric;
    layout.rowsPerStrip = height;
    layout.strips = {pixels};
    return picture(layout);
}

QByteArray RvTiffBytes::deflated(const QByteArray& raw)
{
    // qCompress puts the length in front of a zlib stream.
    return qCompress(raw, 9).mid(4);
}

QByteArray RvTiffBytes::packBits(const QByteArray& raw)
{
    // Each step emits a header byte and one data byte. A run of n equal bytes, n up to 128,
    // becomes 1 - n; a lone byte gets 0. "aaab" gives FE 61 00 62.
    QByteArray packed;
    qsizetype i = 0;
    while (i < raw.size()) {
        qsizetype run = 1;
        while (i + run < raw.size() && run < 128 && raw[i + run] == raw[i])
            ++run;
        if (run > 1)
            packed += char(1 - run);
        else
            packed += char(0);
        packed += raw[i];
        i += run;
    }
    return packed;
}
