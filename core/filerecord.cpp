#include "core/filerecord.h"

#include "core/pictureformats.h"

#include <QPixmap>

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
    if (thumbnailState == ThumbnailReady || thumbnailState == ThumbnailUnavailable)
        return;
    thumbnailState = ThumbnailUnavailable;
    if (!(kind & FileEntry))
        return;
    // Decoding straight at thumbnail size keeps a folder of large photos quick.
    const QImage image = RvPictureFormats::read(fullPath(), QSize(280, 210));
    if (image.isNull())
        return;
    thumbnail = QIcon(QPixmap::fromImage(image));
    thumbnailState = ThumbnailReady;
}
