#ifndef QUORVIX_THUMBNAILICON_H
#define QUORVIX_THUMBNAILICON_H

#include "pictures/compactimage.h"

#include <QIconEngine>

// The engine of a thumbnail's icon. It keeps the thumbnail's pixels packed and
// gives at every size and mode the very pixmap that an icon made from the
// unpacked picture would give; results of scaling stay in QPixmapCache, which
// bounds them. GUI thread only, like every icon.
class RvThumbnailIcon : public QIconEngine
{
public:
    static QIcon icon(const RvCompactImage& pixels);

    explicit RvThumbnailIcon(const RvCompactImage& pixels);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override;

private:
    RvThumbnailIcon(const RvThumbnailIcon& other) = default;

    RvCompactImage pixels;
    // Names this engine's pixels in the pixmap cache; clones share it.
    quint64 serial;
};

#endif
