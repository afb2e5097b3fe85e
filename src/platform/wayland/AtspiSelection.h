#pragma once

#include "platform/ActiveApplication.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace morphlane::wayland {

/// The file manager's selection and the window in front, read from the accessibility tree (`AtspiTree`) on a
/// worker thread, without sending the file manager anything. The GUI thread waits in a local event loop that
/// leaves user input queued, at most `timeout`.
namespace AtspiSelection {

/// What the tree says.
struct Reading {
    /// The window in front belongs to a known file manager.
    bool fileManagerInFront = false;
    /// Its selected items' full paths; nothing when the tree does not give them (then another way must be used).
    std::optional<std::vector<std::filesystem::path>> paths;
};

/// Reads the window in front and, when it is a file manager's, its selection. Nothing when the accessibility bus
/// cannot be reached, gives no answer within `timeout`, or cannot say which window is in front (a window that did
/// not answer is not taken as one that is not active).
std::optional<Reading> read(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

/// Whether the window in front belongs to a known file manager; nothing when the tree cannot say in `timeout`.
std::optional<bool> fileManagerInFront(std::chrono::milliseconds timeout = std::chrono::milliseconds(2500));

} // namespace AtspiSelection

/// The window in front on GNOME (no compositor protocol tells it): AT-SPI's active frame. Activation changes
/// are not announced (observers are kept but never called). GUI thread only.
class AtspiActiveWindow final : public ActiveApplication {
public:
    bool isFileManagerFrontmost() override;
    void addActivationObserver(std::function<void()>) override {}
};

} // namespace morphlane::wayland
