#pragma once

#include "SceneKit.h"
#include "onboarding/OnboardingModel.h"

#include <QPointF>

#include <array>
#include <optional>

class QPainter;

namespace morphlane {

/// The pretend quick panel of the try-it step: a dark disc with the four practice choices around a hub that
/// shows the practice picture. The pointer's direction picks a choice, a click anywhere on the disc starts the
/// pretend conversion; the hub then shows the progress and a check mark. It draws what the model holds and
/// animates the changes it sees from frame to frame; nothing here touches a file. `k` scales every size (the
/// try-it scene passes 0.95). GUI thread only.
class PracticeRing final {
public:
    explicit PracticeRing(OnboardingModel& model);

    /// Ring radius 94k, buttons 58k, hub 78k, disc 264k across.
    static double ringRadius(double k) { return 94 * k; }
    static double buttonDiameter(double k) { return 58 * k; }
    static double hubDiameter(double k) { return 78 * k; }
    static double discDiameter(double k) { return 2 * ringRadius(k) + 76 * k; }
    /// The centre of choice `index` from the ring's centre: 0 at the top, then clockwise.
    static QPointF optionCentre(int index, double k);
    /// The choice the pointer at `fromCentre` (y downwards) points at: each choice owns the quarter of the ring
    /// centred on it. Nothing on the hub (up to and including its edge).
    static std::optional<int> choiceAt(QPointF fromCentre, double k);
    /// Whether `fromCentre` lies on the disc.
    static bool contains(QPointF fromCentre, double k);

    /// The pointer moved to `fromCentre`: picks the choice it points at while the ring is open and the pointer is
    /// on the disc.
    void hover(QPointF fromCentre, double k);
    /// A click at `fromCentre`: on the disc it starts the pretend conversion (the model acts only while the ring
    /// is open). Returns whether the click was on the disc.
    bool click(QPointF fromCentre, double k);

    /// Draws the ring centred on `centre` at time `now` (the scene's clock).
    void paint(QPainter& painter, QPointF centre, double k, double now);

private:
    void follow(double now);

    OnboardingModel& m_model;
    std::array<SceneKit::Tween, 4> m_selected;
    SceneKit::Tween m_working;
    SceneKit::Tween m_done;
    std::optional<OnboardingModel::Practice> m_seenPractice;
    int m_seenChoice = -1;
};

} // namespace morphlane
