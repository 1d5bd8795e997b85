/*
 * Implements a QIconEngine over packed thumbnail pixels; icon() wraps only non-null pixels.
 * paint(), pixmap() and scaledPixmap() all end in one routine. It fits the pixels into the asked
 * size, unpacks and scales them, applies the style's look for the mode, and caches the result in
 * QPixmapCache. The cache key is built from the engine's serial, target size, mode and palette.
 */
#include "core/thumbnailicon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <atomic>

namespace {

// Atomic and starting at 1, so engines built on any thread get distinct serials.
std::atomic<quint64> nextSerial(1);

// What an icon of `full` pixels gives when asked for `size`: the pixels,
// shrunk into the size with their aspect ratio kept, never enlarged.
QSize fitted(QSize full, const QSize& size)
{
    // Only a larger side triggers scaling: 280x210 asked at 140x140 gives 140x105, while asked at
    // 400x400 it stays 280x210.
    if (!full.isNull() && (full.width() > size.width() || full.height() > size.height()))
        full.scale(size, Qt::KeepAspectRatio);
    return full;
}

} // namespace

QIcon RvThumbnailIcon::icon(const RvCompactImage& pixels)
{
    if (pixels.isNull())
        return QIcon();
    return QIcon(new RvThumbnailIcon(pixels));
}

RvThumbnailIcon::RvThumbnailIcon(const RvCompactImage& pixels)
    : pixels(pixels), serial(nextSerial++)
{
}

void RvThumbnailIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const QPaintDevice* device = painter->device();
    // The pixmap is asked for in device pixels: a 100x75 rect on a ratio-2 device asks for
    // 200x150.
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QSize RvThumbnailIcon::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    return fitted(pixels.size(), size);
}

QPixmap RvThumbnailIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap RvThumbnailIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal)
{
    const QSize target = fitted(pixels.size(), size);
    // The palette's cacheKey makes a palette change miss older entries, since the mode looks
    // depend on the palette.
    const QString cacheKey = QStringLiteral("rvthumb_%1_%2x%3_%4_%5")
                                 .arg(serial)
                                 .arg(target.width())
                                 .arg(target.height())
                                 .arg(int(mode))
                                 .arg(QGuiApplication::palette().cacheKey());
    QPixmap result;
    if (QPixmapCache::find(cacheKey, &result))
        return result;
    result = QPixmap::fromImage(pixels.unpack());
    // An unscaled Normal pixmap is not cached, so each such request unpacks the pixels again.
    const bool scaled = result.size() != target;
    if (scaled)
        result = result.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // generatedIconPixmap needs a QApplication style, so under a plain QGuiApplication the mode
    // look is skipped.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The style's look for the mode, as for every icon made from a pixmap.
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, result, &option);
        if (!generated.isNull())
            result = generated;
    }
    // The full picture is not kept: it is what the packing saves.
    if (scaled || mode != QIcon::Normal)
        QPixmapCache::insert(cacheKey, result);
    return result;
}

QList<QSize> RvThumbnailIcon::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    // Only Normal in the Off state reports a size, the full packed size.
    if (mode == QIcon::Normal && state == QIcon::Off && !pixels.isNull())
        return {pixels.size()};
    return {};
}

QString RvThumbnailIcon::key() const
{
    return QStringLiteral("RvThumbnailIcon");
}

QIconEngine* RvThumbnailIcon::clone() const
{
    // The private copy keeps serial, so a clone hits the same cache entries.
    return new RvThumbnailIcon(*this);
}

bool RvThumbnailIcon::isNull()
{
    return pixels.isNull();
}
