#pragma once

#include <cstdint>

namespace morphlane::wayland {

/// A keyboard of ours that the compositor treats as typed by the user: the copy shortcut reaches the window that
/// has the keyboard focus. GUI thread only.
class ShortcutKeyboard {
public:
    virtual ~ShortcutKeyboard() = default;

    /// Whether the compositor gave us the keyboard.
    virtual bool isValid() const = 0;
    /// Presses and releases Ctrl with the key of Linux input code `evdevKey` (KEY_C for Ctrl+C); the requests
    /// are sent at once.
    virtual void sendControlShortcut(std::uint32_t evdevKey) = 0;
    /// Presses and releases Ctrl+C.
    void sendCopyShortcut();
};

} // namespace morphlane::wayland
