#ifndef QUORVIX_PICTUREREADERS_H
#define QUORVIX_PICTUREREADERS_H

#include "pictures/compactimage.h"
#include "pictures/pictureformats.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// The program's picture reads, done apart in reader processes (one per core,
// started when first needed, each reading many files): a reader
// is given the file's open descriptor, never a path, and can open nothing
// else. Each file is held to limits the system enforces: memory by the
// reader's data limit, processor time by an allowance from the file's
// declared pixels, past which the reader is ended, as it is when it stalls.
// A file whose reader dies or is ended gives no picture; the others it held
// go to a fresh reader.
// The program's own compiled-in pictures (":/...") are read in the program.
// Every function is safe on any thread and waits for its answer. A caller
// has a reader to itself while it waits, and reads the answers itself.
class RvPictureReaders
{
public:
    // RvCompactImage::pack(RvPictureFormats::read(path, size)).
    static RvCompactImage thumbnail(const QString& path, const QSize& size);
    // thumbnail() of every path, handed to `read` with the path's index as
    // each comes, on the calling thread; several files go to one reader at once.
    static void thumbnails(const QStringList& paths, const QSize& size,
                           const std::function<void(int, const RvCompactImage&)>& read);
    // RvPictureFormats::reencode() of `source` (open, at its start; left
    // where it was): NotAPicture when its reader fails.
    static RvPictureFormats::Reencoding reencode(QIODevice* source, const QString& targetPath, int quality);
    // RvPictureFormats::check() of `source`, which is left where it was, and
    // RvPictureFormats::reencodingCost() of it in its own format (0 when it
    // is no picture or would not fit).
    static RvPictureFormats::Checked check(QIODevice* source, qint64* reencodingHolds = nullptr);

    // The reader executable: `path`, or the one beside the program's own when
    // empty. Running readers end, and the next read starts new ones.
    static void setProgram(const QString& path);
    static QString program();
    // Ends every reader, and waits for them.
    static void endReaders();
    // Starts the first reader without waiting, so that the first reads do not
    // wait for it to load the toolkit: the readers that read are forked from
    // it when first needed, which takes a moment.
    static void prepare();
    // The most readers that read at once (checks of headers apart): one per
    // core unless set; 0 restores that. Idle readers beyond it end.
    static void setReaderCount(int count);
    // A file whose reader has used no processor time for this many seconds
    // (a read that never returns, from a share gone quiet) is ended as one
    // past its allowance: 30 unless set; 0 restores that.
    static void setStallTime(double seconds);

    // What the readers have cost so far.
    struct Accounts
    {
        int started = 0;
        // Died or ended by the program, for a file or at startup.
        int lost = 0;
        // Processor time of every reader, those ended included.
        double seconds = 0;
        // The largest peak memory of any reader.
        qint64 peakBytes = 0;
        // The last refused call a test build's reader reported (an errno).
        int lastRefusal = 0;
    };
    static Accounts accounts();
    // The process ids of the running readers.
    static QList<qint64> readerIds();

    // The processor time a file may take, from its declared pixels: the base
    // for any file, and a rate per pixel for the kind of read, capped.
    static double allowance(bool wholeRead, qint64 pixels);
};

#endif
