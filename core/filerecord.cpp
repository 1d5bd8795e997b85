/*
 * Builds and keeps a record's thumbnail icon. createThumbnail() reads the file and hands the
 * pixels to takeThumbnail(). wantsThumbnail(), readThumbnail() and readThumbnails() split that
 * work so the reading can happen elsewhere before takeThumbnail() runs. Once thumbnailState is
 * Ready or Unavailable, takeThumbnail() leaves the record unchanged.
 */
#include "core/filerecord.h"

#include "core/thumbnailicon.h"
#include "pictures/compactimage.h"
#include "pictures/picturereaders.h"

namespace {

const QSize ThumbnailSize(280, 210);

} // namespace

RvFileRecord::RvFileRecord()
    : kind(0), size(0), row(0), thumbnailState(ThumbnailUnset)
{
}

RvFileRecord::RvFileRecord(const QString& name, const QString& folder, int kind, qint64 size)
    : name(name), folder(folder), newName(name), kind(kind), size(size), row(0),
      thumbnailState(ThumbnailNeeded)
{
}

void RvFileRecord::createThumbnail()
{
    // A record that need not read still passes null pixels through takeThumbnail, so a Needed
    // record that is not a file ends Unavailable.
    takeThumbnail(wantsThumbnail() ? readThumbnail(fullPath()) : RvCompactImage());
}

bool RvFileRecord::wantsThumbnail() const
{
    return (kind & FileEntry) && thumbnailState != ThumbnailReady && thumbnailState != ThumbnailUnavailable;
}

RvCompactImage RvFileRecord::readThumbnail(const QString& path)
{
    // Decoding straight at thumbnail size keeps a folder of large photos
    // quick; a reader process does it, within the file's limits.
    return RvPictureReaders::thumbnail(path, ThumbnailSize);
}

void RvFileRecord::readThumbnails(const QStringList& paths,
                                  const std::function<void(int, const RvCompactImage&)>& read)
{
    RvPictureReaders::thumbnails(paths, ThumbnailSize, read);
}

void RvFileRecord::takeThumbnail(const RvCompactImage& pixels)
{
    if (thumbnailState == ThumbnailReady || thumbnailState == ThumbnailUnavailable)
        return;
    // Marked Unavailable before the checks, so a failed read or a non-file record is never tried
    // again; only a real icon lifts the state to Ready.
    thumbnailState = ThumbnailUnavailable;
    if (!(kind & FileEntry) || pixels.isNull())
        return;
    thumbnail = RvThumbnailIcon::icon(pixels);
    thumbnailState = ThumbnailReady;
}
