#include "ui/LogoMark.h"

#include "ui/Brand.h"
#include "ui/LookGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace morphlane {

LogoMark::LogoMark(qreal size, qreal spread, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_spread(spread)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void LogoMark::setMarkSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

void LogoMark::setSpread(qreal spread)
{
    if (spread == m_spread)
        return;
    m_spread = spread;
    update();
}

QSize LogoMark::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void LogoMark::paint(QPainter& painter, const QPointF& centre, qreal size, qreal spread)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QRectF tile(centre.x() - size / 2, centre.y() - size / 2, size, size);
    const qreal radius = look::logoCornerRadius(size);

    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.17f, 0.17f, 0.17f));
    fill.setColorAt(1, QColor::fromRgbF(0.07f, 0.07f, 0.07f));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, radius, radius);

    // The rim is stroked inside the tile's border.
    const qreal rim = look::logoRimWidth(size);
    QLinearGradient rimFill(tile.topLeft(), tile.bottomLeft());
    rimFill.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22f));
    rimFill.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.03f));
    const QRectF rimRect = tile.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rimFill), rim));
    painter.drawRoundedRect(rimRect, radius - rim / 2, radius - rim / 2);
    painter.setPen(Qt::NoPen);

    if (look::logoDotsVisible(spread)) {
        const qreal dot = look::logoDotDiameter(size);
        for (int i = 0; i < 6; ++i) {
            painter.setBrush(Brand::dots()[static_cast<std::size_t>(i)]);
            painter.drawEllipse(centre + look::logoDotOffset(i, size, spread), dot / 2, dot / 2);
        }
    }

    const qreal middle = look::logoCentreDiameter(size);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, middle / 2, middle / 2);
    painter.restore();
}

void LogoMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), m_size, m_spread);
}

} // namespace morphlane
