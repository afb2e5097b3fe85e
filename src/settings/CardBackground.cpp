#include "CardBackground.h"

#include "SettingsLook.h"

#include <QPainter>

namespace morphlane {

CardBackground::CardBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardBackground::paint(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(settingslook::white(0.055));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    // A 1-pixel line inside the edge: the pen runs along a rectangle inset by half its width.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(settingslook::white(0.08), 1));
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inner, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.restore();
}

void CardBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace morphlane
