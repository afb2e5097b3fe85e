#pragma once

#include "Motion.h"
#include "quick/QuickChoice.h"

#include <QWidget>

namespace morphlane {

/// One round button of the ring: the choice's label on a faint disc, or, while highlighted (selected or
/// converting), on the choice's colour with a glow; a spinner while its run converts. The ring places it and
/// gives it the ring's own scale and opacity; the button animates its selection itself. Ignores the mouse:
/// the ring aims and clicks. GUI thread.
class RadialButton final : public QWidget {
    Q_OBJECT

public:
    /// Side of the round face.
    static constexpr double diameter = 56;

    RadialButton(const QuickChoice& choice, QWidget* parent);

    const QuickChoice& choice() const { return m_choice; }
    void setChoice(const QuickChoice& choice);
    bool isSelected() const { return m_selected; }
    /// Selected: face in the choice's colour, glow, scaled by 1.14; the change springs.
    void setSelected(bool selected);
    bool isConverting() const { return m_converting; }
    /// Converting: face in the choice's colour, glow and a spinner instead of the label.
    void setConverting(bool converting);

    /// Puts the button's centre at `center` (parent coordinates), scaled by `scale` and drawn at `opacity`.
    void place(QPointF center, double scale, double opacity);
    QPointF center() const { return m_center; }
    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }

    /// Ends every running animation at once.
    void finishAnimations();
    /// Whether the button still moves by itself (selection spring, spinner).
    bool isAnimating() const { return m_ticker.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool frame(double seconds);
    void paintLabel(QPainter& painter) const;
    void paintSpinner(QPainter& painter) const;

    QuickChoice m_choice;
    bool m_selected = false;
    bool m_converting = false;
    QPointF m_center;
    double m_scale = 1;
    double m_opacity = 1;
    /// 0 = plain, 1 = selected: drives the selection scale.
    AnimatedValue m_selection;
    double m_spinnerTurn = 0;
    FrameTicker m_ticker;
};

} // namespace morphlane
