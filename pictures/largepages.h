#ifndef QUORVIX_LARGEPAGES_H
#define QUORVIX_LARGEPAGES_H

#include <QImage>

#include <cstddef>

// Memory for large pictures, in the system's large pages where it has them:
// the first touch of each small page is a fault of its own, and a picture
// of a gigabyte has a quarter of a million of them. Safe on any thread.
class RvLargePages
{
public:
    // `bytes` of zeroed memory; null when the system gives none.
    static void* allocate(std::size_t bytes);
    static void release(void* memory, std::size_t bytes);

    // A picture in such memory, freed with its last copy; null when the
    // system gives none. Small pictures come from the toolkit as usual.
    static QImage image(int width, int height, QImage::Format format);
};

#endif
