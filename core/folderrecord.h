#ifndef QUORVIX_FOLDERRECORD_H
#define QUORVIX_FOLDERRECORD_H

#include "core/filerecord.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

// One folder listing. Every copy of a folder record refers to the same listing,
// so a change made through one copy (a rename, a thumbnail) is seen through all.
class RvFolderRecord
{
public:
    RvFolderRecord();
    RvFolderRecord(const QString& path, const QVector<RvFileRecord>& files);

    // The shared listing; an empty one for a record built without a listing.
    QVector<RvFileRecord>& files();
    const QVector<RvFileRecord>& files() const;
    bool hasListing() const { return !listing.isNull(); }

    QString path;
    bool hasFiles;
    bool hasParent;
    bool thumbnailsDone;

private:
    QSharedPointer<QVector<RvFileRecord>> listing;
};

#endif
