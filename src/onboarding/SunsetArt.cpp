#include "SunsetArt.h"

#include "SceneKit.h"
#include "ui/PictureCaches.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace morphlane::SunsetArt {

using SceneKit::rgb;

void paint(QPainter& painter, const QRectF& rect)
{
    const double s = std::min(rect.width(), rect.height());
    const QPointF c = rect.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
    sky.setColorAt(0, rgb(1.0, 0.69, 0.33));
    sky.setColorAt(0.5, rgb(0.94, 0.38, 0.43));
    sky.setColorAt(1, rgb(0.42, 0.18, 0.48));
    painter.fillRect(rect, sky);
    painter.setBrush(rgb(1.0, 0.95, 0.77));
    painter.drawEllipse(c + QPointF(0, -0.08 * s), 0.17 * s, 0.17 * s);
    painter.setBrush(rgb(0.16, 0.12, 0.24));
    painter.drawEllipse(c + QPointF(0, 0.42 * s), 0.65 * s, 0.28 * s);
    painter.restore();
}

QPixmap picture(double side, double cornerRadius, double dpr)
{
    static QCache<QString, QPixmap> cache(16);
    [[maybe_unused]] static const bool released = PictureCaches::add([] { cache.clear(); });
    const QString key = QStringLiteral("%1 %2 @%3").arg(side).arg(cornerRadius).arg(dpr);
    if (const QPixmap* cached = cache.object(key))
        return *cached;
    QImage image(QSize(static_cast<int>(std::ceil(side * dpr)), static_cast<int>(std::ceil(side * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QRectF square(0, 0, side, side);
        paint(p, square);
        // Cut to the rounded square with a smooth edge (a clip path would leave it jagged).
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(square, cornerRadius, cornerRadius);
    }
    image.setDevicePixelRatio(dpr);
    auto* pixmap = new QPixmap(QPixmap::fromImage(std::move(image)));
    const QPixmap result = *pixmap;
    cache.insert(key, pixmap);
    return result;
}

} // namespace morphlane::SunsetArt
