#ifndef QUORVIX_REENCODEQUEUE_H
#define QUORVIX_REENCODEQUEUE_H

#include "pictures/pictureformats.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <deque>
#include <memory>

class QIODevice;

// Re-encodes pictures on worker threads, ahead of the caller, which takes the
// results in the order it asked for them. The workers touch nothing but the
// source device and the pixels. At most `workers` pictures are worked on at
// once, and all the pictures started but not yet taken stay within a memory
// budget, so that a few huge photos never run at the same time.
class RvReencodeQueue
{
public:
    RvReencodeQueue(int workers, qint64 memoryBudget);
    // Waits for the workers.
    ~RvReencodeQueue();
    RvReencodeQueue(const RvReencodeQueue&) = delete;
    RvReencodeQueue& operator=(const RvReencodeQueue&) = delete;

    // Started and not yet taken.
    int pending() const { return int(jobs.size()); }
    // Whether another picture needing `cost` bytes may start now; always when
    // nothing is pending, so that a picture larger than the budget goes alone.
    bool hasRoomFor(qint64 cost) const;

    // Starts re-encoding the picture in `source` (open, at its start) for
    // `targetPath`. The caller leaves `source` alone until takeOldest() has
    // given this picture's result.
    void start(QIODevice* source, const QString& targetPath, int quality, qint64 cost);
    // Waits for the oldest pending picture and gives its result.
    RvPictureFormats::Reencoding takeOldest();

    // What re-encoding the picture in `source` may hold in memory, from its
    // header (the decoded pixels and the encoded file). `source` is left at its start.
    static qint64 cost(QIODevice* source);
    // The budget for this machine: a quarter of its memory, within 256 MB and 2 GB.
    static qint64 defaultMemoryBudget();

private:
    struct Job
    {
        bool done = false;
        qint64 cost = 0;
        RvPictureFormats::Reencoding result{RvPictureFormats::Reencoding::EncodingFailed, QByteArray()};
    };

    std::deque<std::shared_ptr<Job>> jobs;
    qint64 memoryBudget;
    qint64 memoryInUse = 0;
    QMutex mutex;
    QWaitCondition finished;
    QThreadPool pool;
};

#endif
