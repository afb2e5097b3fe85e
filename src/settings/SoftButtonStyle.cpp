#include "SoftButtonStyle.h"

#include <QPainter>
#include <QPushButton>

namespace morphlane {

void SoftButtonStyle::apply(QPushButton* button)
{
    auto* style = new SoftButtonStyle();
    style->setParent(button);
    button->setStyle(style);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
}

QFont SoftButtonStyle::font()
{
    return settingslook::font(12, QFont::Medium);
}

QSizeF SoftButtonStyle::buttonSize(const QSizeF& label) const
{
    return {label.width() + 2 * padX, label.height() + 2 * padY};
}

void SoftButtonStyle::paintButton(QPainter& painter, const QRectF& rect, const QWidget&,
                                  const settingslook::ButtonLabel& label, bool pressed) const
{
    const qreal radius = rect.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(settingslook::white(pressed ? 0.16 : 0.09));
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
    settingslook::paintLabel(painter, rect.adjusted(padX, 0, -padX, 0), label, font(), settingslook::white(0.85));
}

} // namespace morphlane
