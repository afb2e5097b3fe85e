#pragma once

#include "platform/ActiveApplication.h"

#include <string>
#include <utility>
#include <vector>

namespace morphlane::x11 {

class X11Connection;

/// The frontmost application on X11: the window in the root window's `_NET_ACTIVE_WINDOW` (kept by the
/// window manager) and its `WM_CLASS`; changes arrive as property changes of the root window,
/// and both are read when the change arrives, so that a trigger finds them known.
class X11ActiveApplication final : public ActiveApplication {
public:
    explicit X11ActiveApplication(X11Connection& connection);

    bool isFileManagerFrontmost() override;
    void addActivationObserver(std::function<void()> changed) override;

    /// The active window, 0 when there is none (or no window manager keeps the property).
    unsigned long activeWindow();
    /// The WM_CLASS instance and class names of `window`; empty when it has none or is gone.
    std::pair<std::string, std::string> windowClass(unsigned long window);

private:
    X11Connection& m_connection;
    unsigned long m_activeAtom = 0;
    bool m_activeKnown = false;
    unsigned long m_active = 0;
    unsigned long m_classWindow = 0;
    std::pair<std::string, std::string> m_class;
    std::vector<std::function<void()>> m_observers;
};

} // namespace morphlane::x11
