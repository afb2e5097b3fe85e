#include "GlowSwitch.h"

#include "SettingsLook.h"
#include "ui/ShadowCache.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace morphlane {

GlowSwitch::GlowSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A spring of response 0.25 s and damping 0.75: a short slide with a slight overshoot.
    m_slide->setDuration(300);
    m_slide->setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(0.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize GlowSwitch::sizeHint() const
{
    return {static_cast<int>(trackWidth + 2 * glowRadius), static_cast<int>(trackHeight + 2 * glowRadius)};
}

QRectF GlowSwitch::trackRect() const
{
    return {(width() - trackWidth) / 2, (height() - trackHeight) / 2, trackWidth, trackHeight};
}

qreal GlowSwitch::knobPosition() const
{
    if (m_slide->state() == QAbstractAnimation::Running)
        return m_slide->currentValue().toReal();
    return isChecked() ? 1.0 : 0.0;
}

bool GlowSwitch::hitButton(const QPoint& pos) const
{
    return trackRect().contains(pos);
}

void GlowSwitch::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GlowSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

void GlowSwitch::checkStateSet()
{
    // A value set from outside shows at once; only the user's flip slides.
    if (m_slide->state() != QAbstractAnimation::Running)
        update();
}

void GlowSwitch::slideTo(bool on)
{
    const qreal from =
        m_slide->state() == QAbstractAnimation::Running ? m_slide->currentValue().toReal() : (on ? 0.0 : 1.0);
    m_slide->stop();
    m_slide->setStartValue(from);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
}

void GlowSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const qreal radius = trackHeight / 2;
    // Colours and glow follow the knob, so they change while it slides.
    const qreal t = std::clamp(knobPosition(), 0.0, 1.0);
    if (t > 0) {
        const QPixmap glow =
            ShadowCache::roundedRect(track.size(), radius, glowRadius,
                                     settingslook::withOpacity(settingslook::switchBlue(), 0.55), devicePixelRatioF());
        const qreal margin = std::ceil(glowRadius);
        painter.setOpacity(t);
        painter.drawPixmap(track.topLeft() - QPointF(margin, margin), glow);
        painter.setOpacity(1);
    }
    const QColor off = settingslook::white(0.12);
    const QColor on = settingslook::switchBlue();
    auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    const QColor fill = QColor::fromRgbF(mix(off.redF(), on.redF()), mix(off.greenF(), on.greenF()),
                                         mix(off.blueF(), on.blueF()), mix(off.alphaF(), on.alphaF()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = trackHeight - 2 * knobInset;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const qreal travel = trackWidth - 2 * knobInset - knob;
    const qreal along = rightToLeft ? 1 - knobPosition() : knobPosition();
    const QRectF knobRect(track.left() + knobInset + travel * along, track.top() + knobInset, knob, knob);
    const QPixmap shadow =
        ShadowCache::roundedRect(knobRect.size(), knob / 2, 2, QColor::fromRgbF(0, 0, 0, 0.3f), devicePixelRatioF());
    painter.drawPixmap(knobRect.topLeft() + QPointF(0, 1) - QPointF(2, 2), shadow);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    settingslook::paintFocusRing(painter, *this, track.adjusted(-3, -3, 3, 3), radius + 3);
}

} // namespace morphlane
