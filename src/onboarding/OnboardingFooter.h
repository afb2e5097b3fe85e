#pragma once

#include "SceneKit.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

class QGraphicsOpacityEffect;
class QPushButton;

namespace morphlane {

/// A borderless text button: the label alone, white at 45 %.
class PlainTextButton final : public QAbstractButton {
public:
    explicit PlainTextButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The guide's footer row: the step dots on the left, then "Back" and the primary button on the right. The wide
/// dot slides to a new step on a spring (response 0.35 s, critically damped); the primary button fades in and out
/// over 0.5 s. Times are seconds on the view's clock. GUI thread only.
class OnboardingFooter final : public QWidget {
public:
    explicit OnboardingFooter(QWidget* parent = nullptr);

    QPushButton* primary() const { return m_primary; }
    PlainTextButton* back() const { return m_back; }

    /// Marks `step` (0 to 4) as current; with `animated` the dots move from where they are.
    void setStep(int step, bool animated, double now);
    void setPrimaryTitle(const QString& title);
    /// Shows or hides "Back" (the primary button keeps its place).
    void setBackVisible(bool visible);
    /// Fades the primary button in or out; it keeps its place, and takes no click while fully transparent.
    void setPrimaryShown(bool shown, bool animated, double now);
    double primaryOpacity() const { return m_primaryOpacity; }
    /// Moves the dots and the fade on to `now`; answers whether anything still moves.
    bool tick(double now);
    /// Ends every movement at once.
    void settle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QPushButton* m_primary;
    PlainTextButton* m_back;
    QGraphicsOpacityEffect* m_primaryEffect;
    std::array<SceneKit::Tween, 5> m_dots;
    SceneKit::Tween m_fade{1};
    double m_now = 0;
    double m_primaryOpacity = 1;
    bool m_wasMoving = true;
};

} // namespace morphlane
