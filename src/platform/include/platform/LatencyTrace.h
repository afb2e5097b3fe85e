#pragma once

namespace morphlane::LatencyTrace {

/// Notes `what` with the monotonic time in milliseconds (the clock of std::chrono::steady_clock) as one line
/// appended to the file named by MORPHLANE_LATENCY_TRACE; nothing when the variable is unset. For measuring
/// where the time between a trigger and the panel on the screen goes; any thread.
void mark(const char* what);

/// Whether marks are written.
bool enabled();

} // namespace morphlane::LatencyTrace
