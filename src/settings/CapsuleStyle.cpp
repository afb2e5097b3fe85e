#include "CapsuleStyle.h"

#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace morphlane {

void CapsuleStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !widget) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRectF rect(option->rect);
    paintButton(*painter, rect, *widget, settingslook::buttonLabel(*widget, button->text),
                option->state & State_Sunken);
    settingslook::paintFocusRing(*painter, *widget, rect, rect.height() / 2);
}

void CapsuleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_FrameFocusRect || element == PE_PanelButtonCommand || element == PE_FrameDefaultButton)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize CapsuleStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button || !widget)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const QSizeF size =
        buttonSize(settingslook::labelSize(settingslook::buttonLabel(*widget, button->text), labelFont()));
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

} // namespace morphlane
