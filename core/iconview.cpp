#include "core/iconview.h"

#include "pictures/pictureformats.h"

#include <QImage>
#include <QPainter>

RvIconView::RvIconView(const QString& imagePath)
    : QWidget(nullptr), imagePath(imagePath)
{
    setMinimumSize(140, 140);
}

RvIconView::~RvIconView() = default;

void RvIconView::paintEvent(QPaintEvent*)
{
    // Read on every paint: the pictures are tiny and the widget keeps no copy.
    const QImage image = RvPictureFormats::read(imagePath);
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRectF(0, 0, width(), height()), image,
                      QRectF(0, 0, image.width(), image.height()));
}
