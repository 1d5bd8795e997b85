#include "browse/thumbnailpool.h"

#include "core/filerecord.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> requestedWorkers(0);

// Threads kept between passes; never destroyed, so an exit in the middle of
// the run finds nothing to tear down.
QThreadPool* threads()
{
    static QThreadPool* const pool = new QThreadPool;
    return pool;
}

} // namespace

struct RvThumbnailPool::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RvCompactImage> results;
    std::vector<char> finished;
    int running = 0;
};

RvThumbnailPool::RvThumbnailPool(const QStringList& paths)
    : paths(paths), submitted(0), shared(std::make_shared<Shared>())
{
    const int workers = workerCount();
    // Each thread waits on a reader process: two a worker keep the readers
    // fed with the next file while the last one's answer comes back.
    threads()->setMaxThreadCount(2 * workers);
    // Enough files queued to keep every worker busy while the GUI thread
    // takes the finished ones, and no more.
    window = 3 * workers;
    shared->results.resize(size_t(paths.size()));
    shared->finished.assign(size_t(paths.size()), 0);
    while (submitted < paths.size() && submitted < window)
        submit(submitted++);
}

RvThumbnailPool::~RvThumbnailPool()
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->changed.wait(lock, [this] { return shared->running == 0; });
}

void RvThumbnailPool::submit(int index)
{
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        ++shared->running;
    }
    std::shared_ptr<Shared> state = shared;
    const QString path = paths.at(index);
    threads()->start([state, path, index] {
        RvCompactImage result = RvFileRecord::readThumbnail(path);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->results[size_t(index)] = std::move(result);
        state->finished[size_t(index)] = 1;
        --state->running;
        state->changed.notify_all();
    });
}

RvCompactImage RvThumbnailPool::take(int index)
{
    RvCompactImage result;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->finished[size_t(index)] != 0; });
        result = std::move(shared->results[size_t(index)]);
        shared->results[size_t(index)] = RvCompactImage();
    }
    // The next file goes in as this one comes out.
    if (submitted < paths.size())
        submit(submitted++);
    return result;
}

int RvThumbnailPool::workerCount()
{
    const int requested = requestedWorkers.load();
    return requested > 0 ? requested : std::max(1, QThread::idealThreadCount());
}

void RvThumbnailPool::setWorkerCount(int count)
{
    requestedWorkers.store(std::max(0, count));
}
