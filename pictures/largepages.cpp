/*
 * Maps anonymous memory aligned to 2 MiB large pages and builds big pictures in it. allocate
 * over-maps by one large page, unmaps the unaligned ends and advises the kernel to use huge pages;
 * release unmaps the same rounded length. image puts the mapping's total length in a 64-byte
 * header before the pixels, so that releaseImage, given only the mapping's start, can unmap it
 * when the picture's last copy goes.
 */
#include "pictures/largepages.h"

#include <climits>
#include <cstdint>

#include <sys/mman.h>

namespace {

constexpr std::size_t largePage = std::size_t(2) << 20;

std::size_t rounded(std::size_t bytes)
{
    // Rounds up to whole large pages: 3 MiB becomes 4 MiB, and 4 MiB stays 4 MiB.
    return (bytes + largePage - 1) / largePage * largePage;
}

// A picture's memory starts with its length, for the cleanup.
constexpr std::size_t header = 64;

void releaseImage(void* mapping)
{
    RvLargePages::release(mapping, *static_cast<std::size_t*>(mapping));
}

} // namespace

void* RvLargePages::allocate(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    const std::size_t size = rounded(bytes);
    // Mapped a large page more, the unaligned ends given back, so that the
    // kernel can back all of it with large pages.
    void* mapping = mmap(nullptr, size + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    // The first large-page boundary at or after the mapping's start, which lies within the extra
    // page mapped.
    const std::uintptr_t aligned = (start + largePage - 1) / largePage * largePage;
    if (aligned > start)
        munmap(mapping, aligned - start);
    if (aligned + size < start + size + largePage)
        munmap(reinterpret_cast<void*>(aligned + size), start + size + largePage - (aligned + size));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void RvLargePages::release(void* memory, std::size_t bytes)
{
    // `bytes` must be what allocate was given, so that rounding yields the length that was left
    // mapped.
    if (memory)
        munmap(memory, rounded(bytes));
}

QImage RvLargePages::image(int width, int height, QImage::Format format)
{
    const qint64 bytesPerLine = (qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * height;
    // Pictures below four large pages (8 MiB) come from the toolkit's own allocation.
    if (width <= 0 || height <= 0 || bytes < qint64(largePage) * 4 || bytesPerLine > INT_MAX)
        return QImage(width, height, format);
    void* mapping = allocate(std::size_t(bytes) + header);
    if (!mapping)
        return QImage();
    *static_cast<std::size_t*>(mapping) = std::size_t(bytes) + header;
    QImage image(static_cast<uchar*>(mapping) + header, width, height, qsizetype(bytesPerLine), format, releaseImage,
                 mapping);
    if (image.isNull())
        releaseImage(mapping);
    return image;
}
