#include "pictures/picturereaders.h"

#include "pictures/readerwire.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What one read may hold: a thumbnail's, and a re-encoding's whole picture;
// the reader's own footprint comes on top, and room for the toolkit's threads.
constexpr qint64 ReducedBudget = qint64(256) << 20;
constexpr qint64 WholeBudget = qint64(1) << 30;
constexpr qint64 ThreadRoom = qint64(128) << 20;
// Thumbnails handed to a reader in one write: it goes from one file to the
// next without waiting for the program. A whole picture goes alone.
constexpr size_t LargestBatch = 16;
// A thumbnail or a header's check is far smaller than this.
constexpr uint32_t LargestSmallResult = 16u << 20;

#ifdef QUORVIX_SANITIZED
// The sanitizer slows every read several times over.
constexpr double SlowDown = 8;
#else
constexpr double SlowDown = 1;
#endif

// Long enough for a loaded machine to load the toolkit.
constexpr auto StartupWait = std::chrono::seconds(20);
// How long a reader holding a file may use no processor time at all, in
// seconds: a read of a slow medium returns long before.
constexpr double DefaultStallTime = 30;

struct Request
{
    uint32_t type = 0;
    QByteArray payload;
    int descriptor = -1;
    // Whether the whole picture is read (the larger budget).
    bool whole = false;
    uint64_t id = 0;
    double allowance = 0;
    RvReaderWire::Accounts accounts;
    QByteArray body;
};

// A reader is either idle, and then the watch alone reads its socket (for
// its Ready, or its end), or leased to one caller, which alone talks to it.
struct Reader
{
    pid_t pid = -1;
    int socket = -1;
    clockid_t clock = 0;
    bool hasClock = false;
    // Checks headers only.
    bool checker = false;
    bool ready = false;
    bool leased = false;
    // Killed, its accounts taken; ended for the file in hand when `blamed`.
    bool ended = false;
    bool blamed = false;
    // A file in hand, measured by the watch against `allowance` from the
    // processor time `headStart` at which it was started.
    bool holding = false;
    double allowance = 0;
    uint64_t headStart = 0;
    // When its processor time last moved while it held a file, and to what.
    std::chrono::steady_clock::time_point movedAt;
    uint64_t movedTo = 0;
    std::chrono::steady_clock::time_point startedAt;
    qint64 footprint = 0;
    int limitedFor = -1;
    rlim_t cpuHard = RLIM_INFINITY;
    rlim_t cpuLimit = 0;
    qint64 peak = 0;
    // What the watch has of its Ready.
    QByteArray inbox;
};

uint64_t cpuOf(const Reader& reader)
{
    struct timespec now;
    if (reader.hasClock && ::clock_gettime(reader.clock, &now) == 0)
        return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    // Clock ticks of user and system time, fields 14 and 15 of the process's stat.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(reader.pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const uint64_t ticks = fields[11].toULongLong() + fields[12].toULongLong();
    return ticks * (1000000000u / uint64_t(::sysconf(_SC_CLK_TCK)));
}

// A figure of the reader's memory from the system's account of it: "VmData"
// (its private writable memory) or "VmHWM" (the most it has held).
qint64 memoryOf(pid_t pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Every byte of `length`, waiting for them; false at the socket's end.
bool readAll(int socket, char* data, size_t length)
{
    while (length > 0) {
        const ssize_t got = ::recv(socket, data, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        length -= size_t(got);
    }
    return true;
}

// `length` bytes about to be written, their fresh pages put in by one call:
// on some machines (virtual ones above all) a fault for each page costs
// several times what the call takes for it. Pages already there stay.
QByteArray freshBytes(size_t length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes.data()) + length) & ~(page - 1);
    // An older system has no such advice, and the pages come one at a time.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    return bytes;
}

// A thumbnail's or a check's bytes go into memory this thread keeps, then
// are copied out: the first touch of fresh memory inside the receive costs
// twice what it costs in a copy (a pass over a thousand small files spent
// half its system time there), and pages put in first still cost more
// there. Larger ones go straight where they stay.
bool receiveBody(int socket, size_t length, QByteArray* body)
{
    constexpr size_t KeptForReceiving = 1 << 20;
    if (length > KeptForReceiving) {
        QByteArray bytes = freshBytes(length);
        if (!readAll(socket, bytes.data(), length))
            return false;
        *body = std::move(bytes);
        return true;
    }
    if (length == 0) {
        *body = QByteArray();
        return true;
    }
    thread_local std::vector<char> kept;
    if (kept.size() < length)
        kept.resize(length);
    if (!readAll(socket, kept.data(), length))
        return false;
    QByteArray bytes = freshBytes(length);
    std::memcpy(bytes.data(), kept.data(), length);
    *body = std::move(bytes);
    return true;
}

// A message to a reader as the socket takes it: header and payload in one
// part, the descriptor (if any) riding on it.
struct Outgoing
{
    Outgoing(const RvReaderWire::Header& header, const QByteArray& payload, int descriptor)
        : bytes(reinterpret_cast<const char*>(&header), sizeof header)
    {
        bytes.append(payload);
        part = {bytes.data(), size_t(bytes.size())};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        if (descriptor >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);
        }
    }
    Outgoing(const Outgoing&) = delete;
    Outgoing& operator=(const Outgoing&) = delete;

    QByteArray bytes;
    struct iovec part;
    struct msghdr message = {};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
};

// Sends every message in one call where the socket takes them (requests are
// small, and a reader is handed few); false when it did not take them all.
bool transmit(int socket, const std::vector<std::unique_ptr<Outgoing>>& messages, int flags = MSG_DONTWAIT)
{
    std::vector<mmsghdr> all(messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
        all[i].msg_hdr = messages[i]->message;
    size_t sent = 0;
    while (sent < all.size()) {
        const int count = ::sendmmsg(socket, all.data() + sent, unsigned(all.size() - sent), MSG_NOSIGNAL | flags);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        for (int i = 0; i < count; ++i)
            if (all[sent + size_t(i)].msg_len != messages[sent + size_t(i)]->bytes.size())
                return false;
        sent += size_t(count);
    }
    return true;
}

bool transmit(int socket, const RvReaderWire::Header& header, const QByteArray& payload, int descriptor,
              int flags = MSG_DONTWAIT)
{
    std::vector<std::unique_ptr<Outgoing>> one;
    one.push_back(std::make_unique<Outgoing>(header, payload, descriptor));
    return transmit(socket, one, flags);
}

class Hub
{
public:
    Hub()
    {
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        largest = std::max(1, QThread::idealThreadCount());
#ifdef QUORVIX_SANITIZED
        std::fprintf(stderr, "quorvix: no memory limit on the picture readers under the address sanitizer\n");
#endif
        // The readers' parent is this thread: it lives as long as the program.
        std::thread([this] { watch(); }).detach();
    }

    // Has every request answered, in order, calling `answered` with each
    // one's index as it comes. A request whose reader fails it gets no
    // answer (its accounts say NotAPicture); those behind it in the same
    // reader go to the next one.
    void serve(std::vector<Request>& requests, const std::function<void(size_t)>& answered)
    {
        std::deque<size_t> pending;
        for (size_t i = 0; i < requests.size(); ++i)
            pending.push_back(i);
        while (!pending.empty()) {
            Reader* reader = lease(requests[pending.front()].type == RvReaderWire::Check);
            if (!reader) {
                for (size_t i : pending)
                    answered(i);
                return;
            }
            exchange(reader, requests, pending, answered);
        }
    }

    // Starts the first reader, without waiting.
    void prepare()
    {
        std::lock_guard<std::mutex> lock(mutex);
        prepared = true;
        wakeUp();
    }

    void setStallTime(double seconds)
    {
        std::lock_guard<std::mutex> lock(mutex);
        stallTime = seconds > 0 ? seconds : DefaultStallTime;
    }

    void setReaderCount(int count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        largest = count > 0 ? count : std::max(1, QThread::idealThreadCount());
        wakeUp();
        changed.notify_all();
    }

    void endReaders()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ending = true;
        wakeUp();
        ended.wait(lock, [&] { return !ending; });
    }

    void setProgram(const QString& path)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            chosen = path;
            failedStarts = 0;
            unusable = false;
        }
        endReaders();
    }

    QString program()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return programLocked();
    }

    RvPictureReaders::Accounts accounts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        RvPictureReaders::Accounts now = totals;
        for (const auto& reader : readers) {
            if (reader->ended)
                continue;
            now.seconds += double(cpuOf(*reader)) / 1e9;
            now.peakBytes = std::max(now.peakBytes, reader->peak);
        }
        return now;
    }

    QList<qint64> readerIds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QList<qint64> ids;
        if (first >= 0)
            ids.append(first);
        for (const auto& reader : readers)
            if (!reader->ended)
                ids.append(reader->pid);
        return ids;
    }

private:
    QString programLocked() const
    {
        if (!chosen.isEmpty())
            return chosen;
        return QCoreApplication::applicationDirPath() + QLatin1String("/quorvix-reader");
    }

    void wakeUp()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }

    int decoders() const
    {
        return int(std::count_if(readers.begin(), readers.end(),
                                 [](const std::unique_ptr<Reader>& r) { return !r->ended && !r->checker; }));
    }

    // A ready reader of the kind for this caller alone; null when none can
    // be had. The watch starts readers for the callers that wait.
    Reader* lease(bool checker)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting[checker];
        Reader* found = nullptr;
        for (;;) {
            if (unusable)
                break;
            if (!ending) {
                const int inUse = int(std::count_if(readers.begin(), readers.end(), [](const std::unique_ptr<Reader>& r) {
                    return r->leased && !r->checker;
                }));
                for (const auto& reader : readers) {
                    if (reader->ready && !reader->leased && !reader->ended && reader->checker == checker
                        && (checker || inUse < largest)) {
                        found = reader.get();
                        break;
                    }
                }
                if (found)
                    break;
            }
            wakeUp();
            changed.wait(lock);
        }
        --waiting[checker];
        if (found)
            found->leased = true;
        return found;
    }

    // Hands the reader the next requests and takes their answers.
    void exchange(Reader* reader, std::vector<Request>& requests, std::deque<size_t>& pending,
                  const std::function<void(size_t)>& answered)
    {
        const Request& head = requests[pending.front()];
        const bool whole = head.whole;
        std::vector<size_t> batch;
        for (size_t i : pending) {
            const Request& request = requests[i];
            if (batch.size() == (whole ? 1 : LargestBatch) || request.type != head.type || request.whole != whole)
                break;
            batch.push_back(i);
        }
        std::vector<std::unique_ptr<Outgoing>> messages;
        double allowed = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (size_t i : batch) {
                Request& request = requests[i];
                request.id = nextId++;
                request.allowance = RvPictureReaders::allowance(whole, 0);
                allowed += request.allowance;
                RvReaderWire::Header header;
                header.type = request.type;
                header.id = request.id;
                header.length = uint32_t(request.payload.size());
                messages.push_back(std::make_unique<Outgoing>(header, request.payload, request.descriptor));
            }
            // The watch measures it from now on.
            reader->allowance = requests[batch.front()].allowance;
            reader->headStart = cpuOf(*reader);
            reader->movedTo = reader->headStart;
            reader->movedAt = std::chrono::steady_clock::now();
            reader->holding = true;
            if (!watchIsTimed)
                wakeUp();
        }
        limit(reader, whole, allowed);
        if (!transmit(reader->socket, messages)) {
            // It is gone before it took them: no file of theirs is to blame.
            std::lock_guard<std::mutex> lock(mutex);
            remove(reader);
            return;
        }
        for (size_t at = 0; at < batch.size(); ++at) {
            Request& request = requests[batch[at]];
            if (!receive(reader, request, whole, allowed)) {
                if (lost(reader, request)) {
                    pending.pop_front();
                    answered(batch[at]);
                }
                return;
            }
            allowed -= request.allowance;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // The next file started when this one was answered: at the
                // time the reader gives, never later than what the system counts.
                reader->headStart = std::min<uint64_t>(request.accounts.cpuNanoseconds, cpuOf(*reader));
                reader->peak = std::max<qint64>(reader->peak,
                                                qint64(std::min<uint64_t>(request.accounts.peakBytes, INT64_MAX)));
                if (request.accounts.refusal)
                    totals.lastRefusal = request.accounts.refusal;
                if (at + 1 < batch.size())
                    reader->allowance = requests[batch[at + 1]].allowance;
                else
                    reader->holding = false;
            }
            limit(reader, whole, allowed);
            pending.pop_front();
            answered(batch[at]);
        }
        std::lock_guard<std::mutex> lock(mutex);
        reader->leased = false;
        if (waiting[0] + waiting[1] > 0)
            changed.notify_all();
    }

    // The answer to `request`, its Started message before it if any; false
    // when the reader is gone or broke the protocol.
    bool receive(Reader* reader, Request& request, bool whole, double& allowed)
    {
        for (;;) {
            RvReaderWire::Header header;
            if (!readAll(reader->socket, reinterpret_cast<char*>(&header), sizeof header))
                return false;
            if (!RvReaderWire::isValid(header, true) || header.id != request.id)
                return false;
            if (header.type == RvReaderWire::Started) {
                QByteArray payload(header.length, Qt::Uninitialized);
                if (!readAll(reader->socket, payload.data(), size_t(payload.size())))
                    return false;
                RvReaderWire::Reader in(payload);
                const qint64 pixels = in.integer(0, INT64_MAX);
                if (!in.complete())
                    return false;
                const double allowance = RvPictureReaders::allowance(whole, pixels);
                allowed += allowance - request.allowance;
                request.allowance = allowance;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    reader->allowance = allowance;
                }
                limit(reader, whole, allowed);
                continue;
            }
            if (header.type != RvReaderWire::Result)
                return false;
            const uint32_t largestResult = request.type == RvReaderWire::Reencode
                                               ? RvReaderWire::largestPayload(RvReaderWire::Result, true)
                                               : LargestSmallResult;
            if (header.length < sizeof(RvReaderWire::Accounts) || header.length > largestResult)
                return false;
            RvReaderWire::Accounts accounts;
            if (!readAll(reader->socket, reinterpret_cast<char*>(&accounts), sizeof accounts))
                return false;
            if (accounts.status > RvReaderWire::EncodingFailed)
                return false;
            QByteArray body;
            if (!receiveBody(reader->socket, header.length - sizeof accounts, &body))
                return false;
            request.accounts = accounts;
            request.body = std::move(body);
            return true;
        }
    }

    // The reader in hand is gone: its file fails (true), unless the program
    // ended the reader.
    bool lost(Reader* reader, Request& request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const bool blamed = !reader->ended || reader->blamed;
        if (blamed) {
            ++totals.lost;
            request.accounts = RvReaderWire::Accounts();
            request.body = QByteArray();
        }
        remove(reader);
        return blamed;
    }

    // Takes its accounts while it is still there, and ends it; the first
    // reader reaps it.
    void end(Reader* reader, bool blamed)
    {
        if (reader->ended)
            return;
        totals.seconds += double(cpuOf(*reader)) / 1e9;
        totals.peakBytes = std::max({totals.peakBytes, reader->peak, memoryOf(reader->pid, "VmHWM")});
        ::kill(reader->pid, SIGKILL);
        reader->ended = true;
        reader->blamed = blamed;
    }

    void remove(Reader* reader)
    {
        end(reader, false);
        ::close(reader->socket);
        readers.erase(std::find_if(readers.begin(), readers.end(),
                                   [reader](const std::unique_ptr<Reader>& r) { return r.get() == reader; }));
        if (waiting[0] + waiting[1] > 0) {
            changed.notify_all();
            wakeUp();
        }
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (ending) {
                for (size_t i = 0; i < readers.size();) {
                    // One in a caller's hands is ended here and let go there.
                    if (readers[i]->leased) {
                        end(readers[i].get(), false);
                        ++i;
                    } else {
                        remove(readers[i].get());
                    }
                }
                endFirst();
                ending = false;
                ended.notify_all();
                changed.notify_all();
            }
            startWanted();
            trim();
            std::vector<pollfd> watched{{wake, POLLIN, 0}};
            if (!forking.empty())
                watched.push_back({firstSocket, POLLIN, 0});
            bool busy = !forking.empty();
            for (const auto& reader : readers) {
                if (reader->ended)
                    continue;
                if (!reader->leased)
                    watched.push_back({reader->socket, POLLIN, 0});
                busy = busy || reader->holding || !reader->ready;
            }
            watchIsTimed = busy;
            lock.unlock();
            // Often enough that a file past its allowance is ended within a
            // small part of it.
            ::poll(watched.data(), nfds_t(watched.size()), busy ? 20 : -1);
            lock.lock();
            uint64_t count;
            while (::read(wake, &count, sizeof count) > 0) {
            }
            // Readers removed meanwhile are gone from the list: go by socket.
            for (size_t i = 1; i < watched.size(); ++i) {
                if (!watched[i].revents)
                    continue;
                if (watched[i].fd == firstSocket) {
                    if (!forking.empty() && !receiveForked())
                        failedFork();
                    continue;
                }
                Reader* reader = find(watched[i].fd);
                if (reader && !reader->leased && !reader->ended && !receiveIdle(reader))
                    retire(reader);
            }
            // Reading a process's clock costs: the files in hand are
            // measured every few milliseconds, not at every wake.
            const auto now = std::chrono::steady_clock::now();
            if (now - watchedAt < std::chrono::milliseconds(5))
                continue;
            watchedAt = now;
            if (!forking.empty() && now - forking.front().askedAt > StartupWait * SlowDown)
                failedFork();
            for (size_t i = 0; i < readers.size();) {
                Reader* reader = readers[i].get();
                if (!reader->ended && !reader->ready && now - reader->startedAt > StartupWait * SlowDown) {
                    retire(reader);
                    continue;
                }
                if (!reader->ended && reader->leased && reader->holding) {
                    const uint64_t used = cpuOf(*reader);
                    if (used != reader->movedTo) {
                        reader->movedTo = used;
                        reader->movedAt = now;
                    }
                    // Past its allowance, or waiting on something that does not
                    // come (a share gone quiet), its processor time still.
                    if (double(used - std::min(reader->headStart, used)) > reader->allowance * 1e9
                        || now - reader->movedAt > std::chrono::duration<double>(stallTime))
                        end(reader, true);
                }
                ++i;
            }
        }
    }

    Reader* find(int socket)
    {
        for (const auto& reader : readers)
            if (reader->socket == socket)
                return reader.get();
        return nullptr;
    }

    // An idle reader that died or spoke out of turn: gone with nothing of
    // a file's in hand; one that never became ready counts as a failed start.
    void retire(Reader* reader)
    {
        ++totals.lost;
        if (!reader->ready)
            failedStart(QFile::encodeName(programLocked()));
        remove(reader);
    }

    // Reads what an idle reader sent: its Ready, once; anything else, or the
    // socket's end, is false.
    bool receiveIdle(Reader* reader)
    {
        char buffer[sizeof(RvReaderWire::Header) + 1];
        const ssize_t got = ::recv(reader->socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0)
            return errno == EAGAIN || errno == EINTR;
        if (got == 0 || reader->ready)
            return false;
        reader->inbox.append(buffer, got);
        if (reader->inbox.size() < qsizetype(sizeof(RvReaderWire::Header)))
            return true;
        RvReaderWire::Header header;
        std::memcpy(&header, reader->inbox.constData(), sizeof header);
        if (reader->inbox.size() != sizeof header || !RvReaderWire::isValid(header, true)
            || header.type != RvReaderWire::Ready)
            return false;
        reader->inbox.clear();
        reader->ready = true;
        failedStarts = 0;
        reader->footprint = memoryOf(reader->pid, "VmData");
        reader->headStart = cpuOf(*reader);
        limit(reader, false, 0);
        RvReaderWire::Header go;
        go.type = RvReaderWire::Go;
        if (!transmit(reader->socket, go, QByteArray(), -1))
            return false;
        if (waiting[reader->checker] > 0)
            changed.notify_all();
        return true;
    }

    // Asks for readers for the callers waiting, one per core at most and one
    // checker of headers, which are quick and bounded, so that the caller
    // sizing jobs never waits behind a photo. Once prepared, the first reader
    // loads ahead of any need: the others, forked from it when first needed,
    // start at once. All are asked for together, the checker first: the first
    // reader forks them back to back, and the watch takes each one as it
    // comes, so that the first reads while the others are forked.
    void startWanted()
    {
        if (prepared && first < 0 && !unusable && !ending) {
            const QByteArray path = QFile::encodeName(programLocked());
            if (!startFirst(path))
                failedStart(path);
        }
        prepared = false;
        for (const bool checker : {true, false}) {
            while (!unusable && !ending && wanted(checker)) {
                if (!askFork(checker))
                    return;
            }
        }
    }

    bool wanted(bool checker) const
    {
        int have = 0, starting = 0;
        for (const auto& reader : readers) {
            if (reader->ended || reader->checker != checker)
                continue;
            ++have;
            // Those idle are there for the callers to take.
            starting += !reader->ready || !reader->leased ? 1 : 0;
        }
        for (const Forking& fork : forking) {
            if (fork.checker == checker) {
                ++have;
                ++starting;
            }
        }
        return have < (checker ? 1 : largest) && starting < waiting[checker];
    }

    // Ends the idle readers beyond the number wanted.
    void trim()
    {
        int excess = decoders() - largest;
        for (size_t i = 0; i < readers.size() && excess > 0;) {
            Reader* reader = readers[i].get();
            if (!reader->ended && !reader->checker && reader->ready && !reader->leased) {
                remove(reader);
                --excess;
                continue;
            }
            ++i;
        }
    }

    // The first reader, which the program starts and which forks the others.
    bool startFirst(const QByteArray& path)
    {
        int pair[2];
        if (::access(path.constData(), X_OK) != 0
            || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The reader's socket is its descriptor 3, its input nothing.
        int child = pair[1];
        if (child == 3) {
            child = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
            ::close(pair[1]);
        }
        posix_spawn_file_actions_adddup2(&actions, child, 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        QByteArray parent = QByteArray::number(qint64(::getpid()));
        char parentFlag[] = "--parent";
        QByteArray program = path;
        char* argv[] = {program.data(), parentFlag, parent.data(), nullptr};
        pid_t pid = -1;
        const int failed = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(child);
        if (failed) {
            ::close(pair[0]);
            return false;
        }
        first = pid;
        firstSocket = pair[0];
        return true;
    }

    // Ends the first reader, which ends and waits for the readers it forked.
    void endFirst()
    {
        for (const Forking& fork : forking)
            ::close(fork.socket);
        forking.clear();
        firstInbox.clear();
        if (first < 0)
            return;
        ::close(firstSocket);
        for (int waited = 0; waited < 200 && ::waitpid(first, nullptr, WNOHANG) == 0; ++waited)
            ::usleep(10000);
        ::kill(first, SIGKILL);
        ::waitpid(first, nullptr, 0);
        first = -1;
        firstSocket = -1;
    }

    // Asks the first reader (started first if need be) for a new reader,
    // whose process id comes later (receiveForked). False when it cannot be
    // asked.
    bool askFork(bool checker)
    {
        const QByteArray path = QFile::encodeName(programLocked());
        if (first < 0 && !startFirst(path)) {
            failedStart(path);
            return false;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            failedStart(path);
            return false;
        }
        RvReaderWire::Header fork;
        fork.type = RvReaderWire::Fork;
        fork.id = nextId++;
        const bool asked = transmit(firstSocket, fork, QByteArray(), pair[1], 0);
        ::close(pair[1]);
        forking.push_back({fork.id, pair[0], checker, std::chrono::steady_clock::now()});
        if (!asked)
            failedFork();
        return asked;
    }

    // Takes what the first reader answered to the forks asked for: each new
    // reader's process id, in the order they were asked for. False when it
    // is gone or broke the protocol.
    bool receiveForked()
    {
        char buffer[4096];
        const ssize_t got = ::recv(firstSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0)
            return errno == EAGAIN || errno == EINTR;
        if (got == 0)
            return false;
        firstInbox.append(buffer, got);
        while (!forking.empty() && firstInbox.size() >= qsizetype(sizeof(RvReaderWire::Header))) {
            RvReaderWire::Header header;
            std::memcpy(&header, firstInbox.constData(), sizeof header);
            if (!RvReaderWire::isValid(header, true) || header.type != RvReaderWire::Forked
                || header.id != forking.front().id || header.length > 64)
                return false;
            if (firstInbox.size() < qsizetype(sizeof header + header.length))
                return true;
            RvReaderWire::Reader in(firstInbox.mid(sizeof header, header.length));
            const pid_t pid = pid_t(in.integer(1, INT32_MAX));
            if (!in.complete())
                return false;
            firstInbox.remove(0, qsizetype(sizeof header + header.length));
            const Forking fork = forking.front();
            forking.pop_front();
            auto reader = std::make_unique<Reader>();
            reader->pid = pid;
            reader->socket = fork.socket;
            reader->checker = fork.checker;
            reader->startedAt = std::chrono::steady_clock::now();
            reader->hasClock = ::clock_getcpuclockid(pid, &reader->clock) == 0;
            struct rlimit cpu;
            if (::prlimit(pid, RLIMIT_CPU, nullptr, &cpu) == 0)
                reader->cpuHard = cpu.rlim_max;
            readers.push_back(std::move(reader));
            ++totals.started;
        }
        return firstInbox.isEmpty() || !forking.empty();
    }

    // The first reader cannot fork what was asked for: it ends, with the
    // readers it forked, and the next need starts it anew.
    void failedFork()
    {
        endFirst();
        failedStart(QFile::encodeName(programLocked()));
    }

    void failedStart(const QByteArray& path)
    {
        if (++failedStarts < 3)
            return;
        if (!unusable)
            std::fprintf(stderr, "quorvix: the picture reader %s cannot be started; no picture is read\n",
                         path.constData());
        unusable = true;
        changed.notify_all();
    }

    // Sets the reader's limits for the files it holds: `allowed` seconds of
    // processor time for them all from its head's start.
    void limit(Reader* reader, bool whole, double allowed)
    {
#ifndef QUORVIX_SANITIZED
        const int kind = int(whole);
        // Its data: the footprint it had when ready, and one read's budget.
        if (kind != reader->limitedFor) {
            const qint64 bytes = reader->footprint + ThreadRoom + (kind ? WholeBudget : ReducedBudget);
            const struct rlimit data = {rlim_t(bytes), RLIM_INFINITY};
            ::prlimit(reader->pid, RLIMIT_DATA, &data, nullptr);
            reader->limitedFor = kind;
        }
#else
        Q_UNUSED(whole);
#endif
        // Processor time, a second line behind the watch.
        allowed += double(reader->headStart) / 1e9;
        // Set again when it must rise, or has fallen well behind.
        const rlim_t seconds = std::min<rlim_t>(rlim_t(std::ceil(allowed * 1.5)) + 2, reader->cpuHard);
        if (seconds > reader->cpuLimit || seconds + 30 < reader->cpuLimit) {
            const struct rlimit cpu = {seconds, reader->cpuHard};
            if (::prlimit(reader->pid, RLIMIT_CPU, &cpu, nullptr) == 0)
                reader->cpuLimit = seconds;
        }
    }

    std::mutex mutex;
    // A reader became ready or free, or none can be had.
    std::condition_variable changed;
    std::condition_variable ended;
    std::vector<std::unique_ptr<Reader>> readers;
    // Callers waiting for a reader: decoding ones, and checkers.
    int waiting[2] = {0, 0};
    bool prepared = false;
    int wake = -1;
    pid_t first = -1;
    int firstSocket = -1;
    // New readers asked of the first one, in order, and what it has answered
    // of them so far.
    struct Forking
    {
        uint64_t id;
        int socket;
        bool checker;
        std::chrono::steady_clock::time_point askedAt;
    };
    std::deque<Forking> forking;
    QByteArray firstInbox;
    int largest = 1;
    double stallTime = DefaultStallTime;
    QString chosen;
    int failedStarts = 0;
    bool unusable = false;
    bool ending = false;
    // Whether the watch wakes by itself.
    bool watchIsTimed = false;
    std::chrono::steady_clock::time_point watchedAt;
    uint64_t nextId = 1;
    RvPictureReaders::Accounts totals;
};

// Never destroyed: readers end with the program, and a read at exit finds it.
Hub& hub()
{
    static Hub* const one = new Hub;
    return *one;
}

bool isCompiledIn(const QString& path)
{
    return path.startsWith(QLatin1Char(':'));
}

// The reader gets a descriptor: the device's own file, or its bytes in a
// file of memory. -1 for a compiled-in picture, which is read here.
class Source
{
public:
    explicit Source(QIODevice* device)
    {
        auto* file = qobject_cast<QFileDevice*>(device);
        if (file && file->handle() >= 0) {
            descriptor = file->handle();
            return;
        }
        if (file && isCompiledIn(file->fileName()))
            return;
        owned = ::memfd_create("quorvix-picture", MFD_CLOEXEC);
        if (owned < 0)
            return;
        const qint64 at = device->pos();
        const QByteArray bytes = device->readAll();
        device->seek(at);
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t count = ::write(owned, bytes.constData() + written, size_t(bytes.size() - written));
            if (count <= 0)
                break;
            written += count;
        }
        descriptor = owned;
    }
    ~Source()
    {
        if (owned >= 0)
            ::close(owned);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int descriptor = -1;

private:
    int owned = -1;
};

Request ask(uint32_t type, const QByteArray& payload, int descriptor, bool whole)
{
    std::vector<Request> requests(1);
    requests[0].type = type;
    requests[0].payload = payload;
    requests[0].descriptor = descriptor;
    requests[0].whole = whole;
    hub().serve(requests, [](size_t) {});
    return requests[0];
}

} // namespace

RvCompactImage RvPictureReaders::thumbnail(const QString& path, const QSize& size)
{
    RvCompactImage image;
    thumbnails({path}, size, [&image](int, const RvCompactImage& read) { image = read; });
    return image;
}

void RvPictureReaders::thumbnails(const QStringList& paths, const QSize& size,
                                  const std::function<void(int, const RvCompactImage&)>& read)
{
    const QByteArray payload = RvReaderWire::Writer().integer(size.width()).integer(size.height()).data;
    for (qsizetype from = 0; from < paths.size(); from += qsizetype(LargestBatch)) {
        std::vector<Request> requests;
        std::vector<int> indices;
        for (qsizetype i = from; i < std::min(paths.size(), from + qsizetype(LargestBatch)); ++i) {
            const QString& path = paths[i];
            if (isCompiledIn(path)) {
                read(int(i), RvCompactImage::pack(RvPictureFormats::read(path, size)));
                continue;
            }
            // Not blocking on a named pipe; anything but a regular file is no picture.
            const int descriptor =
                ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            struct stat status;
            if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || !size.isValid()) {
                if (descriptor >= 0)
                    ::close(descriptor);
                read(int(i), RvCompactImage());
                continue;
            }
            Request request;
            request.type = RvReaderWire::Thumbnail;
            request.payload = payload;
            request.descriptor = descriptor;
            requests.push_back(std::move(request));
            indices.push_back(int(i));
        }
        hub().serve(requests, [&](size_t at) {
            Request& request = requests[at];
            ::close(request.descriptor);
            read(indices[at], request.accounts.status == RvReaderWire::Done
                                  ? RvReaderWire::compactImage(std::move(request.body), size)
                                  : RvCompactImage());
            request.body = QByteArray();
        });
    }
}

RvPictureFormats::Reencoding RvPictureReaders::reencode(QIODevice* source, const QString& targetPath, int quality)
{
    const Source file(source);
    if (file.descriptor < 0)
        return RvPictureFormats::reencode(source, targetPath, quality);
    const QByteArray suffix = QFileInfo(targetPath).suffix().toLatin1();
    const Request request = ask(RvReaderWire::Reencode,
                                RvReaderWire::Writer().integer(qBound(-1, quality, 100)).bytes(suffix.left(64)).data,
                                file.descriptor, true);
    switch (request.accounts.status) {
    case RvReaderWire::Done:
        return {RvPictureFormats::Reencoding::Encoded, request.body};
    case RvReaderWire::EncodingFailed:
        return {RvPictureFormats::Reencoding::EncodingFailed, QByteArray()};
    }
    return {RvPictureFormats::Reencoding::NotAPicture, QByteArray()};
}

RvPictureFormats::Checked RvPictureReaders::check(QIODevice* source, qint64* reencodingHolds)
{
    qint64 holds = 0;
    RvPictureFormats::Checked checked;
    const Source file(source);
    if (file.descriptor < 0) {
        checked = RvPictureFormats::check(source);
        if (checked.isPicture())
            holds = RvPictureFormats::reencodingCost(source, checked, checked.format);
    } else {
        const Request request = ask(RvReaderWire::Check, QByteArray(), file.descriptor, false);
        if (request.accounts.status == RvReaderWire::Done)
            checked = RvReaderWire::checked(request.body, &holds);
    }
    if (reencodingHolds)
        *reencodingHolds = holds;
    return checked;
}

void RvPictureReaders::prepare()
{
    hub().prepare();
}

void RvPictureReaders::setStallTime(double seconds)
{
    hub().setStallTime(seconds);
}

void RvPictureReaders::setReaderCount(int count)
{
    hub().setReaderCount(count);
}

void RvPictureReaders::setProgram(const QString& path)
{
    hub().setProgram(path);
}

QString RvPictureReaders::program()
{
    return hub().program();
}

void RvPictureReaders::endReaders()
{
    hub().endReaders();
}

RvPictureReaders::Accounts RvPictureReaders::accounts()
{
    return hub().accounts();
}

QList<qint64> RvPictureReaders::readerIds()
{
    return hub().readerIds();
}

double RvPictureReaders::allowance(bool wholeRead, qint64 pixels)
{
    // Measured on photos up to 200 megapixels, with room to spare: a real
    // picture takes at most a quarter of its allowance. The worst so far, on
    // a loaded machine: a progressive photo's thumbnail at 60 ns a pixel,
    // and a PNG written again as PNG at 240.
    const double base = 2;
    const double perPixel = wholeRead ? 1000e-9 : 250e-9;
    const double cap = 300;
    return std::min(cap, base + perPixel * double(std::max<qint64>(pixels, 0))) * SlowDown;
}
