#include "support/medium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr qint64 ImageBytes = qint64(160) << 20;

struct Tools
{
    QString make;
    QStringList makeArguments;
    QString mount;
    QStringList mountOptions;
};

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

QString programPath(const QString& program)
{
    return QStandardPaths::findExecutable(program, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

bool isMountPoint(const QString& path)
{
    struct statfs kind;
    return ::statfs(QFile::encodeName(path).constData(), &kind) == 0 && (unsigned long)kind.f_type == 0x65735546;
}

} // namespace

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

RvMedium::RvMedium(Kind kind, const QString& folder)
    : image(folder + "/medium.img"), mountPoint(folder + "/mount")
{
    why = cannotMount();
    const Tools tools = toolsOf(kind);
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
    if (!run(programPath(tools.make), tools.makeArguments + QStringList(image))
        || !run(programPath("losetup"), {"--find", "--show", image}, &output)) {
        why = QStringLiteral("cannot make the medium on a loop device");
        return;
    }
    device = output.trimmed();
    if (!run(programPath(tools.mount), tools.mountOptions + QStringList{device, mountPoint})) {
        why = tools.mount + QStringLiteral(" cannot mount it");
        return;
    }
    // The driver serves the mount once it has answered for it.
    for (int wait = 0; wait < 200 && !isMountPoint(mountPoint); ++wait)
        QThread::msleep(10);
    if (!isMountPoint(mountPoint))
        why = tools.mount + QStringLiteral(" did not mount it");
}

RvMedium::~RvMedium()
{
    if (isMountPoint(mountPoint)) {
        run(programPath("umount"), {mountPoint});
        for (int wait = 0; wait < 200 && isMountPoint(mountPoint); ++wait)
            QThread::msleep(10);
        if (isMountPoint(mountPoint))
            run(programPath("umount"), {"-l", mountPoint});
    }
    if (!device.isEmpty()) {
        // The driver lets go of the device once it has written everything back.
        for (int attempt = 0; attempt < 50 && !run(programPath("losetup"), {"-d", device}); ++attempt)
            QThread::msleep(20);
    }
}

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
