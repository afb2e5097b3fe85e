#include "DeskFile.h"

#include "SceneKit.h"
#include "SunsetArt.h"
#include "ui/ShadowCache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace morphlane::DeskFile {
namespace {

constexpr double picture = 84;
constexpr double padding = 5;
constexpr double tile = picture + 2 * padding;
constexpr double spacing = 8;

QFont nameFont()
{
    return SceneKit::systemFont(13, QFont::Medium);
}

QSizeF nameSize(const QString& name)
{
    const QFontMetricsF metrics(nameFont());
    return {metrics.horizontalAdvance(name) + 16, metrics.height() + 4};
}

void paintShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap shadow = ShadowCache::roundedRect(rect.size(), radius, blur, color, dpr);
    const double margin = std::ceil(blur);
    painter.drawPixmap(rect.topLeft() - QPointF(margin, margin), shadow);
}

} // namespace

QSizeF size(const QString& name)
{
    const QSizeF label = nameSize(name);
    return {std::max(tile, label.width()), tile + spacing + label.height()};
}

void paint(QPainter& painter, QPointF centre, const QString& name, bool selected, const QColor& glow)
{
    const QSizeF whole = size(name);
    const double top = centre.y() - whole.height() / 2;
    const QRectF backing(centre.x() - tile / 2, top, tile, tile);
    const QSizeF label = nameSize(name);
    const QRectF capsule(centre.x() - label.width() / 2, top + tile + spacing, label.width(), label.height());

    painter.save();
    painter.setPen(Qt::NoPen);
    if (glow.isValid()) {
        paintShadow(painter, backing, 17, SceneKit::faded(glow, 0.6), 24);
        paintShadow(painter, capsule, capsule.height() / 2, SceneKit::faded(glow, 0.6), 24);
    }
    if (selected) {
        painter.setBrush(SceneKit::white(0.16));
        painter.drawRoundedRect(backing, 17, 17);
    }
    const QRectF art = backing.adjusted(padding, padding, -padding, -padding);
    paintShadow(painter, art.translated(0, 4), 14, SceneKit::black(0.4), 8);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(art, SunsetArt::picture(picture, 14, dpr), QRectF());

    if (selected) {
        painter.setBrush(SceneKit::rgb(0.18, 0.42, 0.90));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    SceneKit::paintText(painter, capsule, Qt::AlignCenter, name, nameFont(), Qt::white);
    painter.restore();
}

} // namespace morphlane::DeskFile
