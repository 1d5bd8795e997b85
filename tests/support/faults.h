#ifndef QUORVIX_FAULTS_H
#define QUORVIX_FAULTS_H

#include <QString>

// Real file-system faults that hold for root too. CI runs as root, and root
// reads and writes whatever the permission bits say, so these helpers either
// take the override away from this thread or use a real mount.

// While it lives, the calling thread obeys permission bits even as root: the
// capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave its effective set.
// Everything in the program runs on the GUI thread, so a test that drives the
// program from that thread sees the faults a normal user would.
class RvWithoutOverride
{
public:
    RvWithoutOverride();
    ~RvWithoutOverride();
    bool active() const { return ok; }

private:
    bool ok;
    bool dropped;
};

// A tmpfs of the given size mounted on `folder` (created when missing) for the
// life of the object; a full disk that is real. Needs root.
class RvSmallDisk
{
public:
    RvSmallDisk(const QString& folder, qint64 bytes);
    ~RvSmallDisk();
    bool mounted() const { return ok; }

private:
    QString folder;
    bool ok;
};

// `folder` bind-mounted onto itself read-only for the life of the object. Needs root.
class RvReadOnlyMount
{
public:
    explicit RvReadOnlyMount(const QString& folder);
    ~RvReadOnlyMount();
    bool mounted() const { return ok; }

private:
    QString folder;
    bool ok;
};

// True when this process could make the faults real (root, or a user whose
// permission bits already apply). Tests QVERIFY it rather than skip quietly.
bool rvIsRoot();

#endif
