/*
 * Lists one folder as QDir would: opens it by path with links followed, reads entries with dots
 * and sizes through RvFolderEntries, then sorts folders first and each group by name; entryPath
 * gives the parent path those entries report.
 */
#include "files/folderlisting.h"

#include "files/folderentries.h"
#include "files/folderhandle.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString RvFolderListing::entryPath(const QDir& folder)
{
    // The listing joins the folder's path and each name with one "/".
    QString prefix = QDir(folder.path()).path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // A dummy child lets QFileInfo normalize the folder part, e.g. "/" gives "/x", whose path is
    // "/".
    return QFileInfo(prefix + QLatin1Char('x')).path();
}

QVector<RvFolderListing::Entry> RvFolderListing::read(const QDir& folder)
{
    // Opened by path as QDir does, links in it followed.
    const RvFolderHandle open = RvFolderHandle::chosen(QDir(folder.path()).path());
    const QVector<RvFolderEntry> found =
        RvFolderEntries::list(open, RvFolderEntries::WithDots | RvFolderEntries::WithSizes);

    QVector<Entry> entries;
    entries.reserve(found.size());
    for (const RvFolderEntry& entry : found)
        entries.append({entry.name, entry.kind != RvFolderEntry::File, entry.size});

    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        // Case-sensitive, by UTF-16 code unit.
        return a.name.compare(b.name) < 0;
    });
    return entries;
}
