/*
 * Holds the state every view shares: icons loaded from resources, two folders, the selection and a
 * folder cache. The selection is kept twice. selectedFiles lists records in selection order, and
 * unselecting only marks an entry RemovedEntry. selectedPaths maps a full path to 1 when it is
 * selected and to 0 when it is not.
 */
#include "core/appcontext.h"

#include <QDir>
#include <QIcon>

#include <cstdlib>

RvAppContext::RvAppContext()
    : modeFlags(MainModeFlag), currentDir(nullptr), destinationDir(nullptr),
      upperFolderIcon(new QIcon(QStringLiteral(":/images/upperfolder.png"))),
      folderIcon(new QIcon(QStringLiteral(":/images/folder.png"))),
      fileIcon(new QIcon(QStringLiteral(":/images/file.png"))),
      selectIcon(new QIcon(QStringLiteral(":/images/select.png"))),
      selectLargeIcon(new QIcon(QStringLiteral(":/images/selectlarge.png"))),
      thumbnailIcon(new QIcon(QStringLiteral(":/images/thumbnail.png"))),
      noThumbnailIcon(new QIcon(QStringLiteral(":/images/nothumbnail.png")))
{
}

RvAppContext::~RvAppContext()
{
    delete upperFolderIcon;
    delete folderIcon;
    delete fileIcon;
    delete selectIcon;
    delete selectLargeIcon;
    delete thumbnailIcon;
    delete noThumbnailIcon;
    delete currentDir;
    delete destinationDir;
}

bool RvAppContext::isSelected(const RvFileRecord& record) const
{
    return isPathSelected(record.fullPath());
}

bool RvAppContext::isPathSelected(const QString& path) const
{
    // A path never selected and one since unselected both read 0 here.
    return selectedPaths.value(path, 0) == 1;
}

void RvAppContext::selectRecord(const RvFileRecord& record)
{
    selectedPaths.insert(record.fullPath(), 1);
    selectedFiles.append(record);
}

void RvAppContext::markSelected(const QString& path)
{
    selectedPaths.insert(path, 1);
}

void RvAppContext::markUnselected(const QString& path)
{
    selectedPaths.insert(path, 0);
}

// The entry stays in the list, so the indexes of later entries do not shift.
void RvAppContext::unselectAt(int index)
{
    RvFileRecord& entry = selectedFiles[index];
    entry.kind = RemovedEntry;
    selectedPaths.insert(entry.fullPath(), 0);
}

void RvAppContext::unselectRecord(const RvFileRecord& record)
{
    for (RvFileRecord& entry : selectedFiles) {
        if (!(entry.kind & FileEntry))
            continue;
        if (entry.folder == record.folder && entry.name == record.name) {
            entry.kind = RemovedEntry;
            selectedPaths.insert(entry.fullPath(), 0);
            return;
        }
    }
}

void RvAppContext::clearSelection()
{
    selectedFiles.clear();
    selectedPaths.clear();
    // The placeholder keeps the list non-empty: an empty list means "never selected".
    selectedFiles.append(RvFileRecord(QStringLiteral("junk"), QString(), RemovedEntry, 0));
}

RvFolderRecord* RvAppContext::cacheEntry(const QString& path)
{
    // Positions are stored 1-based so that the hash's default of 0 means not cached; the first
    // record added is stored as 1 and found at folderCache[0].
    const int position = folderCacheIndex.value(path, 0);
    if (position <= 0)
        return nullptr;
    return &folderCache[position - 1];
}

void RvAppContext::addCacheEntry(const RvFolderRecord& record)
{
    // A cached path keeps its record. After invalidation its position reads 0, so a fresh record
    // is appended, and the old one stays in the deque where existing pointers still reach it.
    if (folderCacheIndex.value(record.path, 0) >= 1)
        return;
    folderCache.push_back(record);
    folderCacheIndex.insert(record.path, int(folderCache.size()));
}

void RvAppContext::invalidateCacheEntry(const QString& path)
{
    folderCacheIndex.insert(path, 0);
}

void RvAppContext::exitProduct()
{
    std::exit(1);
}
