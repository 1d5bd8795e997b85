/*
 * Reads a regular file with positioned reads, so the offset the descriptor shares is never moved.
 * The constructor opens the device read-only and unbuffered only after fstat shows a regular file,
 * recording its length. readData serves bytes from a 64 KB read-ahead block, refilling it at the
 * current position, and sends remaining requests of a block or more straight to the caller's
 * memory.
 */
#include "pictures/descriptordevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 BlockSize = 64 * 1024;

// pread is retried while a signal interrupts it; the result is bytes read, 0 at end, or -1.
ssize_t readAt(int descriptor, char* data, qint64 count, qint64 at)
{
    ssize_t got;
    do
        got = ::pread(descriptor, data, size_t(count), at);
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

RvDescriptorDevice::RvDescriptorDevice(int descriptor)
    : descriptor(descriptor)
{
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    length = status.st_size;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 RvDescriptorDevice::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    while (done < maxSize) {
        if (at < blockAt || at >= blockAt + block.size()) {
            // Large reads go straight to the caller's memory.
            if (maxSize - done >= BlockSize) {
                const ssize_t got = readAt(descriptor, data + done, maxSize - done, at);
                if (got <= 0)
                    break;
                done += got;
                at += got;
                continue;
            }
            block.resize(BlockSize);
            const ssize_t got = readAt(descriptor, block.data(), BlockSize, at);
            // On failure or end of file the block becomes empty, so a later read at this position
            // tries again.
            block.resize(std::max<ssize_t>(got, 0));
            blockAt = at;
            if (got <= 0)
                break;
        }
        const qint64 count = std::min(maxSize - done, blockAt + block.size() - at);
        std::memcpy(data + done, block.constData() + (at - blockAt), size_t(count));
        done += count;
        at += count;
    }
    // Any bytes read, or an empty request, return their count; otherwise 0 at or past the length,
    // -1 for a failed read before it.
    return done > 0 || maxSize == 0 ? done : (at >= length ? 0 : -1);
}
