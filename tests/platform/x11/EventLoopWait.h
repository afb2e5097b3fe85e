#pragma once

#include <functional>

namespace morphlane::test {

/// Processes events until `condition` holds or `timeoutMs` passed; gives the condition's last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
/// Processes events for `ms` milliseconds (to show that something does not happen).
void settle(int ms);

} // namespace morphlane::test
