#include "files/folderhandle.h"

#include <QByteArrayList>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr unsigned long UserSpaceFileSystem = 0x65735546; // FUSE

// The rename flag, or hard links, that the file system does not have at all.
bool noSuchRename(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool noSuchLink(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK;
}

bool isEntry(int folder, const QByteArray& name, const struct stat& file)
{
    struct stat now;
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode)
           && now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

} // namespace

void (*RvFolderHandle::placeholderTaken)(const RvFolderHandle&, const QString&) = nullptr;
void (*RvFolderHandle::caseChangeMidway)(const RvFolderHandle&, const QString&) = nullptr;

RvFolderHandle::RvFolderHandle(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return;
    descriptor = ::open(QFile::encodeName(path).constData(), FolderFlags);
}

RvFolderHandle RvFolderHandle::chosen(const QString& path)
{
    RvFolderHandle folder;
    if (!path.isEmpty() && !path.contains(QChar(0)))
        folder.descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder;
}

RvFolderHandle::RvFolderHandle(RvFolderHandle&& other) noexcept
    : descriptor(other.descriptor), firstWay(other.firstWay), way(other.way)
{
    other.descriptor = -1;
}

RvFolderHandle& RvFolderHandle::operator=(RvFolderHandle&& other) noexcept
{
    if (this != &other) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = other.descriptor;
        firstWay = other.firstWay;
        way = other.way;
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
    folder.startNamingWith(firstWay);
    return folder;
}

QByteArrayList RvFolderHandle::names() const
{
    QByteArrayList names;
    const int copy = isOpen() ? ::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* entries = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!entries) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(entries))
        names << QByteArray(entry->d_name);
    ::closedir(entries);
    return names;
}

void RvFolderHandle::startNamingWith(NamingWay first)
{
    firstWay = first;
    way = first;
}

bool RvFolderHandle::contains(const QString& name) const
{
    struct stat status;
    return isOpen() && isPlainName(name)
           && ::fstatat(descriptor, QFile::encodeName(name).constData(), &status,
                        AT_SYMLINK_NOFOLLOW) == 0;
}

bool RvFolderHandle::reaches(const QString& name) const
{
    struct stat status;
    return isOpen() && isPlainName(name)
           && ::fstatat(descriptor, QFile::encodeName(name).constData(), &status, 0) == 0;
}

int RvFolderHandle::renameWithoutCheck(const QByteArray& from, const QByteArray& to) const
{
    if (way == NoReplaceRename) {
        if (::renameat2(descriptor, from.constData(), descriptor, to.constData(), RENAME_NOREPLACE) == 0)
            return 1;
        if (!noSuchRename(errno))
            return 0;
        way = LinkAndRemove;
    }
    if (way == LinkAndRemove) {
        // A hard link refuses an existing target too.
        if (::linkat(descriptor, from.constData(), descriptor, to.constData(), 0) == 0) {
            if (::unlinkat(descriptor, from.constData(), 0) == 0)
                return 1;
            const int error = errno;
            ::unlinkat(descriptor, to.constData(), 0);
            errno = error;
            return 0;
        }
        if (!noSuchLink(errno))
            return 0;
        way = CheckedRename;
    }
    return -1;
}

bool RvFolderHandle::renameTo(const QByteArray& from, const QByteArray& to) const
{
    return ::renameat(descriptor, from.constData(), descriptor, to.constData()) == 0;
}

bool RvFolderHandle::isCaseChange(const QString& from, const QString& to) const
{
    if (from == to || from.compare(to, Qt::CaseInsensitive) != 0)
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat old, reached;
    if (::fstatat(descriptor, source.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstatat(descriptor, target.constData(), &reached, AT_SYMLINK_NOFOLLOW) != 0
        || old.st_dev != reached.st_dev)
        return false;
    // The new name must be reached only by folding case: an entry of its own
    // beside the old one (another file, or another link to this one) is a
    // collision. Some file systems list every name in one case; there only
    // the old name is missing.
    const QByteArrayList entries = names();
    if (entries.isEmpty() || (entries.contains(target) && entries.contains(source)))
        return false;
    if (old.st_ino == reached.st_ino)
        return true;
    // A user-space file system may number a file anew for each name it is
    // looked up by; there the file must look the same by both names and be
    // the only entry that the new name matches in any case.
    struct statfs kind;
    if (::fstatfs(descriptor, &kind) != 0 || (unsigned long)kind.f_type != UserSpaceFileSystem
        || old.st_mode != reached.st_mode || old.st_size != reached.st_size
        || old.st_mtim.tv_sec != reached.st_mtim.tv_sec || old.st_mtim.tv_nsec != reached.st_mtim.tv_nsec)
        return false;
    for (const QByteArray& name : entries)
        if (name != source && QFile::decodeName(name).compare(to, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool RvFolderHandle::moveNoReplace(const QByteArray& from, const QByteArray& to) const
{
    const int renamed = renameWithoutCheck(from, to);
    if (renamed >= 0)
        return renamed == 1;
    // Only here the target is checked before the rename, as the toolkit's
    // own rename does on such file systems: another program that takes the
    // name between the check and the rename (a narrow window) loses its file.
    struct stat status;
    if (::fstatat(descriptor, to.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameTo(from, to);
}

bool RvFolderHandle::changeCase(const QByteArray& from, const QByteArray& to) const
{
    // Never a plain rename onto the file's own name in another case: some
    // drivers take it for a rename over another file and free the file's
    // clusters (fusefat), others change nothing (lowntfs-3g's ignore_case).
    // Instead two renames, each onto a name nothing holds. A run killed
    // between them leaves the file whole under this program's own hidden
    // name, which ends in the new name so that whoever finds it knows it.
    QByteArray between =
        ".quorvix-case-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    if (between.size() + 1 + to.size() <= NAME_MAX)
        between += '-' + to;
    // The file is moved away by its new name, which reaches it too: the
    // kernel may keep the lookup that showed this a change of case as an
    // entry of its own for a while (user-space file systems), and that
    // entry would hold the new name against the second rename.
    if (!moveNoReplace(to, between))
        return false;
    if (caseChangeMidway)
        caseChangeMidway(*this, QFile::decodeName(between));
    if (moveNoReplace(between, to))
        return true;
    // Back to the old name; where case folds, a file that took the new name
    // holds the old one too, and this file stays whole under the hidden name.
    const int error = errno;
    moveNoReplace(between, from);
    errno = error;
    return false;
}

bool RvFolderHandle::renameNoReplace(const QString& from, const QString& to) const
{
    if (!isOpen() || !isPlainName(from) || !isPlainName(to))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (moveNoReplace(source, target))
        return true;
    if (errno == EEXIST && isCaseChange(from, to))
        return changeCase(source, target);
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
    return ::openat(descriptor, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool RvFolderHandle::publish(int file, const QString& name) const
{
    if (!isOpen() || file < 0 || !isPlainName(name)) {
        errno = EINVAL;
        return false;
    }
    const QByteArray target = QFile::encodeName(name);
    if (::linkat(file, "", descriptor, target.constData(), AT_EMPTY_PATH) == 0)
        return true;
    // Older kernels let only privileged processes link a descriptor itself;
    // through /proc any process may.
    if (errno != ENOENT && errno != EPERM)
        return false;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
    return ::linkat(AT_FDCWD, self.constData(), descriptor, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool RvFolderHandle::publish(const QString& hidden, const QString& name) const
{
    if (!isOpen() || !isPlainName(hidden) || !isPlainName(name)) {
        errno = EINVAL;
        return false;
    }
    const int renamed = renameWithoutCheck(QFile::encodeName(hidden), QFile::encodeName(name));
    if (renamed < 0)
        errno = ENOTSUP;
    return renamed == 1;
}

bool RvFolderHandle::publishOverPlaceholder(const QString& hidden, const QString& name) const
{
    if (!isOpen() || !isPlainName(hidden) || !isPlainName(name)) {
        errno = EINVAL;
        return false;
    }
    const QByteArray source = QFile::encodeName(hidden);
    const QByteArray target = QFile::encodeName(name);
    // The name is taken by a file of this program's own; only that file is
    // ever replaced. A name held, or taken from the placeholder meanwhile,
    // belongs to someone else and is left as it is.
    const int placeholder = ::openat(descriptor, target.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return false;
    struct stat made;
    if (::fstat(placeholder, &made) != 0) {
        const int error = errno;
        ::close(placeholder);
        ::unlinkat(descriptor, target.constData(), 0);
        errno = error;
        return false;
    }
    if (placeholderTaken)
        placeholderTaken(*this, name);
    const bool ours = isEntry(descriptor, target, made);
    ::close(placeholder);
    if (!ours) {
        errno = EEXIST;
        return false;
    }
    if (renameTo(source, target))
        return true;
    const int error = errno;
    if (isEntry(descriptor, target, made))
        ::unlinkat(descriptor, target.constData(), 0);
    errno = error;
    return false;
}

bool RvFolderHandle::removeFile(const QString& name) const
{
    return isOpen() && isPlainName(name)
           && ::unlinkat(descriptor, QFile::encodeName(name).constData(), 0) == 0;
}
