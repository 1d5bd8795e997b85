#include "pictures/sealingfilter.h"

#include <seccomp.h>

#include <cerrno>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The compiled instructions of a filter, through a file of memory.
QByteArray exported(scmp_filter_ctx filter)
{
    const int file = ::memfd_create("quorvix-filter", MFD_CLOEXEC);
    if (file < 0)
        return QByteArray();
    QByteArray program;
    if (seccomp_export_bpf(filter, file) == 0) {
        const off_t length = ::lseek(file, 0, SEEK_END);
        const off_t instruction = off_t(sizeof(sock_filter));
        if (length > 0 && length % instruction == 0 && length <= BPF_MAXINSNS * instruction) {
            program.resize(qsizetype(length));
            if (::pread(file, program.data(), size_t(length), 0) != ssize_t(length))
                program.clear();
        }
    }
    ::close(file);
    return program;
}

// Where the readers' filter holds the process id to be put in: no process
// has it (they stop at 2^22), and no call number, flag or errno is like it.
constexpr pid_t Placeholder = 0x3e5eed01;

} // namespace

RvSealingFilter RvSealingFilter::compile(bool forks, pid_t self)
{
    RvSealingFilter compiled;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return compiled;
    bool sound = true;
    auto refuse = [&](int call, int error = EPERM) {
        // A call this machine does not have is refused already.
        if (call >= 0)
            sound = seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0) == 0 && sound;
    };
    // Files: opened, made, changed or removed by name.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat),
                     SCMP_SYS(open_by_handle_at), SCMP_SYS(name_to_handle_at), SCMP_SYS(unlink),
                     SCMP_SYS(unlinkat), SCMP_SYS(rename), SCMP_SYS(renameat), SCMP_SYS(renameat2),
                     SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink), SCMP_SYS(symlinkat), SCMP_SYS(mkdir),
                     SCMP_SYS(mkdirat), SCMP_SYS(rmdir), SCMP_SYS(mknod), SCMP_SYS(mknodat), SCMP_SYS(chmod),
                     SCMP_SYS(fchmodat), SCMP_SYS(chown), SCMP_SYS(lchown), SCMP_SYS(fchownat),
                     SCMP_SYS(truncate), SCMP_SYS(utime), SCMP_SYS(utimes), SCMP_SYS(utimensat),
                     SCMP_SYS(futimesat), SCMP_SYS(setxattr), SCMP_SYS(lsetxattr), SCMP_SYS(removexattr),
                     SCMP_SYS(lremovexattr), SCMP_SYS(inotify_init), SCMP_SYS(inotify_init1),
                     SCMP_SYS(fanotify_init), SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter),
                     SCMP_SYS(io_uring_register), SCMP_SYS(mount), SCMP_SYS(umount2), SCMP_SYS(fsopen),
                     SCMP_SYS(fsmount), SCMP_SYS(fspick), SCMP_SYS(open_tree), SCMP_SYS(move_mount),
                     SCMP_SYS(pivot_root), SCMP_SYS(chroot), SCMP_SYS(acct), SCMP_SYS(swapon)})
        refuse(call);
    // Sockets, processes, other processes' memory and descriptors, limits.
    if (!forks) {
        refuse(SCMP_SYS(fork));
        refuse(SCMP_SYS(vfork));
    }
    for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
                     SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(execve),
                     SCMP_SYS(execveat), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv),
                     SCMP_SYS(process_vm_writev), SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_getfd),
                     SCMP_SYS(pidfd_send_signal), SCMP_SYS(tkill), SCMP_SYS(setrlimit), SCMP_SYS(unshare),
                     SCMP_SYS(setns), SCMP_SYS(bpf), SCMP_SYS(perf_event_open), SCMP_SYS(userfaultfd),
                     SCMP_SYS(keyctl), SCMP_SYS(add_key), SCMP_SYS(request_key), SCMP_SYS(init_module),
                     SCMP_SYS(finit_module), SCMP_SYS(kexec_load), SCMP_SYS(reboot)})
        refuse(call);
    // glibc falls back from clone3, whose flags a filter cannot see, to clone.
    refuse(SCMP_SYS(clone3), ENOSYS);
    // Limits may be read, not set.
    sound = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prlimit64), 1,
                             SCMP_A2(SCMP_CMP_NE, 0)) == 0 && sound;
    if (!forks) {
        // Threads, and no other kind of child.
        sound = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                 SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0 && sound;
        // Signals to itself only (abort() and the toolkit's threads).
        for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
            sound = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, SCMP_A0(SCMP_CMP_NE, scmp_datum_t(self)))
                        == 0
                && sound;
    }
    compiled.program = exported(filter);
    compiled.complete = sound;
    seccomp_release(filter);
    return compiled;
}

RvSealingFilter RvSealingFilter::forChildren()
{
    RvSealingFilter children = compile(false, Placeholder);
    const auto* at = reinterpret_cast<const sock_filter*>(children.program.constData());
    const int count = int(children.program.size() / qsizetype(sizeof(sock_filter)));
    for (int i = 0; i < count; ++i)
        if (at[i].k == uint32_t(Placeholder))
            children.selfAt.push_back(i);
    // The signalling calls compare with it (libseccomp shares one test
    // among them).
    if (children.selfAt.empty())
        return RvSealingFilter();
    return children;
}

RvSealingFilter RvSealingFilter::forProcess(pid_t self) const
{
    RvSealingFilter filter = *this;
    auto* at = reinterpret_cast<sock_filter*>(filter.program.data());
    for (int i : selfAt)
        at[i].k = uint32_t(self);
    filter.selfAt.clear();
    return filter;
}

bool RvSealingFilter::load() const
{
    if (isNull())
        return false;
    struct sock_fprog filter = {};
    filter.len = static_cast<unsigned short>(program.size() / qsizetype(sizeof(sock_filter)));
    filter.filter = reinterpret_cast<sock_filter*>(const_cast<char*>(program.constData()));
    // As libseccomp loads it: no privilege gained by what runs under it.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}
