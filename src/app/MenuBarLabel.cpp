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
constexpr qreal devBadgeHeight = 7;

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
    // A tray slot is square: a wider label would be shrunk to fit it. The mark moves up a little and the orange
    // "DEV" badge stands across the bottom.
    QImage image = blank(QSizeF(iconSide, iconSide), dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.save();
    painter.translate(iconSide / 2.0, 7);
    painter.scale(0.72, 0.72);
    paintIcon(painter, QPointF(0, 0), tint);
    painter.restore();
    const QRectF badge(0, iconSide - devBadgeHeight, iconSide, devBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1.0f, 0.55f, 0.1f));
    painter.drawRoundedRect(badge, devBadgeHeight / 2, devBadgeHeight / 2);
    QFont font = devFont();
    font.setPixelSize(6);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The word keeps 2 clear of the badge's round ends: a wide font is condensed to fit.
    const QString dev = QStringLiteral("DEV");
    const qreal room = iconSide - 4;
    const qreal width = QFontMetricsF(font).horizontalAdvance(dev);
    painter.translate(badge.center());
    if (width > room)
        painter.scale(room / width, 1);
    painter.drawText(QRectF(-width / 2 - 1, -badge.height() / 2, width + 2, badge.height()), Qt::AlignCenter, dev);
    return image;
}

QColor MenuBarLabel::tintFor(const TrayColors& tray, const QColor& fallback)
{
    if (tray.foreground)
        return *tray.foreground;
    if (tray.background)
        return tray.background->lightness() < 128 ? QColor(240, 240, 240) : QColor(28, 28, 30);
    return fallback;
}

QColor MenuBarLabel::panelTextColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace morphlane
