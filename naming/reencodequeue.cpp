#include "naming/reencodequeue.h"

#include "pictures/picturereaders.h"

#include <QIODevice>
#include <QMutexLocker>

#include <malloc.h>
#include <unistd.h>

RvReencodeQueue::RvReencodeQueue(int workers, qint64 memoryBudget)
    : memoryBudget(memoryBudget)
{
    pool.setMaxThreadCount(qMax(1, workers));
    // A photo's pixels (48 MB for 12 megapixels) are more than the allocator
    // maps afresh for every request by default, and every page of a fresh
    // mapping is faulted in and cleared again: on many cores at once that
    // took as long as the decoding itself. While pictures are re-encoded, a
    // worker's freed buffer is kept for its next photo instead.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

RvReencodeQueue::~RvReencodeQueue()
{
    pool.waitForDone();
    // What the allocator settles on after large blocks, and the kept memory back to the system.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ::malloc_trim(0);
}

bool RvReencodeQueue::hasRoomFor(qint64 cost) const
{
    return jobs.empty() || memoryInUse + cost <= memoryBudget;
}

void RvReencodeQueue::start(QIODevice* source, const QString& targetPath, int quality, qint64 cost)
{
    auto job = std::make_shared<Job>();
    job->cost = cost;
    memoryInUse += cost;
    jobs.push_back(job);
    pool.start([this, job, source, targetPath, quality] {
        RvPictureFormats::Reencoding result = RvPictureReaders::reencode(source, targetPath, quality);
        QMutexLocker locker(&mutex);
        job->result = std::move(result);
        job->done = true;
        finished.wakeAll();
    });
}

RvPictureFormats::Reencoding RvReencodeQueue::takeOldest()
{
    const std::shared_ptr<Job> job = jobs.front();
    jobs.pop_front();
    {
        QMutexLocker locker(&mutex);
        while (!job->done)
            finished.wait(&mutex);
    }
    memoryInUse -= job->cost;
    return std::move(job->result);
}

qint64 RvReencodeQueue::cost(QIODevice* source)
{
    // From the checked header and what the toolkit's reader says before
    // decoding, both in a reader process: a file that fails the check is
    // copied as it is.
    qint64 holds = 0;
    RvPictureReaders::check(source, &holds);
    source->seek(0);
    return qMax<qint64>(holds, source->size());
}

qint64 RvReencodeQueue::defaultMemoryBudget()
{
    const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    return qBound<qint64>(qint64(256) << 20, memory / 4, qint64(2) << 30);
}
