#pragma once

#include "PracticeRing.h"
#include "SceneKit.h"
#include "SceneWidget.h"
#include "app/Shortcut.h"
#include "onboarding/OnboardingModel.h"

#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace morphlane {

/// The try-it step: the user's own shortcut as large keycaps that light up while held; pressing it (or tapping a
/// keycap) opens the practice ring, a choice runs a one-second pretend conversion, then the scene bursts into
/// sparks and shows the untouched source next to the pretend result. Nothing is read or written. The shortcut is
/// the stored one, read at every frame.
class KeysScene final : public SceneWidget {
public:
    explicit KeysScene(OnboardingModel& model, QWidget* parent = nullptr);

    /// The line under the headline for a practice state and shortcut.
    static QString caption(OnboardingModel::Practice practice, const Shortcut& shortcut);
    /// The headline for a practice state.
    static QString headline(OnboardingModel::Practice practice);
    /// The name of the pretend result for a ring choice: "Sunset (smaller).heic" for Shrink, else "Sunset." and the
    /// choice's extension.
    static QString outputName(int choice);

    /// Spark `i` (0 … 25) at burst b (0 gathered … 1 flown out): offset from the sparks' centre and opacity.
    struct Spark {
        QPointF offset;
        double diameter = 0;
        double opacity = 0;
    };
    static Spark spark(int i, double burst);

    /// How far keycap `i` has popped up at time t (0 … about 1.1, settling at 1).
    static double keycapPop(int i, double t);

    /// The keycaps' frames at time t as offsets from the scene's centre, before their bob and flip (taps land
    /// there).
    std::vector<QRectF> keycapFrames(double t) const;

    /// Whether the result row is shown at scene time t (0.9 s after the practice was seen to finish).
    bool showsOutput(double t) const;

protected:
    void paintScene(QPainter& painter, double t) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow(double now);
    void paintHeading(QPainter& painter, QPointF centre, double t);
    void paintKeycaps(QPainter& painter, QPointF centre, double t);
    void paintResult(QPainter& painter, QPointF centre, double t);
    void paintSparks(QPainter& painter, QPointF centre, double t);

    QPointer<OnboardingModel> m_model;
    PracticeRing m_ring;
    std::optional<OnboardingModel::Practice> m_seen;
    OnboardingModel::Practice m_previous = OnboardingModel::Practice::waiting;
    SceneKit::Tween m_headline; // 0 → 1 as a new headline replaces the previous one
    SceneKit::Tween m_rowAway;  // 0 keys in place, 1 sunk and faded
    SceneKit::Tween m_ringShown;
    SceneKit::Tween m_outputShown;
    SceneKit::Tween m_burst;
    std::optional<double> m_doneAt;
    std::vector<SceneKit::Tween> m_press;
    QSet<QString> m_seenHeld;
};

} // namespace morphlane
