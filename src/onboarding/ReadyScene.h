#pragma once

#include "SceneKit.h"
#include "SceneWidget.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

namespace morphlane {

class OnboardingModel;

/// The finale: confetti bursts around the spinning application mark, "You're ready." rises, the shortcut is
/// shown once more, and the "Open at login" switch holds the model's login-item choice. "Hero" plays each time
/// the scene comes on screen.
class ReadyScene final : public SceneWidget {
public:
    explicit ReadyScene(OnboardingModel& model, QWidget* parent = nullptr);

    /// Confetti piece `i` (0 … 35) at time t.
    struct Piece {
        QPointF offset; // from the scene's centre
        QSizeF size;
        double rotation = 0; // degrees
        double opacity = 0;
    };
    static Piece confetti(int i, double t);
    /// The mark's dot spread at time t: 1.3 at the start, 1 from 0.71 s.
    static double markSpread(double t);

    /// The switch's area (label and switch), from the scene's centre.
    QRectF switchArea() const;

protected:
    void paintScene(QPainter& painter, double t) override;
    void appeared() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    void paintShortcutRow(QPainter& painter, QPointF centre, double t);
    void paintSwitch(QPainter& painter, const QRectF& area, double t);

    QPointer<OnboardingModel> m_model;
    SceneKit::Tween m_switch;
    bool m_seen = false;
};

} // namespace morphlane
