#include "core/iconview.h"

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
    const QImage image(imagePath);
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRectF(0, 0, width(), height()), image,
                      QRectF(0, 0, image.width(), image.height()));
}
