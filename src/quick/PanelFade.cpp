#include "PanelFade.h"

#include <QWidget>

#include <algorithm>

namespace morphlane {

PanelFade::PanelFade(QWidget* window, std::chrono::milliseconds duration, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_duration(duration)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PanelFade::step);
}

double PanelFade::at(double from, double to, std::chrono::milliseconds duration, std::chrono::nanoseconds elapsed)
{
    if (duration.count() <= 0)
        return to;
    const double done = std::clamp(std::chrono::duration<double>(elapsed) / duration, 0.0, 1.0);
    return from + (to - from) * done;
}

void PanelFade::start(double target)
{
    m_from = m_window->windowOpacity();
    m_to = target;
    m_lead = target > m_from ? fadeInLead : std::chrono::milliseconds(0);
    m_clock.start();
    m_timer.start(stepTime);
}

void PanelFade::stop()
{
    m_timer.stop();
}

void PanelFade::frameShown()
{
    if (!isRunning() || m_to != 1.0)
        return;
    step();
    if (isRunning() && m_window->windowOpacity() < quickStepsUntil)
        m_timer.start(quickStepTime);
}

void PanelFade::step()
{
    const double opacity = at(m_from, m_to, m_duration, std::chrono::nanoseconds(m_clock.nsecsElapsed()) + m_lead);
    m_window->setWindowOpacity(opacity);
    if (opacity == m_to) {
        m_timer.stop();
        if (m_finished)
            m_finished();
        return;
    }
    if (m_timer.interval() != stepTime.count() && opacity >= quickStepsUntil)
        m_timer.start(stepTime);
}

} // namespace morphlane
