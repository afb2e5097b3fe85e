#pragma once

#include <functional>

namespace morphlane {

/// Tells when a mouse button goes down anywhere on the screen, without taking the click from the window it
/// is aimed at. GUI thread only.
class PointerPresses {
public:
    virtual ~PointerPresses() = default;

    /// Calls `pressed` at every press of the left, middle or right button until `stop()`; replaces an earlier
    /// watcher. False when the desktop does not tell (the watcher is then not kept).
    virtual bool watch(std::function<void()> pressed) = 0;
    /// Stops watching; safe when not watching.
    virtual void stop() = 0;
};

} // namespace morphlane
