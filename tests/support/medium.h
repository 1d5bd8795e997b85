#ifndef QUORVIX_MEDIUM_H
#define QUORVIX_MEDIUM_H

#include <QString>

// A medium of the kind people copy photos to, made at test time on a loop
// image and mounted through its user-space driver for the life of the object,
// as a desktop mounts a USB stick or an SD card. Needs root, a loop device and
// /dev/fuse.
class RvMedium
{
public:
    enum Kind {
        ExFat,           // exfat-fuse
        Fat32,           // fusefat
        Ntfs,            // ntfs-3g
        NtfsWindowsNames // lowntfs-3g with windows_names and ignore_case
    };

    // The image is made inside `folder`, the medium mounted at folder/mount.
    RvMedium(Kind kind, const QString& folder);
    ~RvMedium();
    RvMedium(const RvMedium&) = delete;
    RvMedium& operator=(const RvMedium&) = delete;

    bool mounted() const { return why.isEmpty(); }
    // Why it is not mounted.
    QString reason() const { return why; }
    QString path() const { return mountPoint; }

    // Unmounts it once the driver has written everything back and let go of
    // the device; a driver that does not is ended (see abandon()).
    bool unmount();
    // Mounts it again as it was made, after unmount().
    bool mount();
    // Ends the driver by its process, for one that no longer answers: every
    // call still waiting on the medium then fails instead of hanging.
    void abandon();

    // What the file system's own checker finds on the unmounted medium,
    // changing nothing; run in a child that may not take longer than a minute.
    struct Check
    {
        bool clean = false; // ran, exited 0 and complained of nothing
        QString report;     // exit and output, for a failure message
    };
    Check check() const;

    static QString nameOf(Kind kind);
    // Why media of this kind cannot be checked here; empty when they can.
    static QString cannotCheck(Kind kind);
    // Names that differ only in case are one name there.
    static bool foldsCase(Kind kind);
    // Names with characters Windows refuses ("?", ":", ...) are refused there.
    static bool refusesWindowsNames(Kind kind);
    // Listings show every name in lower case (lowntfs-3g's ignore_case).
    static bool listsInLowerCase(Kind kind);
    // Only names in ASCII are taken there (fusefat refuses any other).
    static bool takesOnlyAscii(Kind kind);
    // Why this machine cannot mount media at all; empty when it can.
    static QString cannotMount();

private:
    static bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    // The process that holds both /dev/fuse and the device: this medium's driver.
    qint64 driver() const;
    void waitForDriverToEnd() const;

    Kind kind;
    QString image;
    QString mountPoint;
    QString device;
    QString why;
};

#endif
