#ifndef QUORVIX_COPYENGINE_H
#define QUORVIX_COPYENGINE_H

#include "files/folderhandle.h"
#include "naming/nameparts.h"

#include <QDir>
#include <QString>
#include <QTime>
#include <QVector>

#include <functional>

class QFile;
class QImage;
class RvFileRecord;

// Copies selected files into a destination folder under their composed names,
// without any window. The destination is opened once and everything happens
// inside that folder by its handle, so a folder or file swapped for a link
// meanwhile is never followed. Each copy is written into a file without a
// name (a hidden one where the file system has none), brought to disk with the
// others of its group and only then named, never replacing a file: a failed or
// killed copy leaves nothing behind. Pictures to re-encode are decoded and
// encoded on worker threads ahead of the files in turn; everything else (the
// sources, the names, the files, the results) is handled on the calling
// thread, file after file in list order, exactly as one file at a time would.
class RvCopyEngine
{
public:
    enum Outcome {
        Saved,
        NotReadable,
        // Plain copy failed.
        CopyFailed,
        // With reduced quality: saving the picture, or copying a non-picture, failed.
        SaveFailed
    };

    struct Result
    {
        // The path finally used; for an unreadable source the first one tried.
        QString outputPath;
        // Taken once the name is composed, before the source is opened.
        QTime time;
        Outcome outcome;
    };

    // How a run works, for tests and benchmarks; the defaults are the program's.
    struct Settings
    {
        // Threads that re-encode pictures; 0 means one for each core.
        int workers = 0;
        // Unnamed files where the file system has them; hidden files otherwise.
        bool unnamedFiles = true;
        // The first way tried to name a copy; the later ones are the
        // fallbacks of file systems that lack it.
        RvFolderHandle::NamingWay namingWay = RvFolderHandle::NoReplaceRename;
        // The files written before one flush brings them all to disk: a
        // group ends at so many files, so many bytes, or so long after its
        // first file, whichever comes first.
        int groupFiles = 256;
        qint64 groupBytes = qint64(256) << 20;
        int groupMilliseconds = 500;
        // Re-encodings started ahead, bytes; 0 means a share of the memory.
        qint64 memoryBudget = 0;
    };
    static Settings& settings();

    // Called for each file once it is done, in list order: the record, its
    // index in the run (from 1) and what became of it.
    using Done = std::function<void(const RvFileRecord& record, int index, const Result& result)>;

    // `parts` and their delimiter hold for the whole run. With `reduceQuality`
    // every picture is re-encoded at `quality` (0 to 99).
    RvCopyEngine(const RvNameParts& parts, const QDir& destination, bool reduceQuality,
                 int quality);

    // The destination is a folder in which a file can be created and removed.
    // A link the user chose as the destination is followed once, when the
    // engine opens it; nothing reached from there is ever a link. The probe is created exclusively, under "file.test"
    // or another free name, so an existing file is never opened, emptied or removed.
    bool isUsable() const;

    // Copies the FileEntry records of `records` in order; the others are
    // passed over. Hidden files that earlier runs of this host left in the
    // destination (killed, or in an earlier boot) are removed first. `done` hears of each file only once it is named, so a file
    // reported as saved is on disk under the name reported.
    void copyAll(const QVector<RvFileRecord>& records, const Done& done);

    // The file name of collision try `attempt`: photo.jpg (0), same-name-photo.jpg,
    // same-name-photo2-.jpg, ... for the delimiter "-".
    static QString collisionName(const RvNewName& name, const QString& delimiter, int attempt);

    // Writes a copy of the open `source` at `target`, a new file.
    static bool copyFile(QFile& source, const QString& target);
    // Writes `image` at `target`, a new file, in the format the target's suffix implies.
    static bool savePicture(const QImage& image, const QString& target, int quality);

private:
    class Run;

    RvNameParts parts;
    QString delimiter;
    QDir destination;
    RvFolderHandle folder;
    bool reduceQuality;
    int quality;
};

#endif
