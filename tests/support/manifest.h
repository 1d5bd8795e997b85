#ifndef QUORVIX_MANIFEST_H
#define QUORVIX_MANIFEST_H

#include <QByteArray>
#include <QMap>
#include <QStringList>

// Every file of a tree with its size and checksum, keyed by its path relative to
// the tree's root as raw bytes, so that names which are not valid UTF-8 are
// seen too. Symbolic links are recorded as links and never followed.
struct RvManifestEntry
{
    qint64 size = 0;
    QByteArray checksum; // SHA-256 of the contents, or "link:" + target
    bool operator==(const RvManifestEntry& other) const
    {
        return size == other.size && checksum == other.checksum;
    }
};

using RvManifest = QMap<QByteArray, RvManifestEntry>;

RvManifest rvTakeManifest(const QByteArray& root);
inline RvManifest rvTakeManifest(const QString& root) { return rvTakeManifest(root.toLocal8Bit()); }

// Problems (empty when none) if the contents of `before` are not all in `after`
// exactly as many times as before: nothing lost, nothing duplicated, nothing
// changed, whatever the names became.
QStringList rvContentsKept(const RvManifest& before, const RvManifest& after);

// Problems (empty when none) if the two manifests differ in any name or content.
QStringList rvUnchanged(const RvManifest& before, const RvManifest& after);

#endif
