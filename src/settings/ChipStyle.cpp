#include "ChipStyle.h"

#include "SettingsLook.h"

#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include <cmath>

namespace morphlane {
namespace {

const QString chipPressName = QStringLiteral("morphlane-chip-press");

QVariantAnimation* chipPress(const QWidget* button)
{
    return button ? button->findChild<QVariantAnimation*>(chipPressName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

ChipStyle::ChipStyle(bool selected, bool wide)
    : m_selected(selected)
    , m_wide(wide)
{
}

ChipStyle* ChipStyle::apply(QPushButton* button, bool selected, bool wide)
{
    auto* style = new ChipStyle(selected, wide);
    style->setParent(button);
    button->setStyle(style);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    return style;
}

ChipStyle* ChipStyle::of(const QWidget* button)
{
    return button ? dynamic_cast<ChipStyle*>(button->style()) : nullptr;
}

QFont ChipStyle::font()
{
    return settingslook::font(12.5, QFont::DemiBold);
}

qreal ChipStyle::pressAmount(const QWidget* button)
{
    const QVariantAnimation* press = chipPress(button);
    if (press && press->state() == QAbstractAnimation::Running)
        return press->currentValue().toReal();
    const auto* pushButton = qobject_cast<const QAbstractButton*>(button);
    return pushButton && pushButton->isDown() ? 1.0 : 0.0;
}

void ChipStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || chipPress(button))
        return;
    auto* press = new QVariantAnimation(button);
    press->setObjectName(chipPressName);
    press->setDuration(120);
    press->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(press, &QVariantAnimation::valueChanged, button, [button] { button->update(); });
    auto slide = [button, press](qreal to) {
        const qreal from = ChipStyle::pressAmount(button);
        press->stop();
        press->setStartValue(from);
        press->setEndValue(to);
        press->start();
    };
    QObject::connect(button, &QAbstractButton::pressed, press, [slide] { slide(1.0); });
    QObject::connect(button, &QAbstractButton::released, press, [slide] { slide(0.0); });
}

QSizeF ChipStyle::buttonSize(const QSizeF& label) const
{
    // Linux names ("Shift+Ctrl") are wider than the designed glyphs: a chip's label keeps clear of its ends.
    const qreal width = m_wide ? label.width() + 2 * widePadX : std::max(minimumWidth, label.width() + 2 * padX);
    return {width, label.height() + 2 * padY};
}

void ChipStyle::paintButton(QPainter& painter, const QRectF& rect, const QWidget& button,
                            const settingslook::ButtonLabel& label, bool pressed) const
{
    const qreal radius = rect.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = 1 - (1 - pressedScale) * pressAmount(&button);
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? QColor(Qt::white) : settingslook::white(pressed ? 0.16 : 0.09));
    painter.drawRoundedRect(rect, radius, radius);
    const qreal pad = m_wide ? widePadX : 0;
    settingslook::paintLabel(painter, rect.adjusted(pad, 0, -pad, 0), label, font(),
                             m_selected ? QColor(Qt::black) : settingslook::white(0.8));
    painter.restore();
}

} // namespace morphlane
