#include "files/folderentries.h"

#include "files/folderhandle.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's path as QDir keeps it: without one trailing "/", except for "/".
QString dirPath(const QString& folderPath)
{
    if (folderPath.size() > 1 && folderPath.endsWith(QLatin1Char('/')))
        return folderPath.chopped(1);
    return folderPath;
}

QString childPrefix(const QString& folderPath)
{
    const QString path = dirPath(folderPath);
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// What QDir's default filter makes of one directory entry: the type the
// directory itself records when it has one, else a look without following;
// a link counts only when its target exists, as a folder when it is one.
// With `sized`, the entry's size as well, from one stat following links.
bool classify(int folder, const dirent& entry, bool sized, RvFolderEntry& found)
{
    struct stat status;
    unsigned char type = entry.d_type;
    bool examined = false;
    if (type == DT_UNKNOWN) {
        if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        type = S_ISLNK(status.st_mode) ? DT_LNK
               : S_ISDIR(status.st_mode) ? DT_DIR
               : S_ISREG(status.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        // Not a link: the look without following saw what a follow would.
        examined = type != DT_LNK;
    }
    switch (type) {
    case DT_REG:
    case DT_DIR:
        found.kind = type == DT_DIR ? RvFolderEntry::Folder : RvFolderEntry::File;
        if (sized && !examined)
            examined = ::fstatat(folder, entry.d_name, &status, 0) == 0;
        break;
    case DT_LNK:
        // Only looked at, to list it as QDir does; it is never entered.
        if (::fstatat(folder, entry.d_name, &status, 0) != 0)
            return false;
        examined = true;
        found.kind = S_ISDIR(status.st_mode) ? RvFolderEntry::FolderLink : RvFolderEntry::File;
        break;
    default:
        return false;
    }
    found.size = sized && examined ? qint64(status.st_size) : 0;
    return true;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Qt leaves out names that are not UTF-8: no QString could name them again.
bool isUtf8(const char* name, QString& decoded)
{
    decoded = QFile::decodeName(name);
    for (const char* c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return QFile::encodeName(decoded) == name;
    }
    return true;
}

} // namespace

QVector<RvFolderEntry> RvFolderEntries::list(const RvFolderHandle& folder, Options options)
{
    QVector<RvFolderEntry> entries;
    if (!folder.isOpen())
        return entries;
    // The stream takes a handle of its own; it shares the position, so it starts over.
    const int reading = ::fcntl(folder.handle(), F_DUPFD_CLOEXEC, 0);
    if (reading < 0)
        return entries;
    DIR* stream = ::fdopendir(reading);
    if (!stream) {
        ::close(reading);
        return entries;
    }
    ::rewinddir(stream);
    const bool dots = options.testFlag(WithDots);
    const bool sized = options.testFlag(WithSizes);
    RvFolderEntry found;
    while (const dirent* entry = ::readdir(stream)) {
        // Hidden names, "." and ".." among them unless wanted.
        if (entry->d_name[0] == '.' && !(dots && isDotOrDotDot(entry->d_name)))
            continue;
        if (isUtf8(entry->d_name, found.name) && classify(folder.handle(), *entry, sized, found))
            entries.append(std::move(found));
    }
    ::closedir(stream);
    return entries;
}

QStringView RvFolderEntries::suffix(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : QStringView(name).mid(dot + 1);
}

void RvFolderEntries::sortByType(QVector<RvFolderEntry>& entries)
{
    // Each suffix found once, not at every comparison.
    struct Key
    {
        QStringView suffix;
        const RvFolderEntry* entry;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(entries.size()));
    for (const RvFolderEntry& entry : qAsConst(entries))
        keys.push_back({suffix(entry.name), &entry});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const int bySuffix = a.suffix.compare(b.suffix, Qt::CaseSensitive);
        if (bySuffix != 0)
            return bySuffix < 0;
        return a.entry->name.compare(b.entry->name, Qt::CaseSensitive) < 0;
    });
    QVector<RvFolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const Key& key : keys)
        sorted.append(*key.entry);
    entries = std::move(sorted);
}

QString RvFolderEntries::childPath(const QString& folderPath, const QString& name)
{
    return childPrefix(folderPath) + name;
}

QString RvFolderEntries::entryFolder(const QString& folderPath)
{
    const QString prefix = childPrefix(folderPath);
    return prefix.size() > 1 ? prefix.chopped(1) : prefix;
}
