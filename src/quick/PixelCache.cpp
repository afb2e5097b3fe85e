#include "PixelCache.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace morphlane::PixelCache {

namespace {

// The pictures drawn lately: the ring's disc, the hub's glass and its preview, each where it stands.
constexpr std::size_t keptPictures = 12;

// Qt's raster engine splits a blend of 96 rows or more into bands for its thread pool and waits for them: a wait
// for the scheduler in every frame. Put in bands of fewer rows, each well under what it splits, a picture is
// blended on this thread, to the same pixels (each pixel is blended alone).
constexpr int bandRows = 64;
constexpr int bandPixels = 32768;

void putInBands(QPainter& painter, const QPointF& corner, const QImage& picture)
{
    const int rows = std::clamp(bandPixels / std::max(1, picture.width()), 1, bandRows);
    for (int y = 0; y < picture.height(); y += rows)
        painter.drawImage(corner + QPointF(0, y), picture,
                          QRectF(0, y, picture.width(), std::min(rows, picture.height() - y)));
}

} // namespace

void paint(QPainter& painter, const QRectF& bounds, const QString& key, const std::function<void(QPainter&)>& draw)
{
    const QTransform& toDevice = painter.deviceTransform();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const bool moveOnly = toDevice.type() <= QTransform::TxScale && std::abs(toDevice.m11() - dpr) < 1e-9 &&
                          std::abs(toDevice.m22() - dpr) < 1e-9;
    if (!moveOnly || painter.opacity() < 1.0 || bounds.isEmpty()) {
        draw(painter);
        return;
    }
    const QPointF corner = toDevice.map(bounds.topLeft());
    const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
    const QPointF fraction = corner - whole;
    const QString fullKey = QStringLiteral("%1|%2|%3|%4")
                                .arg(key)
                                .arg(dpr)
                                .arg(std::lround(fraction.x() * 4096))
                                .arg(std::lround(fraction.y() * 4096));
    static std::deque<std::pair<QString, QImage>> kept;
    const QImage* picture = nullptr;
    for (const auto& [k, image] : kept)
        if (k == fullKey)
            picture = &image;
    if (!picture) {
        const QSize size(static_cast<int>(std::ceil(bounds.width() * dpr + fraction.x())) + 1,
                         static_cast<int>(std::ceil(bounds.height() * dpr + fraction.y())) + 1);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            p.setFont(painter.font());
            p.translate(fraction);
            p.scale(dpr, dpr);
            p.translate(-bounds.topLeft());
            draw(p);
        }
        if (kept.size() == keptPictures)
            kept.pop_front();
        kept.emplace_back(fullKey, std::move(image));
        picture = &kept.back().second;
    }
    // In device pixels, at the whole pixel the drawing's corner falls in.
    painter.save();
    painter.resetTransform();
    painter.setTransform(painter.deviceTransform().inverted());
    putInBands(painter, whole, *picture);
    painter.restore();
}

} // namespace morphlane::PixelCache
