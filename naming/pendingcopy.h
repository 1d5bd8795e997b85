#ifndef QUORVIX_PENDINGCOPY_H
#define QUORVIX_PENDINGCOPY_H

#include <QByteArray>
#include <QString>

#include <vector>

#include <sys/types.h>

class RvFolderHandle;

// The bytes of one copy in its destination folder before the copy has a name:
// an unnamed file where the file system has them, else a hidden
// ".quorvix-*.part" file. It gets its name only through publish(), which never
// replaces a file; given up, it leaves nothing behind (an unnamed one not even
// when the program is killed). A hidden file's name says which host, boot and
// process made it, so that one left by a killed run can be told from one that
// a running copy still writes.
class RvPendingCopy
{
public:
    // `unnamed` asks for an unnamed file; where the file system has none, a
    // hidden one is made instead (see isUnnamed()).
    RvPendingCopy(const RvFolderHandle& folder, bool unnamed);
    ~RvPendingCopy();
    RvPendingCopy(const RvPendingCopy&) = delete;
    RvPendingCopy& operator=(const RvPendingCopy&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    bool isUnnamed() const { return hiddenName.isEmpty(); }
    // False when the file system has no unnamed files: later copies into the
    // same folder need not ask again.
    bool unnamedFilesSupported() const { return unnamedSupported; }
    qint64 size() const { return writtenBytes; }

    bool write(const char* data, qint64 size);
    // Everything that is left to read from the open file `source`.
    bool copyFrom(int source);
    bool setPermissions(mode_t mode);
    // Whether the file system of `folder` brings many files to disk with one
    // flush; elsewhere each file takes a flush of its own.
    static bool flushesTogether(const RvFolderHandle& folder);
    // Brings the bytes of all `copies` (in `folder`) to disk together; only
    // the copies for which that worked can be named afterwards.
    static void flushTogether(const RvFolderHandle& folder, const std::vector<RvPendingCopy*>& copies);
    bool isFlushed() const { return flushed; }
    // Removes the hidden files that runs of this host left in `folder`: those
    // of an earlier boot, and those of a process that no longer runs. Never a
    // file of a running process or of another host, nor anything else.
    static void removeLeftovers(const RvFolderHandle& folder);
    // Names the flushed file `name` unless something holds that name already
    // (false with errno EEXIST, and the copy stays pending for another name).
    bool publish(const QString& name);

private:
    // Hands what was just written to the disk at once, so that the disk works
    // while the rest is written and flush() has less to wait for.
    void startWriteBack(qint64 length);
    void discard();
    // Where the file system can neither rename without replacing nor link.
    bool publishOverPlaceholder(const QString& name);
    // Whether the file's bytes reached the disk; a hidden file is closed then.
    void finishFlush(bool onDisk);

    const RvFolderHandle& folder;
    QString hiddenName;
    // The hidden name before it said which name it takes.
    QString hiddenStem;
    int descriptor = -1;
    qint64 writtenBytes = 0;
    bool flushed = false;
    bool published = false;
    bool unnamedSupported = true;
};

#endif
