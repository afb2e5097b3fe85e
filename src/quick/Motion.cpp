#include "Motion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morphlane {
namespace {

// A spring is at rest once it is this close to its target and this slow.
constexpr double restDistance = 1e-4;
constexpr double restSpeed = 1e-3;
// Springs are integrated in steps no longer than this, whatever the frame rate.
constexpr double springStep = 1.0 / 480;

// The standard ease-out curve: cubic Bézier (0, 0), (0.58, 1), (1, 1).
double easeOut(double t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(t);
}

} // namespace

void AnimatedValue::animateTo(double target, const Motion& motion)
{
    if (target == m_target && (m_moving || m_value == target))
        return;
    m_target = target;
    m_from = m_value;
    m_motion = motion;
    m_elapsed = 0;
    if (motion.curve != Motion::Curve::spring)
        m_velocity = 0;
    m_moving = true;
}

void AnimatedValue::setValue(double value)
{
    m_value = m_from = m_target = value;
    m_velocity = 0;
    m_moving = false;
}

void AnimatedValue::kick(double velocity, const Motion& spring)
{
    m_from = m_value;
    m_motion = spring;
    m_motion.delay = 0;
    m_elapsed = 0;
    m_velocity += velocity;
    m_moving = true;
}

bool AnimatedValue::advance(double seconds)
{
    if (!m_moving)
        return false;
    double left = seconds;
    if (m_elapsed < m_motion.delay) {
        const double waited = std::min(left, m_motion.delay - m_elapsed);
        m_elapsed += waited;
        left -= waited;
    }
    if (left <= 0)
        return true;

    if (m_motion.curve == Motion::Curve::spring) {
        // Unit mass: stiffness (2π / response)², damping 4π ζ / response.
        const double omega = 2 * std::numbers::pi / std::max(m_motion.duration, 1e-3);
        const double stiffness = omega * omega;
        const double friction = 2 * m_motion.damping * omega;
        while (left > 0) {
            const double dt = std::min(left, springStep);
            const double force = -stiffness * (m_value - m_target) - friction * m_velocity;
            m_velocity += force * dt;
            m_value += m_velocity * dt;
            left -= dt;
        }
        m_elapsed += seconds;
        if (std::abs(m_value - m_target) < restDistance && std::abs(m_velocity) < restSpeed)
            setValue(m_target);
        return m_moving;
    }

    m_elapsed += left;
    const double t = std::clamp((m_elapsed - m_motion.delay) / std::max(m_motion.duration, 1e-6), 0.0, 1.0);
    const double eased = m_motion.curve == Motion::Curve::easeOut ? easeOut(t) : t;
    m_value = m_from + (m_target - m_from) * eased;
    if (t >= 1)
        setValue(m_target);
    return m_moving;
}

FrameTicker::FrameTicker(std::function<bool(double)> frame, QObject* parent)
    : QObject(parent)
    , m_frame(std::move(frame))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &FrameTicker::tick);
}

void FrameTicker::start()
{
    if (m_timer.isActive())
        return;
    m_clock.start();
    m_timer.start();
}

void FrameTicker::tick()
{
    // A stalled event loop must not make springs jump: one frame never counts more than 1/20 s.
    const double seconds = std::min(m_clock.restart() / 1000.0, 0.05);
    if (!m_frame(seconds))
        m_timer.stop();
}

} // namespace morphlane
