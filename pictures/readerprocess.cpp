#include "pictures/readerprocess.h"

#include "pictures/compactimage.h"
#include "pictures/descriptordevice.h"
#include "pictures/pictureformats.h"
#include "pictures/readerwire.h"
#include "pictures/sealingfilter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <cerrno>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <vector>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <climits>
#include <unistd.h>

namespace {

constexpr int Socket = 3;

// The readers the first one started, which end with it.
std::vector<pid_t> children;

// At the socket's end: the program is gone or done with this reader.
[[noreturn]] void end()
{
    for (pid_t child : children)
        ::kill(child, SIGKILL);
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    ::_exit(0);
}

// Whole messages or nothing: a reader that cannot talk to the program ends.
// The parts go as they are, in as few calls as the socket takes them.
void sendAll(std::vector<struct iovec> parts)
{
    size_t first = 0;
    while (first < parts.size()) {
        struct msghdr message = {};
        message.msg_iov = parts.data() + first;
        message.msg_iovlen = std::min<size_t>(parts.size() - first, IOV_MAX);
        const ssize_t sent = ::sendmsg(Socket, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            end();
        for (size_t done = size_t(sent); done > 0;) {
            const size_t taken = std::min(done, parts[first].iov_len);
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
            parts[first].iov_len -= taken;
            done -= taken;
            if (parts[first].iov_len == 0)
                ++first;
        }
        while (first < parts.size() && parts[first].iov_len == 0)
            ++first;
    }
}

void reply(RvReaderWire::Type type, uint64_t id, const QByteArray& head, const QByteArray& body = QByteArray(),
           const QByteArray& tail = QByteArray())
{
    RvReaderWire::Header header;
    header.type = type;
    header.id = id;
    header.length = uint32_t(head.size() + body.size() + tail.size());
    std::vector<struct iovec> parts{{&header, sizeof header}};
    for (const QByteArray* part : {&head, &body, &tail})
        if (!part->isEmpty())
            parts.push_back({const_cast<char*>(part->constData()), size_t(part->size())});
    sendAll(std::move(parts));
}

void receiveAll(char* data, size_t length)
{
    while (length > 0) {
        const ssize_t got = ::read(Socket, data, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            end();
        data += got;
        length -= size_t(got);
    }
}

// The next request, with the descriptor that came with it (-1 when none did).
bool receive(RvReaderWire::Header* header, QByteArray* payload, int* descriptor)
{
    *descriptor = -1;
    char control[CMSG_SPACE(sizeof(int) * 4)];
    struct iovec part = {header, sizeof *header};
    struct msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = ::recvmsg(Socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        end();
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            if (*descriptor < 0)
                *descriptor = fd;
            else
                ::close(fd);
        }
    }
    receiveAll(reinterpret_cast<char*>(header) + got, sizeof *header - size_t(got));
    if (!RvReaderWire::isValid(*header, false)) {
        std::fprintf(stderr, "quorvix-reader: a request that is not one\n");
        ::_exit(2);
    }
    payload->resize(header->length);
    receiveAll(payload->data(), header->length);
    return true;
}

RvReaderWire::Accounts accounts(RvReaderWire::Status status, int refusal)
{
    RvReaderWire::Accounts accounts;
    accounts.status = status;
    accounts.refusal = refusal;
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    accounts.cpuNanoseconds = (uint64_t(usage.ru_utime.tv_sec) + uint64_t(usage.ru_stime.tv_sec)) * 1000000000u
                              + (uint64_t(usage.ru_utime.tv_usec) + uint64_t(usage.ru_stime.tv_usec)) * 1000u;
    accounts.peakBytes = uint64_t(usage.ru_maxrss) * 1024;
    return accounts;
}

QByteArray bytesOf(const RvReaderWire::Accounts& accounts)
{
    return QByteArray(reinterpret_cast<const char*>(&accounts), sizeof accounts);
}

// The program sets the processor allowance of a large file from its declared
// pixels; below this size the base allowance holds whatever they are.
constexpr qint64 ReportedPixels = 1 << 20;

void started(uint64_t id, const RvPictureFormats::Checked& checked)
{
    if (checked.isPicture() && checked.header.pixels() >= ReportedPixels)
        reply(RvReaderWire::Started, id, RvReaderWire::Writer().integer(checked.header.pixels()).data);
}

void answer(const RvReaderWire::Header& header, const QByteArray& payload, int descriptor,
            RvReaderProcess::Fault fault)
{
    RvReaderWire::Reader in(payload);
    RvDescriptorDevice device(descriptor);
    const int refusal = fault && descriptor >= 0 ? fault(descriptor) : 0;
    switch (header.type) {
    case RvReaderWire::Thumbnail: {
        const int width = int(in.integer(1, 1 << 14));
        const QSize size(width, int(in.integer(1, 1 << 14)));
        QImage image;
        if (in.complete() && device.isOpen()) {
            const RvPictureFormats::Checked checked = RvPictureFormats::check(&device);
            started(header.id, checked);
            image = RvPictureFormats::read(&device, checked, size);
        }
        const RvCompactImage packed = RvCompactImage::pack(image);
        const auto status = packed.isNull() ? RvReaderWire::NotAPicture : RvReaderWire::Done;
        if (packed.isNull())
            reply(RvReaderWire::Result, header.id, bytesOf(accounts(status, refusal)));
        else
            reply(RvReaderWire::Result, header.id, bytesOf(accounts(status, refusal)), RvReaderWire::fieldsOf(packed),
                  packed.packedBytes());
        return;
    }
    case RvReaderWire::Reencode: {
        const int quality = int(in.integer(-1, 100));
        const QByteArray suffix = in.bytes(64);
        RvPictureFormats::Reencoding result{RvPictureFormats::Reencoding::NotAPicture, QByteArray()};
        if (in.complete() && device.isOpen()) {
            const RvPictureFormats::Checked checked = RvPictureFormats::check(&device);
            started(header.id, checked);
            result = RvPictureFormats::reencode(&device, checked,
                                                QStringLiteral("picture.") + QString::fromLatin1(suffix), quality);
        }
        const RvReaderWire::Status status = result.status == RvPictureFormats::Reencoding::Encoded ? RvReaderWire::Done
            : result.status == RvPictureFormats::Reencoding::EncodingFailed ? RvReaderWire::EncodingFailed
                                                                            : RvReaderWire::NotAPicture;
        reply(RvReaderWire::Result, header.id, bytesOf(accounts(status, refusal)), result.bytes);
        return;
    }
    case RvReaderWire::Check: {
        RvPictureFormats::Checked checked;
        qint64 holds = 0;
        if (device.isOpen()) {
            checked = RvPictureFormats::check(&device);
            // Copies keep their format: the writer counted is the source's own.
            if (checked.isPicture())
                holds = RvPictureFormats::reencodingCost(&device, checked, checked.format);
        }
        reply(RvReaderWire::Result, header.id, bytesOf(accounts(RvReaderWire::Done, refusal)),
              RvReaderWire::toBytes(checked, holds));
        return;
    }
    }
    std::fprintf(stderr, "quorvix-reader: a request out of turn\n");
    ::_exit(2);
}

// Reads and writes a tiny picture of every format, so that every image
// plugin and codec library is loaded before the process is sealed.
void loadEveryDecoder()
{
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 128));
    QList<QByteArray> files;
    for (const QByteArray& format : RvPictureFormats::writableFormats())
        files.append(RvPictureFormats::encode(picture, QStringLiteral("picture.") + QString::fromLatin1(format), 90));
    static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0,
                                        0, 0, 0xff, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
    files.append(QByteArray(reinterpret_cast<const char*>(gif), sizeof gif));
    for (QByteArray& file : files) {
        for (const QSize& size : {QSize(), QSize(3, 2)}) {
            QBuffer buffer(&file);
            buffer.open(QIODevice::ReadOnly);
            RvPictureFormats::read(&buffer, size);
        }
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        RvPictureFormats::reencode(&buffer, QStringLiteral("picture.png"), 90);
    }
    // The toolkit's threads, which convert and scale large pictures, are
    // started by each reader when it first needs them: the first reader
    // forks the others, and a fork keeps only the thread that made it.
}

// A reader's life once it has its own socket: sealed, then reading the
// files it is handed until the program is done with it.
[[noreturn]] void serve(RvReaderProcess::Fault fault, const RvSealingFilter& sealing)
{
    const bool sealed = (sealing.isComplete() && sealing.forProcess(::getpid()).load()) || RvReaderProcess::seal();
    if (!sealed)
        std::fprintf(stderr, "quorvix-reader: the system call filter could not be set; reading without it\n");
    reply(RvReaderWire::Ready, 0, QByteArray());
    RvReaderWire::Header header;
    QByteArray payload;
    int descriptor = -1;
    receive(&header, &payload, &descriptor);
    if (header.type != RvReaderWire::Go)
        ::_exit(2);
    uint32_t last = RvReaderWire::Check;
    for (;;) {
        receive(&header, &payload, &descriptor);
        // What a whole picture's read kept goes back before a thumbnail,
        // whose data limit is lower.
        if (last == RvReaderWire::Reencode && header.type != RvReaderWire::Reencode)
            ::malloc_trim(0);
        last = header.type;
        answer(header, payload, descriptor, fault);
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

} // namespace

bool RvReaderProcess::seal(bool forks)
{
    const RvSealingFilter filter = RvSealingFilter::compile(forks, ::getpid());
    // The first reader takes what it can get; a reader of files, all or nothing.
    if (!forks && !filter.isComplete())
        return false;
    return filter.load() && filter.isComplete();
}

int RvReaderProcess::run(int argc, char** argv, Fault fault)
{
    // Nothing of the program's but the socket and the standard streams.
    ::close_range(Socket + 1, ~0u, 0);
    pid_t parent = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--parent") == 0)
            parent = pid_t(std::atoi(argv[i + 1]));
    // Ended with the program, even when it is killed; a program gone before
    // this was asked for leaves nobody to ask.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent <= 0 || ::getppid() != parent)
        return 1;

    // A photo's pixels are more than the allocator maps afresh for every
    // request by default, and every page of a fresh mapping is faulted in
    // and cleared again: freed buffers are kept for the next photo instead.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
    QCoreApplication application(argc, argv);
    loadEveryDecoder();
    // The first reader starts the others: a fork of a process that has loaded
    // everything costs a fraction of loading it again. It reads no file
    // itself; the program hands it each new reader's socket.
    const pid_t self = ::getpid();
    const RvSealingFilter childrensFilter = RvSealingFilter::forChildren();
    if (!seal(true))
        std::fprintf(stderr, "quorvix-reader: the system call filter could not be set; reading without it\n");
    for (;;) {
        struct pollfd socket = {Socket, POLLIN, 0};
        ::poll(&socket, 1, 200);
        // Readers that ended.
        for (pid_t ended; (ended = ::waitpid(-1, nullptr, WNOHANG)) > 0;)
            children.erase(std::remove(children.begin(), children.end(), ended), children.end());
        if (!socket.revents)
            continue;
        RvReaderWire::Header header;
        QByteArray payload;
        int descriptor = -1;
        receive(&header, &payload, &descriptor);
        if (header.type != RvReaderWire::Fork || descriptor < 0)
            ::_exit(2);
        const pid_t child = ::fork();
        if (child == 0) {
            // The new reader's socket in place of this one's.
            ::dup2(descriptor, Socket);
            ::close(descriptor);
            children.clear();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != self)
                ::_exit(1);
            serve(fault, childrensFilter);
        }
        ::close(descriptor);
        if (child > 0)
            children.push_back(child);
        reply(RvReaderWire::Forked, header.id, RvReaderWire::Writer().integer(child).data);
    }
}
