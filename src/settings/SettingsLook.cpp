#include "SettingsLook.h"

#include "ui/Brand.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace morphlane::settingslook {

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont font(qreal pixelSize, QFont::Weight weight)
{
    return Brand::font(pixelSize, weight);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QColor switchBlue()
{
    return QColor::fromRgbF(0.30f, 0.56f, 1.0f);
}

namespace {

constexpr qreal symbolGap = 6;

qreal symbolSide(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).capHeight() * 1.3);
}

} // namespace

QSizeF labelSize(const ButtonLabel& label, const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal width = std::ceil(metrics.horizontalAdvance(label.text));
    if (!label.symbol.isEmpty())
        width += symbolSide(font) + (label.text.isEmpty() ? 0 : symbolGap);
    return {width, std::ceil(metrics.height())};
}

void paintLabel(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    const qreal symbol = label.symbol.isEmpty() ? 0 : symbolSide(font) + (label.text.isEmpty() ? 0 : symbolGap);
    const QString text = metrics.elidedText(label.text, Qt::ElideMiddle, std::max(0.0, rect.width() - symbol));
    const qreal width = symbol + metrics.horizontalAdvance(text);
    qreal x = rect.center().x() - width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!label.symbol.isEmpty()) {
        const qreal side = symbolSide(font);
        Symbols::paint(painter, QRectF(x, rect.center().y() - side / 2, side, side),
                       std::string_view(label.symbol.constData(), static_cast<std::size_t>(label.symbol.size())),
                       color);
        x += symbol;
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

ButtonLabel buttonLabel(const QWidget& button, const QString& text)
{
    return {text, button.property("symbol").toByteArray()};
}

void paintFocusRing(QPainter& painter, const QWidget& widget, const QRectF& rect, qreal radius)
{
    if (!widget.hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(switchBlue(), 0.9), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), std::max(0.0, radius - 1));
    painter.restore();
}

} // namespace morphlane::settingslook
