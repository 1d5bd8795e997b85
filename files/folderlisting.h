#ifndef QUORVIX_FOLDERLISTING_H
#define QUORVIX_FOLDERLISTING_H

#include <QString>
#include <QVector>

class QDir;

// The entries of one folder exactly as QDir::entryInfoList(QDir::NoFilter,
// QDir::Name | QDir::DirsFirst) gives them for a QDir made from a path, read
// by RvFolderEntries: one readdir pass and one stat per entry, relative to the
// open folder, without a QFileInfo per entry.
//
// As there: "." and ".." are listed; hidden entries (names beginning with "."),
// entries that are neither file, folder nor link, dangling links and names that
// are not valid UTF-8 are left out; links count as what they point to; folders
// come first, then files, each group by name compared code unit by code unit.
class RvFolderListing
{
public:
    struct Entry {
        QString name;
        bool isDir = false;
        // What QFileInfo::size() reports: the size of a link's target, 0 when
        // the entry cannot be examined.
        qint64 size = 0;
    };

    // The entries; none when the folder cannot be read.
    static QVector<Entry> read(const QDir& folder);
    // QFileInfo::path() of every entry of the folder.
    static QString entryPath(const QDir& folder);
};

#endif
