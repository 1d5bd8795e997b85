#include "support/tiffbytes.h"


#include <vector>

namespace {

QByteArray little(quint32 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

struct Entry
{
    quint16 tag, type;
    QList<quint32> values;
};

} // namespace

QByteArray RvTiffBytes::tiff(const Layout& layout)
{
    const quint32 perPlane = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    const quint32 count = perPlane * (layout.planar == 2 ? layout.samples : 1);
    QList<Entry> entries{
        {256, 4, {layout.width}},
        {257, 4, {layout.height}},
        {258, 3, QList<quint32>(layout.samples, layout.bitsPerSample)},
        {259, 3, {layout.compression}},
        {262, 3, {layout.photometric}},
        {273, 4, QList<quint32>(count, 0)},
        {274, 3, {layout.orientation}},
        {277, 3, {layout.samples}},
        {278, 4, {layout.rowsPerStrip}},
        {279, 4, QList<quint32>(count, 0)},
        {284, 3, {layout.planar}},
    };
    if (layout.photometric == 3) {
        // A grey ramp, darkest first.
        const quint32 colours = 1u << layout.bitsPerSample;
        QList<quint32> map;
        for (int channel = 0; channel < 3; ++channel)
            for (quint32 i = 0; i < colours; ++i)
                map.append(i * 65535 / (colours - 1));
        entries.append({320, 3, map});
    }
    if (layout.alpha)
        entries.append({338, 3, {2}});

    // The directory, then the values that do not fit in it, then the strips.
    const quint32 directory = 8;
    quint32 at = directory + 2 + quint32(entries.size()) * 12 + 4;
    std::vector<quint32> valuesAt;
    for (const Entry& entry : entries) {
        const quint32 bytes = quint32(entry.values.size()) * (entry.type == 3 ? 2 : 4);
        valuesAt.push_back(bytes > 4 ? at : 0);
        if (bytes > 4)
            at += bytes;
    }
    QList<quint32> offsets, lengths;
    QByteArray data;
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray& strip = layout.strips.size() == 1 ? layout.strips[0] : layout.strips.value(qsizetype(i));
        if (layout.strips.size() == 1 && i > 0) {
            offsets.append(offsets[0]);
        } else {
            offsets.append(at + quint32(data.size()));
            data += strip;
        }
        lengths.append(quint32(strip.size()));
    }
    for (Entry& entry : entries) {
        if (entry.tag == 273)
            entry.values = offsets;
        else if (entry.tag == 279)
            entry.values = lengths;
    }

    QByteArray file = QByteArray("II*\0", 4) + little(directory, 4) + little(quint32(entries.size()), 2);
    QByteArray outside;
    for (size_t i = 0; i < size_t(entries.size()); ++i) {
        const Entry& entry = entries[qsizetype(i)];
        const int width = entry.type == 3 ? 2 : 4;
        QByteArray values;
        for (quint32 value : entry.values)
            values += little(value, width);
        file += little(entry.tag, 2) + little(entry.type, 2) + little(quint32(entry.values.size()), 4);
        if (valuesAt[i]) {
            file += little(valuesAt[i], 4);
            outside += values;
        } else {
            file += values.leftJustified(4, '\0');
        }
    }
    return file + little(0, 4) + outside + data;
}

QByteArray RvTiffBytes::tiff(quint32 width, quint32 height, quint16 bitsPerSample, quint16 photometric,
                             const QByteArray& pixels)
{
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerSample = bitsPerSample;
    layout.photometric = photometric;
    layout.rowsPerStrip = height;
    layout.strips = {pixels};
    return tiff(layout);
}

QByteArray RvTiffBytes::deflated(const QByteArray& raw)
{
    // qCompress puts the length in front of a zlib stream.
    return qCompress(raw, 9).mid(4);
}

QByteArray RvTiffBytes::packBits(const QByteArray& raw)
{
    QByteArray packed;
    qsizetype i = 0;
    while (i < raw.size()) {
        qsizetype run = 1;
        while (i + run < raw.size() && run < 128 && raw[i + run] == raw[i])
            ++run;
        if (run > 1) {
            packed += char(1 - run);
            packed += raw[i];
        } else {
            packed += char(0);
            packed += raw[i];
        }
        i += run;
    }
    return packed;
}
