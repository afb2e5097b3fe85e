#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace morphlane {

/// The settings window's switch: a 38 × 22 capsule, the switch blue with a blue glow when on, white at 12 % when
/// off, with a white knob (17 across, a small dark shadow) at the trailing end when on and the leading end when
/// off. A click anywhere on the capsule, Space or Return flips it; the knob then slides to its new end while the
/// colours change (about 0.3 s, a little overshoot). The widget keeps room around the capsule for the glow.
/// Screen readers see a checkable button with the row's name. GUI thread only.
class GlowSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit GlowSwitch(QWidget* parent = nullptr);

    static constexpr qreal trackWidth = 38;
    static constexpr qreal trackHeight = 22;
    static constexpr qreal knobInset = 2.5;
    static constexpr qreal glowRadius = 8;

    /// The capsule in widget coordinates (the hit area).
    QRectF trackRect() const;
    /// How far the knob has travelled: 0 at the leading end, 1 at the trailing end.
    qreal knobPosition() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool on);

    QVariantAnimation* m_slide;
};

} // namespace morphlane
