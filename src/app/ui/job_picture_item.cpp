/*
 * Paints the set image stretched over the whole item, with smoothing and antialiasing off, so each
 * dot becomes a hard-edged block of pixels.
 */
#include "ui/job_picture_item.h"

#include <QPainter>

JobPictureItem::JobPictureItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void JobPictureItem::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void JobPictureItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
