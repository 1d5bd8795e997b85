#ifndef QUORVIX_FOLDERENTRIES_H
#define QUORVIX_FOLDERENTRIES_H

#include <QFlags>
#include <QString>
#include <QVector>

class RvFolderHandle;

// One entry of an open folder, by name only: whatever is done with it goes
// through the folder's handle.
struct RvFolderEntry
{
    enum Kind {
        File,       // a file of any content, or a link to anything but a folder
        Folder,     // a real folder
        FolderLink  // a link to a folder, never followed
    };

    QString name;
    Kind kind = File;
    // What QFileInfo::size() reports (a link's target's size, 0 when the entry
    // cannot be examined); only read when asked for.
    qint64 size = 0;
};

// The entries of an open folder exactly as QDir lists it by default (files,
// folders and links, without hidden names, names that are not UTF-8, and
// "system" entries: pipes, sockets, devices, dangling links), read from the
// handle, so that a folder swapped meanwhile is not the one listed.
class RvFolderEntries
{
public:
    enum Option {
        NoOption = 0,
        WithDots = 0x1,  // "." and ".." too, as QDir::NoFilter lists them
        WithSizes = 0x2  // each entry's size, at the cost of a stat per entry
    };
    Q_DECLARE_FLAGS(Options, Option)

    // In the folder's own order; empty when it cannot be read.
    static QVector<RvFolderEntry> list(const RvFolderHandle& folder, Options options = NoOption);
    // QDir::Type order: by suffix, then by name, both compared case-sensitively
    // by UTF-16 code unit.
    static void sortByType(QVector<RvFolderEntry>& entries);
    // The part after the last "." of a name, or nothing (QFileInfo::suffix).
    static QStringView suffix(const QString& name);

    // Paths as QDir's listing of `folderPath` spells them (QFileInfo::filePath()
    // and path() of an entry): rows, the folder cache and the selection use them.
    static QString childPath(const QString& folderPath, const QString& name);
    static QString entryFolder(const QString& folderPath);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RvFolderEntries::Options)

#endif
