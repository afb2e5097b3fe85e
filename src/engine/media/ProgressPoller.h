#pragma once

#include "engine/Progress.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace morphlane {

/// Reports a long operation's own progress from a thread of its own: `report(read())` at once, then again after
/// every `interval`, until `stop()`; the first report is made even when `stop()` comes before it. Once `stop()`
/// has returned (or the poller is destroyed) `report` is never called again. An empty `report` starts no thread.
class ProgressPoller final {
public:
    ProgressPoller(std::chrono::milliseconds interval, std::function<double()> read, Progress report);
    ~ProgressPoller();
    ProgressPoller(const ProgressPoller&) = delete;
    ProgressPoller& operator=(const ProgressPoller&) = delete;

    /// Ends the polling and waits for a report under way. Idempotent; call it from the owning thread.
    void stop();

private:
    void loop();

    const std::chrono::milliseconds m_interval;
    const std::function<double()> m_read;
    const Progress m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace morphlane
