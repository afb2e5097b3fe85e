#include "media/ProgressPoller.h"

namespace morphlane {

ProgressPoller::ProgressPoller(std::chrono::milliseconds interval, std::function<double()> read, Progress report)
    : m_interval(interval)
    , m_read(std::move(read))
    , m_report(std::move(report))
{
    if (m_report)
        m_thread = std::thread([this] { loop(); });
}

ProgressPoller::~ProgressPoller()
{
    stop();
}

void ProgressPoller::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ProgressPoller::loop()
{
    // The first report comes at once, even when the work is over before this thread got to run.
    for (;;) {
        m_report(m_read());
        std::unique_lock lock(m_mutex);
        // A stop wakes the wait at once; a spurious wake-up just waits again.
        if (m_wake.wait_for(lock, m_interval, [this] { return m_stopped; }))
            return;
    }
}

} // namespace morphlane
