#pragma once

#include <functional>

namespace morphlane {

/// Which application is in front, and when that changes. GUI thread only.
class ActiveApplication {
public:
    virtual ~ActiveApplication() = default;

    /// Whether the active window belongs to a known file manager (its desktop window included).
    virtual bool isFileManagerFrontmost() = 0;
    /// Whether this desktop tells which window is in front at all; where it cannot, `isFileManagerFrontmost`
    /// is always false.
    virtual bool knowsFrontmost() const { return true; }
    /// Adds `changed`, called after every change of the active window for the life of the process.
    virtual void addActivationObserver(std::function<void()> changed) = 0;
};

} // namespace morphlane
