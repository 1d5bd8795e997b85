#include "pictures/picturereaders.h"

#include "pictures/readerwire.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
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
// Files handed to one reader ahead of its answers.
constexpr size_t Depth = 2;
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
    std::deque<std::shared_ptr<Request>> inFlight;
    // The processor time at which the file in hand was started.
    uint64_t headStart = 0;
    qint64 footprint = 0;
    int limitedFor = -1;
    rlim_t cpuHard = RLIM_INFINITY;
    qint64 peak = 0;
    // The message being received.
    RvReaderWire::Header header;
    size_t headerGot = 0;
    QByteArray payload;
    qsizetype payloadGot = 0;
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

// The reader's data (private writable memory), from the system's account of it.
qint64 dataOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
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
        wakeUp();
        answered.wait(lock, [&] { return request->done; });
    }

    void endReaders()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ending = true;
        wakeUp();
        answered.wait(lock, [&] { return !ending; });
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
        answered.notify_all();
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (ending) {
                while (!readers.empty())
                    retire(readers.front().get(), false);
                ending = false;
                answered.notify_all();
            }
            dispatch();
            std::vector<pollfd> watched{{wake, POLLIN, 0}};
            bool busy = false;
            for (const auto& reader : readers) {
                watched.push_back({reader->socket, POLLIN, 0});
                busy = busy || !reader->inFlight.empty() || !reader->ready;
            }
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

    void dispatch()
    {
        while (!queue.empty()) {
            if (unusable) {
                for (const auto& request : queue)
                    finish(request);
                queue.clear();
                return;
            }
            const std::shared_ptr<Request>& request = queue.front();
            Reader* best = nullptr;
            size_t starting = 0;
            for (const auto& reader : readers) {
                starting += reader->ready ? 0 : 1;
                if (!reader->ready || reader->inFlight.size() >= Depth
                    || (!reader->inFlight.empty() && reader->inFlight.front()->whole != request->whole))
                    continue;
                if (!best || reader->inFlight.size() < best->inFlight.size())
                    best = reader.get();
            }
            // Another reader when every one has work, as many as the files
            // waiting would keep busy.
            if ((!best || !best->inFlight.empty()) && starting < queue.size() && int(readers.size()) < largest) {
                start();
                continue;
            }
            if (!best)
                return;
            std::shared_ptr<Request> next = request;
            queue.pop_front();
            send(best, next);
        }
    }

    bool start()
    {
        const QByteArray path = QFile::encodeName(programLocked());
        int pair[2];
        if (::access(path.constData(), X_OK) != 0
            || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            failedStart(path);
            return false;
        }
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
            failedStart(path);
            return false;
        }
        ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
        auto reader = std::make_unique<Reader>();
        reader->pid = pid;
        reader->socket = pair[0];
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
        const int kind = reader->inFlight.empty() ? 0 : int(reader->inFlight.front()->whole);
#ifndef QUORVIX_SANITIZED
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
        const struct rlimit cpu = {std::min<rlim_t>(rlim_t(std::ceil(allowed * 1.5)) + 2, reader->cpuHard),
                                   reader->cpuHard};
        ::prlimit(reader->pid, RLIMIT_CPU, &cpu, nullptr);
    }

    void send(Reader* reader, const std::shared_ptr<Request>& request)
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
        if (!transmit(reader, header, request->payload, request->descriptor))
            retire(reader, false);
    }

    bool transmit(Reader* reader, const RvReaderWire::Header& header, const QByteArray& payload, int descriptor)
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
            sent = ::sendmsg(reader->socket, &out, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (sent < 0 && errno == EINTR);
        return sent == message.size();
    }

    // Reads what the reader has sent; false when it is gone or broke the protocol.
    bool receive(Reader* reader)
    {
        for (;;) {
            ssize_t got;
            if (reader->headerGot < sizeof reader->header) {
                got = ::read(reader->socket, reinterpret_cast<char*>(&reader->header) + reader->headerGot,
                             sizeof reader->header - reader->headerGot);
                if (got > 0) {
                    reader->headerGot += size_t(got);
                    if (reader->headerGot == sizeof reader->header && !expect(reader))
                        return false;
                }
            } else {
                got = ::read(reader->socket, reader->payload.data() + reader->payloadGot,
                             size_t(reader->payload.size() - reader->payloadGot));
                if (got > 0)
                    reader->payloadGot += got;
            }
            if (got == 0)
                return false;
            if (got < 0)
                return errno == EAGAIN || errno == EINTR;
            if (reader->headerGot == sizeof reader->header && reader->payloadGot == reader->payload.size()) {
                reader->headerGot = 0;
                const bool sound = take(reader, reader->header, reader->payload);
                reader->payload = QByteArray();
                reader->payloadGot = 0;
                if (!sound)
                    return false;
            }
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
        reader->payload.resize(header.length);
        reader->payloadGot = 0;
        return true;
    }

    bool take(Reader* reader, const RvReaderWire::Header& header, const QByteArray& payload)
    {
        switch (header.type) {
        case RvReaderWire::Ready: {
            reader->ready = true;
            failedStarts = 0;
            reader->footprint = dataOf(reader->pid);
            reader->headStart = cpuOf(*reader);
            limit(reader);
            RvReaderWire::Header go;
            go.type = RvReaderWire::Go;
            return transmit(reader, go, QByteArray(), -1);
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
        ::kill(reader->pid, SIGKILL);
        ::close(reader->socket);
        int status = 0;
        struct rusage usage = {};
        pid_t reaped;
        do
            reaped = ::wait4(reader->pid, &status, 0, &usage);
        while (reaped < 0 && errno == EINTR);
        if (reaped == reader->pid) {
            totals.seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                              + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            totals.peakBytes = std::max(totals.peakBytes, qint64(usage.ru_maxrss) * 1024);
        }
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
    std::condition_variable answered;
    std::deque<std::shared_ptr<Request>> queue;
    std::vector<std::unique_ptr<Reader>> readers;
    int wake = -1;
    int largest = 1;
    QString chosen;
    int failedStarts = 0;
    bool unusable = false;
    bool ending = false;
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

RvPictureFormats::Checked RvPictureReaders::check(QIODevice* source)
{
    const Source file(source);
    if (file.descriptor < 0)
        return RvPictureFormats::check(source);
    const auto request = ask(RvReaderWire::Check, QByteArray(), file.descriptor, false);
    if (request->accounts.status != RvReaderWire::Done)
        return RvPictureFormats::Checked();
    return RvReaderWire::checked(request->body);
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
    // picture takes at most a quarter of its allowance.
    // The worst so far: a progressive photo's thumbnail at 35 ns a pixel, and
    // a turned 200 MP photo's re-encoding at 55.
    const double base = 2;
    const double perPixel = wholeRead ? 250e-9 : 160e-9;
    const double cap = 90;
    return std::min(cap, base + perPixel * double(std::max<qint64>(pixels, 0))) * SlowDown;
}
