#include "browse/thumbnailpool.h"

#include "core/filerecord.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> requestedWorkers(0);

// Files a worker hands its reader at once, at most: a few, so that a folder
// of small files costs few wakes, and fewer near the end, so that no worker
// is left with a long tail while the others are idle.
constexpr int LargestBatch = 8;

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
    // A file the GUI thread waits for is read, or a worker has ended.
    std::condition_variable changed;
    // The GUI thread took files, and workers wait for room.
    std::condition_variable room;
    std::vector<RvCompactImage> results;
    std::vector<char> finished;
    int next = 0;
    int taken = 0;
    int waitedFor = -1;
    int roomWaiters = 0;
    bool stopping = false;
    int running = 0;
};

RvThumbnailPool::RvThumbnailPool(const QStringList& paths)
    : paths(paths), shared(std::make_shared<Shared>())
{
    const int workers = workerCount();
    threads()->setMaxThreadCount(workers);
    // Enough files ahead to keep every worker busy while the GUI thread
    // takes the finished ones, and no more.
    window = 2 * LargestBatch * workers;
    shared->results.resize(size_t(paths.size()));
    shared->finished.assign(size_t(paths.size()), 0);
    for (qsizetype i = 0; i < std::min<qsizetype>(workers, paths.size()); ++i)
        startWorker();
}

RvThumbnailPool::~RvThumbnailPool()
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->stopping = true;
    shared->room.notify_all();
    shared->changed.wait(lock, [this] { return shared->running == 0; });
}

// A worker: takes the next few files in turn, each batch read by one reader.
void RvThumbnailPool::startWorker()
{
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        ++shared->running;
    }
    std::shared_ptr<Shared> state = shared;
    const QStringList all = paths;
    const int workers = threads()->maxThreadCount();
    const int ahead = window;
    threads()->start([state, all, workers, ahead] {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            const int remaining = int(all.size()) - state->next;
            if (state->stopping || remaining <= 0)
                break;
            const int count = std::clamp(remaining / (3 * workers), 1, LargestBatch);
            if (state->next + count - state->taken > ahead) {
                ++state->roomWaiters;
                state->room.wait(lock);
                --state->roomWaiters;
                continue;
            }
            const int from = state->next;
            state->next += count;
            lock.unlock();
            RvFileRecord::readThumbnails(all.mid(from, count), [&](int i, const RvCompactImage& read) {
                std::lock_guard<std::mutex> hold(state->mutex);
                state->results[size_t(from + i)] = read;
                state->finished[size_t(from + i)] = 1;
                if (state->waitedFor == from + i)
                    state->changed.notify_all();
            });
            lock.lock();
        }
        --state->running;
        state->changed.notify_all();
    });
}

RvCompactImage RvThumbnailPool::take(int index)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->finished[size_t(index)]) {
        shared->waitedFor = index;
        shared->changed.wait(lock, [&] { return shared->finished[size_t(index)] != 0; });
        shared->waitedFor = -1;
    }
    RvCompactImage result = std::move(shared->results[size_t(index)]);
    shared->results[size_t(index)] = RvCompactImage();
    // The next files go in as this one comes out.
    shared->taken = index + 1;
    if (shared->roomWaiters > 0)
        shared->room.notify_all();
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
