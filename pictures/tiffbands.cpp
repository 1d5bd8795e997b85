/*
 * Splits a striped classic TIFF into bands of consecutive strips. For each band it gives a
 * replacement 8-byte header and the bytes to add after the file's end. Directory reads the first
 * directory through the device and puts the device's position back after every read. of() checks
 * that the picture qualifies and works out how many strips fit a band, then rebuilds the directory
 * for each band with that band's height, strip offsets and strip byte counts.
 */
#include "pictures/tiffbands.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

struct Entry
{
    quint16 tag, type;
    quint32 count;
    QByteArray value; // the 4 bytes of the entry's value or offset, as stored
};

// Reads the classic TIFF's first directory and the few values bands need.
class Directory
{
public:
    Directory(QIODevice* device) : device(device), start(device->pos()) {}

    // Fills little, first and entries; false when the header is short, has neither byte-order
    // mark, does not hold 42, or the directory runs past the file.
    bool read()
    {
        const QByteArray header = at(0, 8);
        if (header.size() != 8 || (!header.startsWith("II") && !header.startsWith("MM")))
            return false;
        little = header.startsWith("II");
        if (number(header.constData() + 2, 2) != 42)
            return false;
        first = number(header.constData() + 4, 4);
        const QByteArray count = at(first, 2);
        if (count.size() != 2)
            return false;
        const int entries = int(number(count.constData(), 2));
        const QByteArray table = at(first + 2, qint64(entries) * 12);
        if (table.size() != entries * 12)
            return false;
        for (int i = 0; i < entries; ++i) {
            const char* entry = table.constData() + i * 12;
            this->entries.push_back({quint16(number(entry, 2)), quint16(number(entry + 2, 2)),
                                     quint32(number(entry + 4, 4)), QByteArray(entry + 8, 4)});
        }
        return true;
    }

    const Entry* find(quint16 tag) const
    {
        for (const Entry& entry : entries)
            if (entry.tag == tag)
                return &entry;
        return nullptr;
    }

    // The values of a SHORT or LONG entry; empty for any other type.
    std::vector<quint32> values(quint16 tag, qint64 most) const
    {
        const Entry* entry = find(tag);
        // A count above most gives nothing, so value() rejects a tag holding several numbers and
        // of() rejects strip arrays longer than the strip count.
        if (!entry || (entry->type != 3 && entry->type != 4) || entry->count == 0 || entry->count > most)
            return {};
        const int size = entry->type == 3 ? 2 : 4;
        const qint64 bytes = qint64(entry->count) * size;
        // Values of 4 bytes or fewer sit in the entry itself: two SHORTs fill the 4 bytes inline,
        // while three take 6 bytes read at the offset the entry holds.
        const QByteArray data = bytes <= 4 ? entry->value : at(number(entry->value.constData(), 4), bytes);
        if (data.size() < bytes)
            return {};
        std::vector<quint32> result;
        for (quint32 i = 0; i < entry->count; ++i)
            result.push_back(quint32(number(data.constData() + i * size, size)));
        return result;
    }

    quint32 value(quint16 tag, quint32 otherwise) const
    {
        const std::vector<quint32> found = values(tag, 1);
        return found.empty() ? otherwise : found[0];
    }

    // Writes value's low `size` bytes in the file's byte order: 42 as 2 bytes gives 2A 00 when
    // little, 00 2A otherwise.
    QByteArray stored(quint64 value, int size) const
    {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[little ? i : size - 1 - i] = char(value >> (8 * i));
        return bytes;
    }

    qint64 fileSize() const { return device->size() - start; }

    bool little = true;
    quint32 first = 0;
    std::vector<Entry> entries;

private:
    QByteArray at(qint64 offset, qint64 count) const
    {
        const qint64 was = device->pos();
        QByteArray bytes;
        if (offset >= 0 && count >= 0 && offset + count <= fileSize() && device->seek(start + offset))
            bytes = device->read(count);
        device->seek(was);
        return bytes;
    }

    quint64 number(const char* bytes, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint64(quint8(bytes[little ? i : size - 1 - i])) << (8 * i);
        return value;
    }

    QIODevice* const device;
    const qint64 start;
};

// Codings whose strips decode each without the others (old-style JPEG does not).
bool stripsStandAlone(quint32 compression)
{
    switch (compression) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 32773: case 32946:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<RvTiffBands::Band> RvTiffBands::of(QIODevice* device, qint64 rowBytes, qint64 bandBytes)
{
    Directory directory(device);
    if (rowBytes <= 0 || !directory.read())
        return {};
    // Tags 257 and 278 give the height and the rows per strip; without the latter one strip covers
    // the whole height, and min keeps it no taller than the picture.
    const quint32 height = directory.value(257, 0);
    const quint32 rowsPerStrip = std::min(directory.value(278, 0xffffffffu), height);
    // Tiles (322), a planar configuration other than 1 (284) or an orientation other than 1 (274)
    // give no bands, as does a compression whose strips cannot decode alone.
    if (height == 0 || rowsPerStrip == 0 || directory.find(322) || directory.value(284, 1) != 1
        || directory.value(274, 1) != 1 || !stripsStandAlone(directory.value(259, 1)))
        return {};
    const qint64 strips = (qint64(height) + rowsPerStrip - 1) / rowsPerStrip;
    const std::vector<quint32> offsets = directory.values(273, strips), counts = directory.values(279, strips);
    if (qint64(offsets.size()) != strips || qint64(counts.size()) != strips)
        return {};
    // Whole strips per band, at least one: bandBytes 1000000, rowBytes 3000 and 8 rows a strip
    // give 1000000 / 24000 = 41.
    const qint64 stripsPerBand = std::max<qint64>(1, bandBytes / (rowBytes * rowsPerStrip));
    if (stripsPerBand >= strips)
        return {};

    std::vector<Band> bands;
    // The new directory starts on a word boundary after the file's end.
    const qint64 end = directory.fileSize();
    // TIFF directories start on even offsets, so an odd-length file gets one zero byte before the
    // new directory.
    const qint64 padding = end % 2;
    for (qint64 strip = 0; strip < strips; strip += stripsPerBand) {
        // The last band takes what is left: 126 strips at 41 a band start bands at strips 0, 41,
        // 82 and 123, and the last has 3 strips; with 1001 rows it gets min(24, 1001 - 984) = 17
        // rows.
        const qint64 stripCount = std::min(stripsPerBand, strips - strip);
        Band band;
        band.rows = int(std::min<qint64>(stripCount * rowsPerStrip, qint64(height) - strip * rowsPerStrip));
        const qint64 ifd = end + padding;
        // The offsets array starts after the entry count, the entries and the 4-byte
        // next-directory link; the counts array follows at arrays + 4 * stripCount, matching the
        // tail's layout.
        const qint64 arrays = ifd + 2 + qint64(directory.entries.size()) * 12 + 4;
        // Classic TIFF offsets are 32-bit, so a band whose arrays would end past that range cannot
        // be described and no bands are returned.
        if (arrays + 8 * stripCount > 0xffffffffLL)
            return {};
        QByteArray entries = directory.stored(quint64(directory.entries.size()), 2);
        for (const Entry& entry : directory.entries) {
            quint16 type = entry.type;
            quint32 count = entry.count;
            QByteArray value = entry.value;
            if (entry.tag == 257) {
                type = 4;
                count = 1;
                value = directory.stored(quint64(band.rows), 4);
            } else if (entry.tag == 273 || entry.tag == 279) {
                const std::vector<quint32>& from = entry.tag == 273 ? offsets : counts;
                type = 4;
                count = quint32(stripCount);
                // The offset or count of a single strip fits in the entry itself; for several
                // strips the entry points at the arrays added after the directory.
                value = stripCount == 1 ? directory.stored(from[size_t(strip)], 4)
                                        : directory.stored(quint64(arrays + (entry.tag == 273 ? 0 : 4 * stripCount)), 4);
            }
            entries += directory.stored(entry.tag, 2) + directory.stored(type, 2) + directory.stored(count, 4) + value;
        }
        // The zero next-directory link makes the band's picture the only one its reader sees; the
        // offsets and then the counts follow it.
        band.tail = QByteArray(int(padding), '\0') + entries + directory.stored(0, 4);
        if (stripCount > 1) {
            for (const std::vector<quint32>* from : {&offsets, &counts})
                for (qint64 i = strip; i < strip + stripCount; ++i)
                    band.tail += directory.stored((*from)[size_t(i)], 4);
        }
        band.head = QByteArray(directory.little ? "II" : "MM", 2) + directory.stored(42, 2) + directory.stored(quint64(ifd), 4);
        bands.push_back(std::move(band));
    }
    return bands;
}
