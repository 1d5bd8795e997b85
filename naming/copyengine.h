#ifndef QUORVIX_COPYENGINE_H
#define QUORVIX_COPYENGINE_H

#include "naming/nameparts.h"

#include <QDir>
#include <QString>
#include <QTime>

class QFile;
class QImage;
class RvFileRecord;

// Copies selected files into a destination folder under their composed names,
// one at a time and without any window. A file is written under a hidden
// temporary name, flushed to disk and only then given its name, which never
// replaces an existing file: a failed copy leaves nothing behind.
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

    // `parts` and their delimiter hold for the whole run. With `reduceQuality`
    // every picture is re-encoded at `quality` (0 to 99).
    RvCopyEngine(const RvNameParts& parts, const QDir& destination, bool reduceQuality,
                 int quality);

    // The folder exists and a file can be created and removed in it. The probe
    // is created exclusively, under "file.test" or another free name, so an
    // existing file is never opened, emptied or removed.
    static bool isUsableDestination(const QDir* destination);

    // Copies `record` as the `index`-th file of the run (from 1).
    Result copy(const RvFileRecord& record, int index) const;

    // The first path of photo.jpg, same-name-photo.jpg, same-name-photo2-.jpg, ...
    // (for the delimiter "-") that no file holds.
    static QString freePath(const QString& folder, const RvNewName& name, const QString& delimiter);

    // Writes a copy of the open `source` at `target`.
    static bool copyFile(QFile& source, const QString& target);
    // Writes `image` at `target`, in the format the target's suffix implies.
    static bool savePicture(const QImage& image, const QString& target, int quality);
    // Writes `bytes` as a new file at `target`.
    static bool writeBytes(const QByteArray& bytes, const QString& target);

private:
    bool write(QFile& source, const QString& target) const;

    RvNameParts parts;
    QString delimiter;
    QDir destination;
    bool reduceQuality;
    int quality;
};

#endif
