#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morphlane {

/// What one launch of the program asks of the application, read from its arguments: files opened with it, the
/// file manager's "convert" and "shrink" actions, and the windows to open. The same value travels from a second
/// launch to the running instance.
struct LaunchRequest {
    /// "morphlane FILE…": files opened with the application, in order.
    std::vector<std::filesystem::path> openedFiles = {};
    /// "--convert FILE…": present (possibly empty) when the switch was given.
    std::optional<std::vector<std::filesystem::path>> convertFiles = {};
    /// "--shrink FILE…": present (possibly empty) when the switch was given.
    std::optional<std::vector<std::filesystem::path>> shrinkFiles = {};
    bool settings = false; ///< "--settings"
    bool welcome = false;  ///< "--welcome"
    bool window = false;   ///< "--window"
    /// "--trigger": what a tap of the shortcut does, asked for by the desktop's own key binding.
    bool trigger = false;

    /// True when the launch asks for nothing: a second bare launch is a reopen of the running application.
    bool isEmpty() const;

    bool operator==(const LaunchRequest&) const = default;

    /// Reads the arguments that follow the program path. File arguments go to the list of the last "--convert"
    /// or "--shrink" before them (to `openedFiles` before either); relative paths are resolved against `cwd`.
    /// "--settings", "--welcome", "--window" and "--trigger" count anywhere. Other switches are left to their own
    /// readers and ignored here; a "--run" that did not start the tool mode takes the argument after it along.
    static LaunchRequest fromArguments(const std::vector<std::string>& arguments, const std::filesystem::path& cwd);

    /// The arguments that give this request back through `fromArguments` (files first, then "--convert" and
    /// its files, "--shrink" and its files, then the window switches, then "--trigger").
    std::vector<std::string> toArguments() const;
};

} // namespace morphlane
