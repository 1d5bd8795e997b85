/*
 * Makes file-system faults real under root through Linux capability calls and mounts.
 * RvWithoutOverride clears two capabilities from the calling thread's effective set and sets them
 * back on destruction only if it cleared them. RvSmallDisk and RvReadOnlyMount mount on
 * construction and detach the mount on destruction only when mounting succeeded.
 */
#include "support/faults.h"

#include <QDir>
#include <QFile>

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool readCaps(__user_cap_header_struct& header, __user_cap_data_struct data[2])
{
    // Version 3 uses two data structs, capabilities 0 to 31 in data[0]; pid 0 means the calling
    // thread.
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    return syscall(SYS_capget, &header, data) == 0;
}

bool setOverride(bool on)
{
    __user_cap_header_struct header;
    __user_cap_data_struct data[2];
    if (!readCaps(header, data))
        return false;
    // Both capabilities are numbered below 32, so data[0] holds them.
    const unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (on)
        data[0].effective |= (bits & data[0].permitted);
    else
        data[0].effective &= ~bits;
    // capset writes back every set as it was read, with only the effective bits changed.
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

bool rvIsRoot()
{
    return geteuid() == 0;
}

RvWithoutOverride::RvWithoutOverride()
    : ok(false), dropped(false)
{
    if (!rvIsRoot()) {
        ok = true; // permission bits already apply
        return;
    }
    dropped = setOverride(false);
    ok = dropped;
}

RvWithoutOverride::~RvWithoutOverride()
{
    if (dropped)
        setOverride(true);
}

RvSmallDisk::RvSmallDisk(const QString& folder, qint64 bytes)
    : folder(folder), ok(false)
{
    QDir().mkpath(folder);
    // For 1048576 bytes this gives "size=1048576,mode=0777"; the mode lets any user write to the
    // new root.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    ok = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

RvSmallDisk::~RvSmallDisk()
{
    // MNT_DETACH unmounts even while files in it are still open.
    if (ok)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

RvReadOnlyMount::RvReadOnlyMount(const QString& folder)
    : folder(folder), ok(false)
{
    const QByteArray path = QFile::encodeName(folder);
    // The read-only flag does not take effect on the first bind mount, only on the remount that
    // follows.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return;
    if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        ::umount2(path.constData(), MNT_DETACH);
        return;
    }
    ok = true;
}

RvReadOnlyMount::~RvReadOnlyMount()
{
    if (ok)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}
