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
// Files handed to one reader ahead of its answers: a thumbnail's answer comes
// back while the next is read; a whole picture takes long enough that one
// waiting behind it would only keep another reader idle.
constexpr size_t Depth = 2;
constexpr size_t WholeDepth = 1;
// A thumbnail or a header's check is far smaller than this.
constexpr uint32_t LargestSmallResult = 16u << 20;

#ifdef QUORVIX_SANITIZED
// The sanitizer slows every read several times over.
constexpr double SlowDown = 8;
#else
constexpr double SlowDown = 1;
#endif

struct Request
{
    uint32_t type = 0;
    QByteArray payload;
    int descriptor = -1;
    // Whether the whole picture is read (the larger budget).
    bool whole = false;
    uint64_t id = 0;
    double allowance = 0;
    bool done = false;
    // Its caller waits on this alone.
    std::condition_variable answered;
    RvReaderWire::Accounts accounts;
    QByteArray body;
};

struct Reader
{
    pid_t pid = -1;
    int socket = -1;
    clockid_t clock = 0;
    bool hasClock = false;
    bool ready = false;
    // Checks headers only.
    bool checker = false;
    std::deque<std::shared_ptr<Request>> inFlight;
    // The processor time at which the file in hand was started.
    uint64_t headStart = 0;
    qint64 footprint = 0;
    int limitedFor = -1;
    rlim_t cpuHard = RLIM_INFINITY;
    rlim_t cpuLimit = 0;
    qint64 peak = 0;
    // What has come and is not yet taken, and the header of the message in hand.
    QByteArray inbox;
    RvReaderWire::Header header;
    bool hasHeader = false;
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

    // Hands `request` to a reader and waits for its answer.
    void ask(const std::shared_ptr<Request>& request)
    {
        std::unique_lock<std::mutex> lock(mutex);
        queue.push_back(request);
        // Handed to a running reader here, without waking the watch, which
        // starts readers and wakes by itself while any reader is busy.
        if (!ending)
            dispatch(false);
        if (!queue.empty() || !watchIsTimed)
            wakeUp();
        request->answered.wait(lock, [&] { return request->done; });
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

    void finish(const std::shared_ptr<Request>& request)
    {
        request->done = true;
        request->answered.notify_one();
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (ending) {
                while (!readers.empty())
                    retire(readers.front().get(), false);
                endFirst();
                ending = false;
                ended.notify_all();
            }
            dispatch(true);
            std::vector<pollfd> watched{{wake, POLLIN, 0}};
            bool busy = false;
            for (const auto& reader : readers) {
                watched.push_back({reader->socket, POLLIN, 0});
                busy = busy || !reader->inFlight.empty() || !reader->ready;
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
            // Readers retired below leave the list: go by process id.
            for (size_t i = 1; i < watched.size(); ++i) {
                if (!watched[i].revents)
                    continue;
                Reader* reader = find(watched[i].fd);
                if (reader && !receive(reader))
                    retire(reader, true);
            }
            // Reading a process's clock costs: the files in hand are
            // measured every few milliseconds, not at every message.
            const auto now = std::chrono::steady_clock::now();
            if (now - watched_at < std::chrono::milliseconds(5))
                continue;
            watched_at = now;
            for (size_t i = 0; i < readers.size();) {
                Reader* reader = readers[i].get();
                if (reader->ready && !reader->inFlight.empty()) {
                    const uint64_t used = cpuOf(*reader);
                    if (double(used - std::min(reader->headStart, used)) > reader->inFlight.front()->allowance * 1e9) {
                        retire(reader, true);
                        continue;
                    }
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

    // Hands the waiting files to readers; only the watch starts readers, so
    // that they are all the watch's children.
    void dispatch(bool starts)
    {
        if (unusable) {
            for (const auto& request : queue)
                finish(request);
            queue.clear();
            return;
        }
        // Files waiting for a reader, and readers on their way to them.
        size_t waiting = 0;
        for (auto at = queue.begin(); at != queue.end();) {
            Reader* reader = place(**at);
            if (!reader) {
                waiting += (*at)->type == RvReaderWire::Check ? 0 : 1;
                ++at;
                continue;
            }
            const std::shared_ptr<Request> request = *at;
            at = queue.erase(at);
            if (!send(reader, request)) {
                // Its reader is gone: what it held is back in the queue.
                at = queue.begin();
                waiting = 0;
            }
        }
        if (!starts)
            return;
        size_t starting = 0, decoding = 0;
        bool checker = false;
        for (const auto& reader : readers) {
            checker = checker || reader->checker;
            decoding += reader->checker ? 0 : 1;
            starting += !reader->ready && !reader->checker ? 1 : 0;
        }
        // As many readers as the files waiting would keep busy.
        while (starting < waiting && int(decoding) < largest && !unusable && start(false)) {
            ++starting;
            ++decoding;
        }
        if (!checker && std::any_of(queue.begin(), queue.end(), [](const std::shared_ptr<Request>& request) {
                return request->type == RvReaderWire::Check;
            }))
            start(true);
    }

    // The reader for `request` now, if any. Checks of headers, quick and
    // bounded, have a reader of their own, so that the caller sizing jobs
    // never waits behind a photo; a file goes to an idle reader, or behind
    // another of the same budget.
    Reader* place(const Request& request)
    {
        const bool check = request.type == RvReaderWire::Check;
        Reader* best = nullptr;
        for (const auto& reader : readers) {
            if (!reader->ready || reader->checker != check)
                continue;
            if (check)
                return reader.get();
            if (reader->inFlight.size() >= (request.whole ? WholeDepth : Depth)
                || (!reader->inFlight.empty() && reader->inFlight.front()->whole != request.whole))
                continue;
            if (!best || reader->inFlight.size() < best->inFlight.size())
                best = reader.get();
        }
        // Behind another file only while no other reader can be started.
        if (best && !best->inFlight.empty() && int(readers.size()) - (hasChecker() ? 1 : 0) < largest)
            return nullptr;
        return best;
    }

    bool hasChecker() const
    {
        return std::any_of(readers.begin(), readers.end(), [](const std::unique_ptr<Reader>& r) { return r->checker; });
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

    // The new reader's process id from the first reader; -1 when it gave none.
    pid_t forked(uint64_t id)
    {
        char answer[sizeof(RvReaderWire::Header) + 16];
        size_t got = 0;
        RvReaderWire::Header header;
        while (got < sizeof header || got < sizeof header + header.length) {
            struct pollfd socket = {firstSocket, POLLIN, 0};
            // Long enough for a loaded machine to load the toolkit.
            if (::poll(&socket, 1, 20000) != 1)
                return -1;
            const size_t wanted = got < sizeof header ? sizeof header - got : sizeof header + header.length - got;
            const ssize_t count = ::read(firstSocket, answer + got, wanted);
            if (count <= 0)
                return -1;
            got += size_t(count);
            if (got == sizeof header) {
                std::memcpy(&header, answer, sizeof header);
                if (!RvReaderWire::isValid(header, true) || header.type != RvReaderWire::Forked || header.id != id)
                    return -1;
            }
        }
        RvReaderWire::Reader in(QByteArray(answer + sizeof header, qsizetype(header.length)));
        const pid_t pid = pid_t(in.integer(1, INT32_MAX));
        return in.complete() ? pid : -1;
    }

    bool start(bool checker)
    {
        const QByteArray path = QFile::encodeName(programLocked());
        if (first < 0 && !startFirst(path)) {
            failedStart(path);
            return false;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        RvReaderWire::Header fork;
        fork.type = RvReaderWire::Fork;
        fork.id = nextId++;
        const bool asked = transmit(firstSocket, fork, QByteArray(), pair[1], 0);
        ::close(pair[1]);
        const pid_t pid = asked ? forked(fork.id) : -1;
        if (pid < 0) {
            ::close(pair[0]);
            endFirst();
            failedStart(path);
            return false;
        }
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        auto reader = std::make_unique<Reader>();
        reader->pid = pid;
        reader->socket = pair[0];
        reader->checker = checker;
        reader->hasClock = ::clock_getcpuclockid(pid, &reader->clock) == 0;
        struct rlimit cpu;
        if (::prlimit(pid, RLIMIT_CPU, nullptr, &cpu) == 0)
            reader->cpuHard = cpu.rlim_max;
        readers.push_back(std::move(reader));
        ++totals.started;
        return true;
    }

    void failedStart(const QByteArray& path)
    {
        if (++failedStarts < 3)
            return;
        if (!unusable)
            std::fprintf(stderr, "quorvix: the picture reader %s cannot be started; no picture is read\n",
                         path.constData());
        unusable = true;
    }

    // Sets the reader's limits for the files it holds.
    void limit(Reader* reader)
    {
#ifndef QUORVIX_SANITIZED
        const int kind = reader->inFlight.empty() ? 0 : int(reader->inFlight.front()->whole);
        // Its data: the footprint it had when ready, and one read's budget.
        if (kind != reader->limitedFor) {
            const qint64 bytes = reader->footprint + ThreadRoom + (kind ? WholeBudget : ReducedBudget);
            const struct rlimit data = {rlim_t(bytes), RLIM_INFINITY};
            ::prlimit(reader->pid, RLIMIT_DATA, &data, nullptr);
            reader->limitedFor = kind;
        }
#endif
        // Processor time, a second line behind the watch: what it has used,
        // and the allowance of every file it holds.
        double allowed = double(reader->headStart) / 1e9;
        for (const auto& request : reader->inFlight)
            allowed += request->allowance;
        // Set again when it must rise, or has fallen well behind.
        const rlim_t seconds = std::min<rlim_t>(rlim_t(std::ceil(allowed * 1.5)) + 2, reader->cpuHard);
        if (seconds > reader->cpuLimit || seconds + 30 < reader->cpuLimit) {
            const struct rlimit cpu = {seconds, reader->cpuHard};
            if (::prlimit(reader->pid, RLIMIT_CPU, &cpu, nullptr) == 0)
                reader->cpuLimit = seconds;
        }
    }

    // False when the reader is gone, and what it held back in the queue.
    bool send(Reader* reader, const std::shared_ptr<Request>& request)
    {
        request->id = nextId++;
        request->allowance = RvPictureReaders::allowance(request->whole, 0);
        if (reader->inFlight.empty())
            reader->headStart = cpuOf(*reader);
        reader->inFlight.push_back(request);
        limit(reader);
        RvReaderWire::Header header;
        header.type = request->type;
        header.id = request->id;
        header.length = uint32_t(request->payload.size());
        if (transmit(reader->socket, header, request->payload, request->descriptor))
            return true;
        retire(reader, false);
        return false;
    }

    bool transmit(int socket, const RvReaderWire::Header& header, const QByteArray& payload, int descriptor,
                  int flags = MSG_DONTWAIT)
    {
        QByteArray message(reinterpret_cast<const char*>(&header), sizeof header);
        message.append(payload);
        struct iovec part = {message.data(), size_t(message.size())};
        struct msghdr out = {};
        out.msg_iov = &part;
        out.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (descriptor >= 0) {
            out.msg_control = control;
            out.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&out);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);
        }
        // A request is small and a reader holds few: it fits the socket's buffer.
        ssize_t sent;
        do
            sent = ::sendmsg(socket, &out, MSG_NOSIGNAL | flags);
        while (sent < 0 && errno == EINTR);
        return sent == message.size();
    }

    // Reads what the reader has sent; false when it is gone or broke the protocol.
    bool receive(Reader* reader)
    {
        QByteArray& inbox = reader->inbox;
        for (;;) {
            qsizetype at = 0;
            for (;;) {
                const qsizetype held = inbox.size() - at;
                if (!reader->hasHeader) {
                    if (held < qsizetype(sizeof reader->header))
                        break;
                    std::memcpy(&reader->header, inbox.constData() + at, sizeof reader->header);
                    at += sizeof reader->header;
                    if (!expect(reader))
                        return false;
                    reader->hasHeader = true;
                    continue;
                }
                if (held < qsizetype(reader->header.length))
                    break;
                const QByteArray payload = inbox.mid(at, reader->header.length);
                at += reader->header.length;
                reader->hasHeader = false;
                if (!take(reader, reader->header, payload))
                    return false;
            }
            inbox.remove(0, at);
            // What the message in hand still needs, and whatever else has come.
            const qsizetype needed = reader->hasHeader ? qsizetype(reader->header.length) - inbox.size()
                                                       : qsizetype(sizeof reader->header) - inbox.size();
            const qsizetype room = std::max<qsizetype>(needed, 64 * 1024);
            const qsizetype held = inbox.size();
            inbox.resize(held + room);
            const ssize_t got = ::read(reader->socket, inbox.data() + held, size_t(room));
            inbox.resize(held + std::max<ssize_t>(got, 0));
            if (got == 0)
                return false;
            if (got < 0)
                return errno == EAGAIN || errno == EINTR;
        }
    }

    // Whether the header just received is one the reader may send now.
    bool expect(Reader* reader)
    {
        const RvReaderWire::Header& header = reader->header;
        if (!RvReaderWire::isValid(header, true))
            return false;
        if (header.type == RvReaderWire::Ready) {
            if (reader->ready)
                return false;
        } else if (!reader->ready || reader->inFlight.empty() || reader->inFlight.front()->id != header.id) {
            return false;
        }
        if (header.type == RvReaderWire::Result) {
            const Request& head = *reader->inFlight.front();
            const uint32_t largest = head.type == RvReaderWire::Reencode
                                         ? RvReaderWire::largestPayload(RvReaderWire::Result, true)
                                         : LargestSmallResult;
            if (header.length < sizeof(RvReaderWire::Accounts) || header.length > largest)
                return false;
        }
        return true;
    }

    bool take(Reader* reader, const RvReaderWire::Header& header, const QByteArray& payload)
    {
        switch (header.type) {
        case RvReaderWire::Ready: {
            reader->ready = true;
            failedStarts = 0;
            reader->footprint = memoryOf(reader->pid, "VmData");
            reader->headStart = cpuOf(*reader);
            limit(reader);
            RvReaderWire::Header go;
            go.type = RvReaderWire::Go;
            return transmit(reader->socket, go, QByteArray(), -1);
        }
        case RvReaderWire::Started: {
            RvReaderWire::Reader in(payload);
            const qint64 pixels = in.integer(0, INT64_MAX);
            if (!in.complete())
                return false;
            Request& head = *reader->inFlight.front();
            head.allowance = RvPictureReaders::allowance(head.whole, pixels);
            limit(reader);
            return true;
        }
        case RvReaderWire::Result: {
            std::shared_ptr<Request> head = reader->inFlight.front();
            std::memcpy(&head->accounts, payload.constData(), sizeof head->accounts);
            if (head->accounts.status > RvReaderWire::EncodingFailed)
                return false;
            head->body = payload.mid(sizeof head->accounts);
            reader->inFlight.pop_front();
            // The next file started when this one was answered: at the time
            // the reader gives, never later than what the system counts.
            reader->headStart = std::min<uint64_t>(head->accounts.cpuNanoseconds, cpuOf(*reader));
            reader->peak = std::max<qint64>(reader->peak, qint64(std::min<uint64_t>(head->accounts.peakBytes, INT64_MAX)));
            if (head->accounts.refusal)
                totals.lastRefusal = head->accounts.refusal;
            limit(reader);
            finish(head);
            return true;
        }
        }
        return false;
    }

    // Ends a reader. The file in hand fails when `blamed`; the others go to
    // the next reader.
    void retire(Reader* reader, bool blamed)
    {
        // Its accounts while it is still there; the first reader reaps it.
        totals.seconds += double(cpuOf(*reader)) / 1e9;
        totals.peakBytes = std::max({totals.peakBytes, reader->peak, memoryOf(reader->pid, "VmHWM")});
        ::kill(reader->pid, SIGKILL);
        ::close(reader->socket);
        if (blamed)
            ++totals.lost;
        std::deque<std::shared_ptr<Request>> held = std::move(reader->inFlight);
        if (!reader->ready && blamed)
            failedStart(QFile::encodeName(programLocked()));
        if (blamed && reader->ready && !held.empty()) {
            held.front()->accounts = RvReaderWire::Accounts();
            held.front()->body.clear();
            finish(held.front());
            held.pop_front();
        }
        queue.insert(queue.begin(), held.begin(), held.end());
        readers.erase(std::find_if(readers.begin(), readers.end(),
                                   [reader](const std::unique_ptr<Reader>& r) { return r.get() == reader; }));
    }

    std::mutex mutex;
    std::condition_variable ended;
    std::deque<std::shared_ptr<Request>> queue;
    std::vector<std::unique_ptr<Reader>> readers;
    int wake = -1;
    pid_t first = -1;
    int firstSocket = -1;
    int largest = 1;
    QString chosen;
    int failedStarts = 0;
    bool unusable = false;
    bool ending = false;
    // Whether the watch wakes by itself.
    bool watchIsTimed = false;
    std::chrono::steady_clock::time_point watched_at;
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

std::shared_ptr<Request> ask(uint32_t type, const QByteArray& payload, int descriptor, bool whole)
{
    auto request = std::make_shared<Request>();
    request->type = type;
    request->payload = payload;
    request->descriptor = descriptor;
    request->whole = whole;
    hub().ask(request);
    return request;
}

} // namespace

RvCompactImage RvPictureReaders::thumbnail(const QString& path, const QSize& size)
{
    if (isCompiledIn(path))
        return RvCompactImage::pack(RvPictureFormats::read(path, size));
    // Not blocking on a named pipe; anything but a regular file is no picture.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return RvCompactImage();
    struct stat status;
    RvCompactImage image;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && size.isValid()) {
        const auto request = ask(RvReaderWire::Thumbnail,
                                 RvReaderWire::Writer().integer(size.width()).integer(size.height()).data,
                                 descriptor, false);
        if (request->accounts.status == RvReaderWire::Done)
            image = RvReaderWire::compactImage(request->body, size);
    }
    ::close(descriptor);
    return image;
}

RvPictureFormats::Reencoding RvPictureReaders::reencode(QIODevice* source, const QString& targetPath, int quality)
{
    const Source file(source);
    if (file.descriptor < 0)
        return RvPictureFormats::reencode(source, targetPath, quality);
    const QByteArray suffix = QFileInfo(targetPath).suffix().toLatin1();
    const auto request = ask(RvReaderWire::Reencode,
                             RvReaderWire::Writer().integer(qBound(-1, quality, 100)).bytes(suffix.left(64)).data,
                             file.descriptor, true);
    switch (request->accounts.status) {
    case RvReaderWire::Done:
        return {RvPictureFormats::Reencoding::Encoded, request->body};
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
        const auto request = ask(RvReaderWire::Check, QByteArray(), file.descriptor, false);
        if (request->accounts.status == RvReaderWire::Done)
            checked = RvReaderWire::checked(request->body, &holds);
    }
    if (reencodingHolds)
        *reencodingHolds = holds;
    return checked;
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
