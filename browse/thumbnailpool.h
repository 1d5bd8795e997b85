#ifndef QUORVIX_THUMBNAILPOOL_H
#define QUORVIX_THUMBNAILPOOL_H

#include "pictures/compactimage.h"

#include <QStringList>

#include <memory>

// Reads the thumbnails of a list of files on worker threads, one per core,
// each handing a few files at a time to a reader process, and hands them back
// in the list's order. A bounded number of files is in flight, so memory does
// not grow with the list. Used from the GUI thread, for the length of one pass.
class RvThumbnailPool
{
public:
    explicit RvThumbnailPool(const QStringList& paths);
    // Waits for the files still in flight.
    ~RvThumbnailPool();

    // The thumbnail of paths[index] (null when the file gave none), waiting
    // for it if need be. Indices are taken in order, each once.
    RvCompactImage take(int index);

    // Worker threads per pass: one per core unless set; 0 restores that.
    static int workerCount();
    static void setWorkerCount(int count);

private:
    struct Shared;
    void startWorker();

    QStringList paths;
    int window;
    std::shared_ptr<Shared> shared;
};

#endif
