#include "SoftShadow.h"

#include "ui/ShadowCache.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace morphlane::SoftShadow {
namespace {

// Device pixels per logical pixel where the painter draws: the device's ratio and the painter's own scale.
qreal pixelsPerPoint(const QPainter& painter)
{
    const qreal device = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal transform = std::sqrt(std::abs(painter.worldTransform().determinant()));
    return device * std::max<qreal>(transform, 1.0);
}

} // namespace

void draw(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    if (radius <= 0) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape.translated(offset));
        painter.restore();
        return;
    }
    const double margin = std::ceil(1.5 * radius);
    const QRectF area = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const qreal pixels = pixelsPerPoint(painter);
    QImage image((area.size() * pixels).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixels, pixels);
        p.translate(-area.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(shape);
    }
    ShadowCache::blur(image, radius / 2 * pixels);
    image.setDevicePixelRatio(pixels);
    painter.drawImage(area.topLeft() + offset, image);
}

void drawImage(QPainter& painter, const QImage& image, const QRectF& target, double radius, QPointF offset)
{
    if (image.isNull())
        return;
    const qreal pixels = image.width() / std::max<qreal>(target.width(), 1);
    const int pad = static_cast<int>(std::ceil(1.5 * radius * pixels));
    QImage padded(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter p(&padded);
        QImage source = image;
        source.setDevicePixelRatio(1);
        p.drawImage(QPoint(pad, pad), source);
    }
    ShadowCache::blur(padded, radius / 2 * pixels);
    padded.setDevicePixelRatio(pixels);
    painter.drawImage(target.topLeft() - QPointF(pad / pixels, pad / pixels) + offset, padded);
}

void drawCircle(QPainter& painter, QPointF center, double diameter, const QColor& color, double radius, QPointF offset)
{
    // Cached at the device's ratio only, so that a scaling animation does not fill the cache.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap shadow = ShadowCache::roundedRect(QSizeF(diameter, diameter), diameter / 2, radius, color, dpr);
    const double margin = std::ceil(radius);
    painter.drawPixmap(center + offset - QPointF(diameter / 2 + margin, diameter / 2 + margin), shadow);
}

} // namespace morphlane::SoftShadow
