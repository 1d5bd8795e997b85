/*
 * Paints one record's thumbnail stretched over a fixed 560x420 widget. The widget holds its own
 * RvFileRecord, which setRecord overwrites by assignment. Without a record, it makes one for the
 * start picture from the resources.
 */
#include "browse/imageview.h"

#include "core/filerecord.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

RvImageView::RvImageView(RvFileRecord* record)
    : QWidget(nullptr), record(record)
{
    // Equal minimum and maximum sizes pin the widget, so layouts never resize it.
    setMinimumSize(560, 420);
    setMaximumSize(560, 420);
    if (!this->record) {
        this->record = new RvFileRecord(QStringLiteral("startpreview.png"),
                                        QStringLiteral(":/images"), FileEntry, 0);
        this->record->createThumbnail();
    }
}

RvImageView::~RvImageView()
{
    delete record;
}

void RvImageView::setRecord(const RvFileRecord* source)
{
    if (source)
        *record = *source;
}

void RvImageView::paintEvent(QPaintEvent*)
{
    if (!record)
        return;
    // Made on this copy only, at the first paint: the list's record stays as it was.
    if (record->thumbnailState & ThumbnailNeeded)
        record->createThumbnail();
    QImage image;
    if (record->thumbnailState & ThumbnailReady)
        image = record->thumbnail.pixmap(QSize(260, 260), QIcon::Normal, QIcon::Off).toImage();
    else
        image = QImage(QStringLiteral(":/images/nothumbnail.png"));
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRectF(0, 0, width(), height()), image,
                      QRectF(0, 0, image.width(), image.height()));
}
