#include "app/MenuBarLabel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace morphlane {

namespace {

constexpr qreal ringRadius = 6.6;
constexpr qreal centreDiameter = 6;
constexpr qreal dotDiameter = 3;
constexpr qreal devSpacing = 3;

QFont devFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(9);
    font.setWeight(QFont::Black);
    return font;
}

QImage blank(QSizeF size, qreal dpr)
{
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

void paintIcon(QPainter& painter, QPointF c, const QColor& tint)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(c, centreDiameter / 2, centreDiameter / 2);
    // Every 60° starting straight above the centre (y grows downwards here).
    for (int i = 0; i < 6; ++i) {
        const qreal angle = i * M_PI / 3;
        const QPointF dot = c + QPointF(ringRadius * std::sin(angle), -ringRadius * std::cos(angle));
        painter.drawEllipse(dot, dotDiameter / 2, dotDiameter / 2);
    }
}

} // namespace

QImage MenuBarLabel::icon(const QColor& tint, qreal dpr)
{
    QImage image = blank(QSizeF(iconSide, iconSide), dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, QPointF(iconSide / 2.0, iconSide / 2.0), tint);
    return image;
}

QImage MenuBarLabel::image(const QColor& tint, bool developmentBuild, qreal dpr)
{
    if (!developmentBuild)
        return icon(tint, dpr);
    const QFont font = devFont();
    const QFontMetricsF metrics(font);
    const QString dev = QStringLiteral("DEV");
    const qreal width = iconSide + devSpacing + std::ceil(metrics.horizontalAdvance(dev));
    QImage image = blank(QSizeF(width, iconSide), dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintIcon(painter, QPointF(iconSide / 2.0, iconSide / 2.0), tint);
    painter.setFont(font);
    painter.setPen(tint);
    painter.drawText(QRectF(iconSide + devSpacing, 0, width - iconSide - devSpacing, iconSide),
                     Qt::AlignLeft | Qt::AlignVCenter, dev);
    return image;
}

QColor MenuBarLabel::panelTextColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace morphlane
