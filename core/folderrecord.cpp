/*
 * Builds a folder record around a listing held through a shared pointer, so copies share one
 * vector. The constructor scans the listing once for a ".." entry and once for any file entry.
 */
#include "core/folderrecord.h"

RvFolderRecord::RvFolderRecord()
    : hasFiles(false), hasParent(false), thumbnailsDone(false)
{
}

RvFolderRecord::RvFolderRecord(const QString& path, const QVector<RvFileRecord>& files)
    : path(path), hasFiles(false), hasParent(false), thumbnailsDone(false),
      listing(new QVector<RvFileRecord>(files))
{
    for (const RvFileRecord& file : files) {
        if (file.name == QLatin1String("..")) {
            hasParent = true;
            break;
        }
    }
    for (const RvFileRecord& file : files) {
        if (file.kind & FileEntry) {
            hasFiles = true;
            break;
        }
    }
}

QVector<RvFileRecord>& RvFolderRecord::files()
{
    if (listing.isNull())
        listing.reset(new QVector<RvFileRecord>());
    return *listing;
}

const QVector<RvFileRecord>& RvFolderRecord::files() const
{
    // A const record without a listing returns one static empty vector instead of creating a
    // listing.
    static const QVector<RvFileRecord> none;
    return listing.isNull() ? none : *listing;
}
