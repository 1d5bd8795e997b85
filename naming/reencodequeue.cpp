#include "naming/reencodequeue.h"

#include <QIODevice>
#include <QImageReader>
#include <QMutexLocker>

#include <unistd.h>

RvReencodeQueue::RvReencodeQueue(int workers, qint64 memoryBudget)
    : memoryBudget(memoryBudget)
{
    pool.setMaxThreadCount(qMax(1, workers));
}

RvReencodeQueue::~RvReencodeQueue()
{
    pool.waitForDone();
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
        RvPictureFormats::Reencoding result = RvPictureFormats::reencode(source, targetPath, quality);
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
    const QByteArray format = RvPictureFormats::formatOfHead(source->peek(64));
    qint64 pixels = 0;
    if (!format.isEmpty()) {
        QImageReader reader(source, format);
        reader.setAutoDetectImageFormat(false);
        const QSize size = reader.size();
        if (size.isValid())
            pixels = qint64(size.width()) * size.height();
    }
    source->seek(0);
    // Four bytes a pixel decoded, and as many again at most for the encoded
    // file (uncompressed formats) and the writer's own buffers.
    return qMax<qint64>(pixels * 8, source->size());
}

qint64 RvReencodeQueue::defaultMemoryBudget()
{
    const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    return qBound<qint64>(qint64(256) << 20, memory / 4, qint64(2) << 30);
}
