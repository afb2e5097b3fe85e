#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace morphlane {

/// The windows the application shell opens, as plain handlers: each window's controller installs its own when
/// it exists. A handler left empty does nothing (the request is logged at debug level). Main thread.
struct AppRoutes {
    using Files = std::vector<std::filesystem::path>;

    /// Starts the quick panel with its shortcut trigger (and onboarding while it is incomplete).
    std::function<void()> startQuickPanel;
    /// Opens the quick panel on these files (folders unexpanded, in order, possibly none).
    std::function<void(const Files&)> showFiles;
    /// Starts shrinking these files in the quick panel.
    std::function<void(const Files&)> shrinkFiles;
    /// The application was launched again while running: the quick panel's ready message when it is hidden.
    std::function<void()> reopen;
    /// The desktop's own key binding asked for the shortcut's action ("morphlane --trigger").
    std::function<void()> trigger;
    std::function<void()> openSettings;
    std::function<void()> openWelcome;
    std::function<void()> openDropWindow;
};

} // namespace morphlane
