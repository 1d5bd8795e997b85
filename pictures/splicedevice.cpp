/*
 * Presents the source, from its current position, as one read-only stream: head is laid over the
 * source's first bytes, the skipped ranges are removed, and tail is appended. The constructor
 * lists pieces in stream order, each with its stream offset, its offset in the source or buffer,
 * and its length. readData finds the piece under the position and copies from a buffer or reads
 * from the source.
 */
#include "pictures/splicedevice.h"

#include <algorithm>
#include <cstring>

RvSplicedDevice::RvSplicedDevice(QIODevice* source, const QList<std::pair<qint64, qint64>>& skipped,
                                 const QByteArray& head, const QByteArray& tail)
    : source(source), start(source->pos()), head(head), tail(tail)
{
    // Empty pieces are dropped, and each piece starts where the last ended, so pieces stay sorted
    // by at, as the upper_bound in readData needs.
    auto keep = [this](qint64 from, qint64 to, const QByteArray* bytes = nullptr) {
        if (to > from) {
            pieces.push_back({length, from, to - from, bytes});
            length += to - from;
        }
    };
    keep(0, this->head.size(), &this->head);
    // Head replaces the source bytes it covers: with a 2-byte head, the source is kept from
    // relative offset 2.
    qint64 from = std::min<qint64>(this->head.size(), source->size() - start);
    for (const auto& [offset, count] : skipped) {
        keep(from, offset);
        // max keeps from from going backwards, so an overlapping or earlier range yields an empty
        // piece that keep drops.
        from = std::max(from, offset + count);
    }
    keep(from, source->size() - start);
    keep(0, this->tail.size(), &this->tail);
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
        if (piece->bytes) {
            std::memcpy(data + done, piece->bytes->constData() + piece->from + within, size_t(count));
            done += count;
            at += count;
            continue;
        }
        const qint64 offset = start + piece->from + within;
        // The source's position is checked before every read, since it may have been moved
        // elsewhere.
        if (source->pos() != offset && !source->seek(offset))
            break;
        const qint64 got = source->read(data + done, count);
        if (got <= 0)
            break;
        done += got;
        at += got;
        // A short read ends the call; the caller gets what was read so far.
        if (got < count)
            break;
    }
    return done;
}
