/*
 * Records a directory tree as a map from relative path to size and SHA-256 checksum, then compares
 * two such records. walk recurses through folders with POSIX calls, filling the one RvManifest
 * passed down, recording links by their target and unreadable folders by a marker entry.
 * rvContentsKept reduces each manifest to counts of checksum-and-size pairs, so renames pass but
 * lost or duplicated contents do not, while rvUnchanged compares path by path.
 */
#include "support/manifest.h"

#include <QCryptographicHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Streams the file in 64 KiB reads, so the size is the count of bytes actually hashed; a read
// error ends the loop early. On an open failure it returns "unreadable" and leaves *size as the
// caller set it.
QByteArray checksumOf(const QByteArray& path, qint64* size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "unreadable";
    char buffer[1 << 16];
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        hash.addData(QByteArrayView(buffer, got));
        total += got;
    }
    ::close(fd);
    *size = total;
    return hash.result().toHex();
}

// relative is empty only at the root, so keys carry no leading slash; an unreadable root is
// recorded under "/". Entries that lstat cannot read are skipped without a record.
void walk(const QByteArray& root, const QByteArray& relative, RvManifest& manifest)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        manifest.insert(relative + "/", {0, "unreadable folder"});
        return;
    }
    // readdir order is unspecified, but the QMap sorts its keys, so the manifest does not depend
    // on it.
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray path = root + '/' + child;
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(path.constData(), target, sizeof target);
            // readlink adds no terminator, so length bounds the copy; a failed read records
            // "link:" with an empty target.
            manifest.insert(child, {0, "link:" + QByteArray(target, length > 0 ? int(length) : 0)});
        } else if (S_ISDIR(info.st_mode)) {
            walk(root, child, manifest);
        } else {
            RvManifestEntry item;
            item.checksum = checksumOf(path, &item.size);
            manifest.insert(child, item);
        }
    }
    ::closedir(dir);
}

// A key looks like checksum + ":1024"; links and unreadable folders, with size 0, are counted as
// contents too.
QMap<QByteArray, int> contentCounts(const RvManifest& manifest)
{
    QMap<QByteArray, int> counts;
    for (const RvManifestEntry& entry : manifest)
        counts[entry.checksum + ':' + QByteArray::number(entry.size)] += 1;
    return counts;
}

} // namespace

RvManifest rvTakeManifest(const QByteArray& root)
{
    RvManifest manifest;
    walk(root, QByteArray(), manifest);
    return manifest;
}

QStringList rvContentsKept(const RvManifest& before, const RvManifest& after)
{
    QStringList problems;
    const QMap<QByteArray, int> was = contentCounts(before);
    const QMap<QByteArray, int> is = contentCounts(after);
    // Catches contents lost or held by a different number of files; the second loop catches
    // contents found only afterwards.
    for (auto it = was.begin(); it != was.end(); ++it) {
        if (is.value(it.key()) != it.value())
            problems << QString("content %1 was in %2 files, now in %3")
                            .arg(QString::fromLatin1(it.key()))
                            .arg(it.value())
                            .arg(is.value(it.key()));
    }
    for (auto it = is.begin(); it != is.end(); ++it) {
        if (!was.contains(it.key()))
            problems << QString("new content %1 in %2 files").arg(QString::fromLatin1(it.key())).arg(it.value());
    }
    return problems;
}

QStringList rvUnchanged(const RvManifest& before, const RvManifest& after)
{
    QStringList problems;
    // Entries compare on both size and checksum, so a changed link target counts as a change.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            problems << "gone: " + QString::fromLocal8Bit(it.key());
        else if (!(after.value(it.key()) == it.value()))
            problems << "changed: " + QString::fromLocal8Bit(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            problems << "new: " + QString::fromLocal8Bit(it.key());
    }
    return problems;
}
