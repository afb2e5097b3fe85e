#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace morphlane {

/// How a value travels to a new target: a damped spring (response in seconds, damping fraction), an ease-out
/// curve or a straight line over a duration; each may wait a delay first.
struct Motion {
    enum class Curve { spring, easeOut, linear };
    Curve curve = Curve::spring;
    /// Spring: the period of the undamped oscillation; curves: the duration. Seconds.
    double duration = 0.3;
    /// Spring only: 1 = critically damped, below 1 it overshoots.
    double damping = 1;
    /// Seconds before the value starts to move.
    double delay = 0;

    static Motion spring(double response, double dampingFraction, double delay = 0)
    {
        return {Curve::spring, response, dampingFraction, delay};
    }
    static Motion easeOut(double duration, double delay = 0) { return {Curve::easeOut, duration, 1, delay}; }
    static Motion linear(double duration) { return {Curve::linear, duration, 1, 0}; }
};

/// One animated number. `animateTo` keeps the current value and speed and sets off towards the new target;
/// `advance` moves it by one frame. Pure: time comes from the caller.
class AnimatedValue final {
public:
    explicit AnimatedValue(double value = 0)
        : m_value(value)
        , m_from(value)
        , m_target(value)
    {
    }

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const { return m_moving; }

    /// Sets off towards `target` with `motion`. A target equal to the current one changes nothing.
    void animateTo(double target, const Motion& motion);
    /// Jumps to `value` and stops.
    void setValue(double value);
    /// Adds speed (units per second) and lets the spring bring the value back: a bounce.
    void kick(double velocity, const Motion& spring);
    /// Moves the value by `seconds`; answers whether it still moves afterwards.
    bool advance(double seconds);
    /// Jumps to the target and stops.
    void finish() { setValue(m_target); }

private:
    double m_value;
    double m_velocity = 0;
    double m_from;
    double m_target;
    Motion m_motion;
    double m_elapsed = 0;
    bool m_moving = false;
};

/// Calls `frame` with the seconds since the last frame about sixty times a second, from `start()` until
/// `frame` answers false (nothing moves any more). GUI thread.
class FrameTicker final : public QObject {
    Q_OBJECT

public:
    explicit FrameTicker(std::function<bool(double seconds)> frame, QObject* parent = nullptr);

    /// Starts ticking unless it already does.
    void start();
    bool isActive() const { return m_timer.isActive(); }

private:
    void tick();

    std::function<bool(double)> m_frame;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace morphlane
