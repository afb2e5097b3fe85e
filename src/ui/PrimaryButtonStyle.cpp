#include "ui/PrimaryButtonStyle.h"

#include "ui/LookGeometry.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QVariantAnimation>

namespace morphlane {
namespace {

const QString pressAnimationName = QStringLiteral("morphlane-primary-press");

QVariantAnimation* pressAnimation(const QWidget* button)
{
    return button ? button->findChild<QVariantAnimation*>(pressAnimationName, Qt::FindDirectChildrenOnly) : nullptr;
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

void animateTo(QVariantAnimation* animation, qreal target)
{
    animation->stop();
    animation->setStartValue(animation->currentValue().isValid() ? animation->currentValue() : QVariant(1.0 - target));
    animation->setEndValue(target);
    animation->start();
}

} // namespace

PrimaryButtonStyle::PrimaryButtonStyle() = default;

void PrimaryButtonStyle::apply(QAbstractButton* button)
{
    auto* style = new PrimaryButtonStyle();
    style->setParent(button);
    button->setStyle(style);
}

qreal PrimaryButtonStyle::pressAmount(const QWidget* button)
{
    if (const QVariantAnimation* animation = pressAnimation(button); animation && animation->currentValue().isValid())
        return animation->currentValue().toReal();
    const auto* abstractButton = qobject_cast<const QAbstractButton*>(button);
    return abstractButton && abstractButton->isDown() ? 1.0 : 0.0;
}

void PrimaryButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& label, bool enabled, qreal pressed,
                               bool darkScheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(painter.opacity() * look::primaryButtonOpacity(enabled, pressed));
    const qreal scale = look::primaryButtonScale(pressed);
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(rect, radius, radius);
    painter.fillPath(capsule, look::primaryButtonFill(darkScheme));
    painter.setPen(look::primaryButtonLabel(darkScheme));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

void PrimaryButtonStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || pressAnimation(button))
        return;
    auto* animation = new QVariantAnimation(button);
    animation->setObjectName(pressAnimationName);
    animation->setDuration(look::primaryButtonPressMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(0.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, button, [button] { button->update(); });
    QObject::connect(button, &QAbstractButton::pressed, animation, [animation] { animateTo(animation, 1.0); });
    QObject::connect(button, &QAbstractButton::released, animation, [animation] { animateTo(animation, 0.0); });
}

void PrimaryButtonStyle::unpolish(QWidget* widget)
{
    delete pressAnimation(widget);
    QProxyStyle::unpolish(widget);
}

void PrimaryButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const qreal pressed = widget ? pressAmount(widget) : (option->state & State_Sunken ? 1.0 : 0.0);
    paint(*painter, option->rect, button->text, option->state & State_Enabled, pressed, isDark(option->palette));
}

void PrimaryButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
    if (element == PE_FrameFocusRect || element == PE_PanelButtonCommand || element == PE_FrameDefaultButton)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize PrimaryButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                           const QWidget* widget) const
{
    if (type == CT_PushButton)
        return contentsSize;
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

} // namespace morphlane
