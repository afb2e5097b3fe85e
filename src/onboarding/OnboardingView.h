#pragma once

#include "onboarding/OnboardingModel.h"

#include "SceneKit.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QPushButton;
class QTimer;

namespace morphlane {

class CinemaBackdrop;
class OnboardingFooter;
class OnboardingSceneLayer;

/// The guide window's content, 720 × 520: the backdrop, the scene of the current step and the footer with the
/// step dots, "Back" and the primary button. It owns navigation: the primary action advances (or finishes on the
/// finale) and lets at most one action through in 0.4 s, so one key press that both presses the button and asks
/// the model to advance moves one step; "Back" goes back without that limit. A step change zooms the old scene
/// out and the new one in, the way depending on the direction. While the window is visible one timer moves every
/// layer on at the display's rate, and each repaints the part of the window it changed; hidden, nothing runs.
/// GUI thread only.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// Primary actions closer together than this are one.
    static constexpr std::chrono::milliseconds advanceDebounce{400};

    /// A view over `model` (which must outlive it); `finish` ends the guide. `now` is the clock of the debounce
    /// (the steady clock when empty).
    OnboardingView(OnboardingModel& model, std::function<void()> finish, Clock now = {}, QWidget* parent = nullptr);
    ~OnboardingView() override;

    /// The primary button's title for a state of the guide.
    static QString primaryTitle(OnboardingModel::Step step, OnboardingModel::Practice practice, bool permissionsReady);

    QAbstractButton* primaryButton() const;
    QAbstractButton* backButton() const;
    /// The scene shown for the current step (the incoming one during a transition).
    QWidget* scene() const;
    /// Whether a step change is still zooming, and which way it goes.
    bool isTransitioning() const;
    bool forward() const { return m_forward; }
    /// The primary button's opacity now (0 on hello until the model's `helloReady`, fading in over 0.5 s).
    double primaryOpacity() const;
    /// Whether the frame timer runs.
    bool isAnimating() const;
    /// Ends every running animation at once (for pictures).
    void settle();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void primaryAction();
    void showStep(OnboardingModel::Step step);
    void updateFooter();
    void frame();
    double seconds() const;

    QPointer<OnboardingModel> m_model;
    std::function<void()> m_finish;
    Clock m_now;
    bool m_forward = true;
    OnboardingModel::Step m_shownStep = OnboardingModel::Step::hello;
    std::optional<std::chrono::steady_clock::time_point> m_lastAdvance;
    QElapsedTimer m_clock;
    CinemaBackdrop* m_backdrop = nullptr;
    OnboardingSceneLayer* m_scenes = nullptr;
    OnboardingFooter* m_footer = nullptr;
    QTimer* m_frameTimer = nullptr;
};

} // namespace morphlane
