#include "naming/pendingcopy.h"

#include "files/folderhandle.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr qint64 Chunk = 1 << 20;

// Who makes hidden files: ".quorvix-HOST_BOOT_PID_START_RANDOM.part", HOST
// and BOOT the machine's and the boot's ids ("0" when unknown), PID the
// process and START its start time since boot, so that a later process with
// the same number is not taken for it.
struct Maker
{
    QByteArray host;
    QByteArray boot;
    qint64 pid = 0;
    QByteArray start;
};

// The start time of a process since boot, in clock ticks; empty when unknown.
QByteArray startOf(const QByteArray& pid)
{
    QFile stat(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // The command's name, in parentheses, may hold blanks and parentheses.
    const QByteArrayList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// The machine's id is not to be shown to others (a shared folder shows its
// files' names): only a hash of it keyed for this program, as for the boot.
QByteArray ownId(const QByteArray& id)
{
    if (id.trimmed().isEmpty())
        return QByteArrayLiteral("0");
    return QMessageAuthenticationCode::hash(id.trimmed(), QByteArrayLiteral("quorvix hidden copies"),
                                            QCryptographicHash::Sha256)
        .left(16)
        .toHex();
}

const Maker& thisProcess()
{
    static const Maker self = [] {
        Maker maker;
        maker.host = ownId(QSysInfo::machineUniqueId());
        maker.boot = ownId(QSysInfo::bootUniqueId());
        maker.pid = ::getpid();
        maker.start = startOf("self");
        if (maker.start.isEmpty())
            maker.start = "0";
        return maker;
    }();
    return self;
}

QString newHiddenName()
{
    const Maker& self = thisProcess();
    return QStringLiteral(".quorvix-%1_%2_%3_%4_%5.part")
        .arg(QString::fromLatin1(self.host), QString::fromLatin1(self.boot), QString::number(self.pid),
             QString::fromLatin1(self.start),
             QString::number(QRandomGenerator::global()->generate64(), 36));
}

// FNV-1a of a name, in hex: what a hidden file about to take that name adds
// to its own name.
QByteArray nameHash(const QByteArray& name)
{
    quint64 hash = 14695981039346656037ull;
    for (const char byte : name) {
        hash ^= quint8(byte);
        hash *= 1099511628211ull;
    }
    return QByteArray::number(hash, 16).rightJustified(16, '0');
}

// Whether the hidden file `name` is one that a run of this host left behind;
// `taking` is then the hash of the name it was taking, if any.
bool isLeftover(const QByteArray& name, QByteArray* taking)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.quorvix-([0-9a-f]+)_([0-9a-f]+)_([0-9]{1,10})_([0-9]{1,20})_[0-9a-z]+(?:_([0-9a-f]{16}))?\\.part$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(name));
    const Maker& self = thisProcess();
    if (!match.hasMatch() || self.boot == "0")
        return false;
    *taking = match.captured(5).toLatin1();
    const QByteArray host = match.captured(1).toLatin1();
    const QByteArray boot = match.captured(2).toLatin1();
    if (boot != self.boot)
        // Only a known id of this machine says that the earlier boot was this host's.
        return self.host != "0" && host == self.host;
    // A boot's id is this host's alone. The process is gone when nothing
    // runs under its number, or something that started at another time.
    const QByteArray pid = match.captured(3).toLatin1();
    if (pid.toLongLong() == self.pid)
        return match.captured(4).toLatin1() != self.start;
    const QByteArray start = startOf(pid);
    if (!start.isEmpty())
        return start != match.captured(4).toLatin1();
    return ::kill(pid_t(pid.toLongLong()), 0) != 0 && errno == ESRCH && !startOf("self").isEmpty();
}

} // namespace

RvPendingCopy::RvPendingCopy(const RvFolderHandle& folder, bool unnamed)
    : folder(folder)
{
    if (unnamed) {
        descriptor = folder.createUnnamedFile();
        if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return;
    }
    unnamedSupported = false;
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        hiddenName = newHiddenName();
        descriptor = folder.createFile(hiddenName);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
}

RvPendingCopy::~RvPendingCopy()
{
    discard();
}

void RvPendingCopy::discard()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!published && !hiddenName.isEmpty())
        folder.removeFile(hiddenName);
}

bool RvPendingCopy::write(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(qMin(size, Chunk)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        startWriteBack(written);
        data += written;
        size -= written;
    }
    return true;
}

bool RvPendingCopy::copyFrom(int source)
{
    // In the kernel where it can; what it does not take (another file system,
    // a file that reads as empty this way) goes through a buffer.
    for (bool any = false;; any = true) {
        const ssize_t copied = ::copy_file_range(source, nullptr, descriptor, nullptr, Chunk, 0);
        if (copied > 0) {
            startWriteBack(copied);
            continue;
        }
        if (copied == 0 && any)
            return true;
        if (copied == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return false;
    }
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), size_t(buffer.size()));
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!write(buffer.constData(), got))
            return false;
    }
}

bool RvPendingCopy::setPermissions(mode_t mode)
{
    // A medium without permissions (FAT through some drivers) keeps the copy
    // as its own defaults have it, as the toolkit's copy does.
    return ::fchmod(descriptor, mode) == 0 || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM;
}

void RvPendingCopy::startWriteBack(qint64 length)
{
    // Small files are written back together by the group's flush.
    if (writtenBytes + length >= Chunk)
        ::sync_file_range(descriptor, writtenBytes, length, SYNC_FILE_RANGE_WRITE);
    writtenBytes += length;
}

bool RvPendingCopy::flushesTogether(const RvFolderHandle& folder)
{
    // One flush of a file costs a full journal commit and a flush of the disk's
    // cache, each time. Where the file system's own flush is known to bring
    // every file to disk, the files' data is waited for one by one (which
    // says which file failed) and then made durable with one flush for all.
    // Elsewhere (network and user-space file systems) each file is flushed.
    static const std::vector<unsigned long> wholeFlushKinds{
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // xfs
        0x9123683E, // btrfs
        0xF2F52010, // f2fs
        0x01021994, // tmpfs
    };
    struct statfs kind;
    return ::fstatfs(folder.handle(), &kind) == 0
           && std::find(wholeFlushKinds.begin(), wholeFlushKinds.end(), (unsigned long)kind.f_type)
                  != wholeFlushKinds.end();
}

void RvPendingCopy::flushTogether(const RvFolderHandle& folder, const std::vector<RvPendingCopy*>& copies)
{
    bool together = copies.size() > 1 && flushesTogether(folder);
    if (together) {
        // The flush of the whole file system fails when any file's bytes
        // failed to reach the disk; then each file is asked on its own. After
        // it, each file's own check only says whether its bytes failed.
        together = ::syncfs(folder.handle()) == 0;
        for (RvPendingCopy* copy : copies) {
            if (together)
                copy->finishFlush(copy->isOpen()
                                  && ::sync_file_range(copy->descriptor, 0, 0,
                                                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                                           | SYNC_FILE_RANGE_WAIT_AFTER)
                                         == 0);
        }
    }
    if (!together) {
        for (RvPendingCopy* copy : copies)
            copy->finishFlush(copy->isOpen() && ::fdatasync(copy->descriptor) == 0);
    }
}

void RvPendingCopy::finishFlush(bool onDisk)
{
    flushed = onDisk;
    // A hidden file is closed before it is named: a failing close (a full
    // disk on a network file system) must still keep it from being named.
    if (flushed && !isUnnamed()) {
        flushed = ::close(descriptor) == 0;
        descriptor = -1;
    }
}

bool RvPendingCopy::publish(const QString& name)
{
    if (!flushed || published) {
        errno = EINVAL;
        return false;
    }
    if (isUnnamed()) {
        published = folder.publish(descriptor, name);
    } else {
        published = folder.publish(hiddenName, name);
        if (!published && errno == ENOTSUP)
            published = publishOverPlaceholder(name);
    }
    if (published)
        discard();
    return published;
}

bool RvPendingCopy::publishOverPlaceholder(const QString& name)
{
    // The hidden file first says which name it takes, so that the empty
    // placeholder of a run killed in between is known for this program's own.
    if (hiddenStem.isEmpty())
        hiddenStem = hiddenName.chopped(5);
    const QString naming = hiddenStem + QLatin1Char('_') + QString::fromLatin1(nameHash(QFile::encodeName(name)))
                           + QLatin1String(".part");
    if (!folder.renameNoReplace(hiddenName, naming)) {
        errno = EIO;
        return false;
    }
    hiddenName = naming;
    return folder.publishOverPlaceholder(hiddenName, name);
}

void RvPendingCopy::removeLeftovers(const RvFolderHandle& folder)
{
    const QByteArrayList names = folder.names();
    QByteArrayList placeholders;
    for (const QByteArray& name : names) {
        QByteArray taking;
        if (!name.startsWith(".quorvix-") || !isLeftover(name, &taking))
            continue;
        struct stat status;
        if (::fstatat(folder.handle(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode) && ::unlinkat(folder.handle(), name.constData(), 0) == 0
            && !taking.isEmpty())
            placeholders << taking;
    }
    // The placeholder such a run had made is an empty file under the name it
    // was taking; anything else under that name is someone else's.
    if (placeholders.isEmpty())
        return;
    for (const QByteArray& name : names) {
        struct stat status;
        if (placeholders.contains(nameHash(name))
            && ::fstatat(folder.handle(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode) && status.st_size == 0)
            ::unlinkat(folder.handle(), name.constData(), 0);
    }
}
