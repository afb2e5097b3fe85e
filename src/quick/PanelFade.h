#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

namespace morphlane {

/// The quick panel's fade in and out: the window's opacity runs in a straight line from where it stands to the
/// target over one duration, placed by the clock (a late step lands where the line stands at that moment, as
/// the first frame does). GUI thread.
class PanelFade final : public QObject {
public:
    /// Steps while the window is drawn.
    static constexpr std::chrono::milliseconds stepTime{16};
    /// Steps right after the window's first frame, until it is `quickStepsUntil` opaque: the first frame is
    /// sent a few milliseconds into the fade, at a few hundredths, which hardly shows over a background of
    /// the panel's own colours, and the next steps then follow within milliseconds, not a whole step later.
    static constexpr std::chrono::milliseconds quickStepTime{4};
    static constexpr double quickStepsUntil = 0.25;
    /// A fade in runs as if it had begun this much earlier. A display refreshing 60 times a second shows a fade's
    /// first frame on its next refresh, between 0 and 16.7 ms into it: half of that is how far in it shows on
    /// average, where the frame sent a few milliseconds after the window maps would stand at about 0.02 and hardly
    /// show. The line keeps its slope and ends 8 ms sooner.
    static constexpr std::chrono::milliseconds fadeInLead{8};

    PanelFade(QWidget* window, std::chrono::milliseconds duration, QObject* parent = nullptr);

    /// The opacity on a line from `from` to `to` over `duration`, `elapsed` after it began.
    static double at(double from, double to, std::chrono::milliseconds duration, std::chrono::nanoseconds elapsed);

    /// Sets off from the window's opacity now towards `target`.
    void start(double target);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    double target() const { return m_to; }
    /// The window's first frame is on its way to the screen: while fading in, its opacity is set to where the
    /// line stands now, and the quick steps begin.
    void frameShown();
    /// Runs when a fade reaches its target.
    void setFinishedAction(std::function<void()> action) { m_finished = std::move(action); }

private:
    void step();

    QWidget* m_window;
    std::chrono::milliseconds m_duration;
    double m_from = 0;
    double m_to = 0;
    std::chrono::milliseconds m_lead{0};
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::function<void()> m_finished;
};

} // namespace morphlane
