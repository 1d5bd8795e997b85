#ifndef QUORVIX_FILERECORD_H
#define QUORVIX_FILERECORD_H

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class RvCompactImage;

// Kind of a file record, tested as bits.
enum RvEntryKind {
    DirectoryEntry = 2,
    RemovedEntry = 4,
    FileEntry = 8
};

enum RvThumbnailState {
    ThumbnailUnset = 0,
    ThumbnailNeeded = 1,
    ThumbnailReady = 2,
    ThumbnailUnavailable = 4
};

// One directory entry. A plain value: every copy is independent.
class RvFileRecord
{
public:
    RvFileRecord();
    RvFileRecord(const QString& name, const QString& folder, int kind, qint64 size);

    // Loads the file once and keeps a 280x210 thumbnail; a record is tried at most once.
    void createThumbnail();

    // createThumbnail() in two steps, so that the reading can run elsewhere:
    // whether the record would read its file,
    bool wantsThumbnail() const;
    // the reading itself (safe on any thread; null when the file gives no picture),
    static RvCompactImage readThumbnail(const QString& path);
    // readThumbnail() of every path, handed to `read` with its index as each comes.
    static void readThumbnails(const QStringList& paths, const std::function<void(int, const RvCompactImage&)>& read);
    // and what createThumbnail() does with what was read.
    void takeThumbnail(const RvCompactImage& pixels);

    QString fullPath() const { return folder + QLatin1Char('/') + name; }

    QString name;
    QString folder;
    QString newName;
    int kind;
    // The full 64-bit size: a low-32-bit reading would show a 3 GiB file as 0.01 Mb.
    qint64 size;
    int row;
    QIcon thumbnail;
    int thumbnailState;
};

#endif
