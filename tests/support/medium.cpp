/*
 * Builds a filesystem image of a chosen kind for tests, attaches it to a loop device and mounts it
 * through a FUSE driver, then tears it down. The constructor checks prerequisites, makes a 160 MiB
 * image, formats it, attaches it with losetup and mounts; each failure is stored in why instead of
 * being thrown. unmount waits on the kernel's mount table, then on the driver process, which
 * driver finds by scanning /proc, and kills it if it lingers. check runs the kind's checker
 * without repair on the device once it is unmounted.
 */
#include "support/medium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// 160 << 20 is 167772160 bytes.
constexpr qint64 ImageBytes = qint64(160) << 20;

struct Tools
{
    QString make;
    QStringList makeArguments;
    QString mount;
    QStringList mountOptions;
};

// Both NTFS kinds format alike and differ only in the driver and its options; an unlisted kind
// gives empty tools.
Tools toolsOf(RvMedium::Kind kind)
{
    switch (kind) {
    case RvMedium::ExFat:
        return {"mkfs.exfat", {}, "mount.exfat-fuse", {}};
    case RvMedium::Fat32:
        return {"mkfs.vfat", {"-F", "32"}, "fusefat", {"-o", "rw+"}};
    case RvMedium::Ntfs:
        return {"mkntfs", {"-F", "-Q"}, "ntfs-3g", {}};
    case RvMedium::NtfsWindowsNames:
        return {"mkntfs", {"-F", "-Q"}, "lowntfs-3g", {"-o", "windows_names,ignore_case"}};
    }
    return {};
}

// Only these folders are searched, so tools kept in sbin are found whatever PATH holds.
QString programPath(const QString& program)
{
    return QStandardPaths::findExecutable(program, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

// The driver answers for the mount. Asks the driver, so only for one known to answer.
bool serves(const QString& path)
{
    struct statfs kind;
    // A failed statfs counts as not served, which lets the polling in mount keep waiting.
    return ::statfs(QFile::encodeName(path).constData(), &kind) == 0 && (unsigned long)kind.f_type == 0x65735546;
}

// Something is mounted at `path`, asking the kernel alone: a driver that
// hangs, or was ended, cannot make this wait or fail.
bool isMounted(const QString& path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray point = QFile::encodeName(path);
    // In mountinfo the fifth field is the mount point.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields[4] == point)
            return true;
    }
    return false;
}

struct Checker
{
    QString program;
    QStringList arguments;
    // Its output is a banner and a summary line alone when it finds nothing;
    // otherwise only the exit tells.
    bool summaryOnly;
};

// ntfsfix is not summary-only, so for NTFS only its exit code decides.
Checker checkerFor(RvMedium::Kind kind)
{
    switch (kind) {
    case RvMedium::ExFat:
        return {"fsck.exfat", {"-n"}, true};
    case RvMedium::Fat32:
        return {"fsck.fat", {"-n"}, true};
    case RvMedium::Ntfs:
    case RvMedium::NtfsWindowsNames:
        return {"ntfsfix", {"-n"}, false};
    }
    return {};
}

} // namespace

// Returns the first unmet prerequisite, or an empty string when all are met.
QString RvMedium::cannotMount()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting media needs root");
    if (!QFileInfo::exists("/dev/loop-control"))
        return QStringLiteral("this machine has no loop devices");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("this machine has no /dev/fuse");
    if (programPath("losetup").isEmpty())
        return QStringLiteral("losetup is missing");
    return QString();
}

QString RvMedium::nameOf(Kind kind)
{
    switch (kind) {
    case ExFat:
        return QStringLiteral("exFAT");
    case Fat32:
        return QStringLiteral("FAT32");
    case Ntfs:
        return QStringLiteral("NTFS");
    case NtfsWindowsNames:
        return QStringLiteral("NTFS, windows_names and ignore_case");
    }
    return QString();
}

// Plain Ntfs alone keeps case distinct and accepts names that Windows refuses; every other kind
// both folds case and refuses them.
bool RvMedium::foldsCase(Kind kind)
{
    return kind != Ntfs;
}

bool RvMedium::refusesWindowsNames(Kind kind)
{
    return kind != Ntfs;
}

bool RvMedium::listsInLowerCase(Kind kind)
{
    return kind == NtfsWindowsNames;
}

bool RvMedium::takesOnlyAscii(Kind kind)
{
    return kind == Fat32;
}

// device stays empty unless losetup succeeded, and the destructor and driver rely on that.
RvMedium::RvMedium(Kind kind, const QString& folder)
    : kind(kind), image(folder + "/medium.img"), mountPoint(folder + "/mount")
{
    why = cannotMount();
    const Tools tools = toolsOf(kind);
    // Testing why on each pass reports only the first missing program.
    for (const QString& program : {tools.make, tools.mount})
        if (why.isEmpty() && programPath(program).isEmpty())
            why = program + QStringLiteral(" is missing");
    if (!why.isEmpty())
        return;
    QFile file(image);
    if (!QDir().mkpath(mountPoint) || !file.open(QIODevice::WriteOnly) || !file.resize(ImageBytes)) {
        why = QStringLiteral("cannot make the image");
        return;
    }
    file.close();
    QString output;
    // losetup --find --show prints the device it attached, which output captures.
    if (!run(programPath(tools.make), tools.makeArguments + QStringList(image))
        || !run(programPath("losetup"), {"--find", "--show", image}, &output)) {
        why = QStringLiteral("cannot make the medium on a loop device");
        return;
    }
    device = output.trimmed();
    mount();
}

RvMedium::~RvMedium()
{
    // Unmounting comes first so the driver lets go of the device; detaching is then retried up to
    // 50 times, 20 ms apart, about a second in all.
    unmount();
    if (!device.isEmpty()) {
        for (int attempt = 0; attempt < 50 && !run(programPath("losetup"), {"-d", device}); ++attempt)
            QThread::msleep(20);
    }
}

// Waits up to 200 × 10 ms, two seconds, for the driver to answer; why is cleared only on success.
bool RvMedium::mount()
{
    const Tools tools = toolsOf(kind);
    if (device.isEmpty() || !run(programPath(tools.mount), tools.mountOptions + QStringList{device, mountPoint})) {
        why = tools.mount + QStringLiteral(" cannot mount it");
        return false;
    }
    // The driver serves the mount once it has answered for it.
    for (int wait = 0; wait < 200 && !serves(mountPoint); ++wait)
        QThread::msleep(10);
    if (!serves(mountPoint)) {
        why = tools.mount + QStringLiteral(" did not mount it");
        return false;
    }
    why.clear();
    return true;
}

// umount's exit status is ignored because the mount table decides; returns true only when nothing
// is mounted and no driver holds the device.
bool RvMedium::unmount()
{
    if (isMounted(mountPoint)) {
        run(programPath("umount"), {mountPoint});
        for (int wait = 0; wait < 200 && isMounted(mountPoint); ++wait)
            QThread::msleep(10);
    }
    // The driver writes everything back, then lets go of the device.
    waitForDriverToEnd();
    if (isMounted(mountPoint) || driver() > 0)
        abandon();
    return !isMounted(mountPoint) && driver() == 0;
}

// After SIGKILL the lazy unmount detaches the mount point even if it is busy or its driver is
// gone.
void RvMedium::abandon()
{
    const qint64 pid = driver();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    waitForDriverToEnd();
    if (isMounted(mountPoint))
        run(programPath("umount"), {"-l", mountPoint});
}

// Returns the first process whose descriptors point at both /dev/fuse and this device, or 0 when
// none does or no device was attached; processes whose fd folder cannot be listed are passed over.
qint64 RvMedium::driver() const
{
    if (device.isEmpty())
        return 0;
    const QString fuse = QStringLiteral("/dev/fuse");
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = process.toLongLong(&number);
        if (!number)
            continue;
        bool holdsFuse = false, holdsDevice = false;
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& descriptor : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
            holdsFuse = holdsFuse || target == fuse;
            holdsDevice = holdsDevice || target == device;
        }
        if (holdsFuse && holdsDevice)
            return pid;
    }
    return 0;
}

// Polls up to 200 × 50 ms, ten seconds.
void RvMedium::waitForDriverToEnd() const
{
    for (int wait = 0; wait < 200 && driver() > 0; ++wait)
        QThread::msleep(50);
}

QString RvMedium::cannotCheck(Kind kind)
{
    const QString program = checkerFor(kind).program;
    return programPath(program).isEmpty() ? program + QStringLiteral(" is missing") : QString();
}

// Refuses while still mounted or when the checker is missing; clean is set only after a run that
// ended within a minute.
RvMedium::Check RvMedium::check() const
{
    Check verdict;
    const Checker checker = checkerFor(kind);
    verdict.report = isMounted(mountPoint) ? QStringLiteral("still mounted") : cannotCheck(kind);
    if (!verdict.report.isEmpty())
        return verdict;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programPath(checker.program), checker.arguments + QStringList(device));
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        verdict.report = checker.program + QStringLiteral(" did not end within a minute");
        return verdict;
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    const bool exited = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QStringList complaints = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // For summary-only checkers the first line and the lines starting with the device and ": " are
    // dropped; any line left is a complaint that makes the check unclean even on exit code 0.
    if (checker.summaryOnly && !complaints.isEmpty()) {
        complaints.removeFirst(); // the banner
        complaints.removeIf([&](const QString& line) { return line.startsWith(device + QStringLiteral(": ")); });
    }
    verdict.clean = exited && (!checker.summaryOnly || complaints.isEmpty());
    verdict.report = QStringLiteral("%1 %2 exited %3:\n%4")
                         .arg(checker.program, device, QString::number(process.exitCode()), output);
    return verdict;
}

// Standard output is discarded unless asked for, and standard error always is; a run longer than a
// minute returns false.
bool RvMedium::run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
