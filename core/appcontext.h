#ifndef QUORVIX_APPCONTEXT_H
#define QUORVIX_APPCONTEXT_H

#include "core/filerecord.h"
#include "core/folderrecord.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <deque>

class QDir;
class QIcon;

enum RvModeFlag {
    MainModeFlag = 2
};

// The state every view shares: folders, the selection, the folder cache and the
// shared icons. main() creates it before the main window; views only point at it.
class RvAppContext
{
public:
    RvAppContext();
    ~RvAppContext();

    bool isSelected(const RvFileRecord& record) const;
    bool isPathSelected(const QString& path) const;
    void selectRecord(const RvFileRecord& record);
    void markSelected(const QString& path);
    void markUnselected(const QString& path);
    void unselectAt(int index);
    void unselectRecord(const RvFileRecord& record);
    void clearSelection();

    RvFolderRecord* cacheEntry(const QString& path);
    void addCacheEntry(const RvFolderRecord& record);
    void invalidateCacheEntry(const QString& path);

    [[noreturn]] void exitProduct();

    int modeFlags;
    QDir* currentDir;
    QDir* destinationDir;
    // Append-only. A deque, so that the entries keep their addresses while the
    // cache grows: views hold pointers to cached records for the whole run.
    std::deque<RvFolderRecord> folderCache;
    QVector<RvFileRecord> selectedFiles;
    QIcon* upperFolderIcon;
    QIcon* folderIcon;
    QIcon* fileIcon;
    QIcon* selectIcon;
    QIcon* selectLargeIcon;
    QIcon* thumbnailIcon;
    QIcon* noThumbnailIcon;
    QHash<QString, int> folderCacheIndex;
    QHash<QString, int> selectedPaths;

private:
    Q_DISABLE_COPY(RvAppContext)
};

#endif
