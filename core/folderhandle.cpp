/*
 * Wraps one owned directory descriptor and does every lookup, rename, creation and removal
 * relative to it through the *at system calls. isPlainName guards each name so it cannot leave the
 * folder. The constructor and subfolder() refuse a final link through O_NOFOLLOW, while chosen()
 * follows links at that one open. Moves hand the descriptor over and leave -1 behind; the
 * destructor and move assignment close what is held.
 */
#include "core/folderhandle.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_DIRECTORY makes the open fail on anything but a folder, and O_NOFOLLOW makes it fail when the
// last component is a symbolic link.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

RvFolderHandle::RvFolderHandle(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return;
    descriptor = ::open(QFile::encodeName(path).constData(), FolderFlags);
}

RvFolderHandle RvFolderHandle::chosen(const QString& path)
{
    RvFolderHandle folder;
    // The same flags without O_NOFOLLOW, so a link the user named is followed here and only here.
    if (!path.isEmpty() && !path.contains(QChar(0)))
        folder.descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder;
}

RvFolderHandle::RvFolderHandle(RvFolderHandle&& other) noexcept
    : descriptor(other.descriptor)
{
    // The source is left at -1, so its destructor closes nothing and the descriptor is closed
    // exactly once.
    other.descriptor = -1;
}

RvFolderHandle& RvFolderHandle::operator=(RvFolderHandle&& other) noexcept
{
    if (this != &other) {
        // The handle held so far is closed before the other's is taken. The self check keeps a
        // self-move from closing its own descriptor.
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = other.descriptor;
        other.descriptor = -1;
    }
    return *this;
}

RvFolderHandle::~RvFolderHandle()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool RvFolderHandle::isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

RvFolderHandle RvFolderHandle::subfolder(const QString& name) const
{
    RvFolderHandle folder;
    if (isOpen() && isPlainName(name))
        folder.descriptor = ::openat(descriptor, QFile::encodeName(name).constData(), FolderFlags);
    return folder;
}

bool RvFolderHandle::contains(const QString& name) const
{
    struct stat status;
    // AT_SYMLINK_NOFOLLOW stats a link itself, so a dangling link still counts as present.
    return isOpen() && isPlainName(name)
           && ::fstatat(descriptor, QFile::encodeName(name).constData(), &status,
                        AT_SYMLINK_NOFOLLOW) == 0;
}

bool RvFolderHandle::reaches(const QString& name) const
{
    struct stat status;
    // Flags 0 follow a link, so a dangling link makes fstatat fail and the name does not count.
    return isOpen() && isPlainName(name)
           && ::fstatat(descriptor, QFile::encodeName(name).constData(), &status, 0) == 0;
}

bool RvFolderHandle::renameNoReplace(const QString& from, const QString& to) const
{
    if (!isOpen() || !isPlainName(from) || !isPlainName(to))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel fail with EEXIST instead of replacing the target, in one
    // atomic step.
    if (::renameat2(descriptor, source.constData(), descriptor, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only errors meaning the flag or the call is unsupported fall through to the link fallback;
    // EEXIST and any other error are final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without the flag: a hard link refuses an existing target too.
    if (::linkat(descriptor, source.constData(), descriptor, target.constData(), 0) != 0)
        return false;
    // Both names now point to the file. If the old name cannot be removed, the new link is removed
    // again so no second name is left behind.
    if (::unlinkat(descriptor, source.constData(), 0) == 0)
        return true;
    ::unlinkat(descriptor, target.constData(), 0);
    return false;
}

int RvFolderHandle::createFile(const QString& name) const
{
    if (!isOpen() || !isPlainName(name)) {
        errno = EINVAL;
        return -1;
    }
    return ::openat(descriptor, QFile::encodeName(name).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int RvFolderHandle::createUnnamedFile() const
{
    if (!isOpen()) {
        errno = EINVAL;
        return -1;
    }
    // O_TMPFILE creates a file in this folder with no directory entry; the call needs a mode, 0666
    // here, which the umask then narrows.
    return ::openat(descriptor, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool RvFolderHandle::publish(int file, const QString& name) const
{
    if (!isOpen() || file < 0 || !isPlainName(name)) {
        errno = EINVAL;
        return false;
    }
    const QByteArray target = QFile::encodeName(name);
    // An empty path with AT_EMPTY_PATH links the open file itself. linkat never replaces an
    // existing name, so a held name fails with EEXIST.
    if (::linkat(file, "", descriptor, target.constData(), AT_EMPTY_PATH) == 0)
        return true;
    // Older kernels let only privileged processes link a descriptor itself;
    // through /proc any process may.
    if (errno != ENOENT && errno != EPERM)
        return false;
    // The /proc entry names the descriptor as a link; AT_SYMLINK_FOLLOW makes linkat link its
    // target, the unnamed file.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
    return ::linkat(AT_FDCWD, self.constData(), descriptor, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool RvFolderHandle::removeFile(const QString& name) const
{
    return isOpen() && isPlainName(name)
           && ::unlinkat(descriptor, QFile::encodeName(name).constData(), 0) == 0;
}
