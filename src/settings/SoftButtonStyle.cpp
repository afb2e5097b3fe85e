#include "SoftButtonStyle.h"

#include "SettingsLook.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include <cmath>

namespace morphlane {

SoftButtonStyle::SoftButtonStyle() = default;

void SoftButtonStyle::apply(QPushButton* button)
{
    auto* style = new SoftButtonStyle();
    style->setParent(button);
    button->setStyle(style);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
}

QFont SoftButtonStyle::labelFont()
{
    return settingslook::font(12, QFont::Medium);
}

void SoftButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !widget) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRectF rect(option->rect);
    const qreal radius = rect.height() / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(settingslook::white(option->state & State_Sunken ? 0.16 : 0.09));
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
    settingslook::paintLabel(*painter, rect.adjusted(padX, 0, -padX, 0),
                             settingslook::buttonLabel(*widget, button->text), labelFont(), settingslook::white(0.85));
    settingslook::paintFocusRing(*painter, *widget, rect, radius);
}

void SoftButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (element == PE_FrameFocusRect || element == PE_PanelButtonCommand || element == PE_FrameDefaultButton)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize SoftButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                        const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button || !widget)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const QSizeF label = settingslook::labelSize(settingslook::buttonLabel(*widget, button->text), labelFont());
    return {static_cast<int>(std::ceil(label.width() + 2 * padX)),
            static_cast<int>(std::ceil(label.height() + 2 * padY))};
}

} // namespace morphlane
