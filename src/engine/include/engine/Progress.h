#pragma once

#include <functional>

namespace morphlane {

/// Progress of a long operation, a fraction from 0 to 1. May be called on any thread.
using Progress = std::function<void(double)>;

} // namespace morphlane
