#pragma once

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <vector>

class QTimer;
class QVariantAnimation;

namespace morphlane {

/// The shortcut card's keycap area, 70 high: a centred row of keycaps (spacing 10) and, when asked, the pulsing
/// "Press your keys…" over it. Keycaps are matched by position: a changed key at a position changes that cap in
/// place; a cap that comes or goes grows from or shrinks to half its size while it fades, on a damped spring.
/// The pulse (opacity 0.45 ↔ 1, 0.8 s each way, easing in and out) runs only while the text shows. GUI thread only.
class KeycapRow final : public QWidget {
public:
    /// A damped spring: response (seconds) and damping fraction.
    struct Spring {
        double response = 0.3;
        double damping = 0.75;
    };

    explicit KeycapRow(QWidget* parent = nullptr);

    /// Shows `keys`, glowing or not, moving to them with `spring`.
    void setKeys(const QStringList& keys, bool glow, Spring spring);
    /// Shows or hides the pulsing prompt.
    void setPromptShown(bool shown);

    /// The keys shown once every cap has settled.
    QStringList keys() const;
    bool glow() const { return m_glow; }
    bool promptShown() const { return m_promptShown; }
    /// Whether a cap or the prompt is still moving.
    bool isAnimating() const;
    /// The height the caps are drawn at: `capSize`, or smaller when the row would be wider than the widget.
    qreal shownCapSize() const;
    /// The settled caps' frames, in widget coordinates.
    std::vector<QRectF> capRects() const;
    /// Jumps every cap to its end state.
    void finishAnimations();

    static constexpr qreal capSize = 58;
    static constexpr qreal spacing = 10;
    static constexpr qreal areaHeight = 70;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Cap {
        QString key;
        bool leaving = false;
        double presence = 0;
        double velocity = 0;
    };
    bool step();

    std::vector<Cap> m_caps;
    bool m_glow = false;
    bool m_promptShown = false;
    Spring m_spring;
    QTimer* m_frames;
    QVariantAnimation* m_pulse;
};

} // namespace morphlane
