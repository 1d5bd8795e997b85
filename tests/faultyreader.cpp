// The picture reader with faults, built for the tests alone: a file that
// holds "quorvix-fault:" and a mode in its first 64 KB makes it misbehave
// before it reads the file, as a broken or hostile decoder would.
#include "pictures/readerprocess.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The errno of a refused call; -1 when the call was allowed.
int outcome(bool allowed)
{
    return allowed ? -1 : errno;
}

int fault(int descriptor)
{
    QByteArray head(64 * 1024, '\0');
    const ssize_t got = ::pread(descriptor, head.data(), size_t(head.size()), 0);
    head.resize(got > 0 ? got : 0);
    const qsizetype at = head.indexOf("quorvix-fault:");
    if (at < 0)
        return 0;
    const QByteArray mode = head.mid(at + 14, 16).split(';').value(0);
    if (mode == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    } else if (mode == "hang") {
        // As a read from a share gone quiet: waiting, using no processor time.
        for (;;)
            ::pause();
    } else if (mode == "spin") {
        for (volatile unsigned long spins = 0;; ++spins) {
        }
    } else if (mode == "allocate") {
        // Touched, so that the memory is really taken, until none is given.
        for (;;) {
            void* block = std::malloc(1 << 20);
            if (!block)
                std::abort();
            std::memset(block, 1, 1 << 20);
        }
    } else if (mode == "open") {
        const int file = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
        return outcome(file >= 0);
    } else if (mode == "socket") {
        return outcome(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) >= 0);
    } else if (mode == "connect") {
        // Its own socket is connected already: allowed, the call fails otherwise.
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "/tmp/quorvix-fault");
        return ::connect(3, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN
                   ? -1 : errno;
    } else if (mode == "fork") {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        return outcome(child > 0);
    } else if (mode == "spawn") {
        pid_t child = -1;
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        const int failed = ::posix_spawn(&child, program, nullptr, nullptr, argv, environ);
        return failed ? failed : -1;
    } else if (mode == "exec") {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        ::execve(program, argv, environ);
        return errno;
    } else if (mode == "limit") {
        const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
        return outcome(::setrlimit(RLIMIT_DATA, &unlimited) == 0);
    } else if (mode == "signal") {
        return outcome(::kill(::getppid(), 0) == 0);
    } else if (mode == "signal-self") {
        return outcome(::kill(::getpid(), 0) == 0);
    } else if (mode == "trace") {
        return outcome(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0);
    } else if (mode == "thread") {
        // Threads are allowed: the toolkit converts on its own.
        bool ran = false;
        std::thread([&ran] { ran = true; }).join();
        return ran ? -1 : EAGAIN;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RvReaderProcess::run(argc, argv, fault);
}
