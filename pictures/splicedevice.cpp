#include "pictures/splicedevice.h"

#include <algorithm>

RvSplicedDevice::RvSplicedDevice(QIODevice* source, const QList<std::pair<qint64, qint64>>& skipped)
    : source(source), start(source->pos())
{
    qint64 from = 0;
    auto keep = [this](qint64 from, qint64 to) {
        if (to > from) {
            pieces.push_back({length, from, to - from});
            length += to - from;
        }
    };
    for (const auto& [offset, count] : skipped) {
        keep(from, offset);
        from = std::max(from, offset + count);
    }
    keep(from, source->size() - start);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 RvSplicedDevice::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    // The last piece that starts at or before the position.
    auto piece = std::upper_bound(pieces.begin(), pieces.end(), at,
                                  [](qint64 value, const Piece& next) { return value < next.at; });
    if (piece == pieces.begin())
        return 0;
    for (--piece; piece != pieces.end() && done < maxSize; ++piece) {
        const qint64 within = at - piece->at;
        if (within >= piece->count)
            continue;
        const qint64 count = std::min(maxSize - done, piece->count - within);
        const qint64 offset = start + piece->from + within;
        if (source->pos() != offset && !source->seek(offset))
            break;
        const qint64 got = source->read(data + done, count);
        if (got <= 0)
            break;
        done += got;
        at += got;
        if (got < count)
            break;
    }
    return done;
}
