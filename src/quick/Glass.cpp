#include "Glass.h"

#include "QuickLook.h"
#include "ui/VisualEffectBackground.h"

#include "PixelCache.h"

#include <QPainter>

namespace morphlane::Glass {

void paint(QPainter& painter, const QPainterPath& shape, bool composited)
{
    // The glass looks the same whether or not the panel is the active window.
    VisualEffectBackground::paint(painter, shape, Material::hudWindow, composited, true);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, QuickLook::black(0.3));
    painter.restore();
}

void paintDisc(QPainter& painter, QPointF center, double diameter, const QColor& rim, bool composited)
{
    const QRectF bounds(center - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
    const QString key = QStringLiteral("glass disc %1 %2 %3").arg(diameter).arg(rim.rgba()).arg(composited);
    PixelCache::paint(painter, bounds, key, [&](QPainter& p) {
        QPainterPath circle;
        circle.addEllipse(center, diameter / 2, diameter / 2);
        paint(p, circle, composited);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(rim, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(center, diameter / 2 - 0.5, diameter / 2 - 0.5);
        p.restore();
    });
}

} // namespace morphlane::Glass
