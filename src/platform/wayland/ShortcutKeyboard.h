#pragma once

#include <cstdint>
#include <functional>

namespace morphlane::wayland {

/// A keyboard of ours that the compositor treats as typed by the user: the copy shortcut reaches the window that
/// has the keyboard focus. GUI thread only.
class ShortcutKeyboard {
public:
    virtual ~ShortcutKeyboard() = default;

    /// Whether the compositor gave us the keyboard, or may give it when asked (`requestAccess`).
    virtual bool isValid() const = 0;
    /// Makes sure the keyboard may type now, asking the user where the desktop does so first; `answer` gets the
    /// outcome on the GUI thread, at once or as late as the user answers. By default: `isValid()` at once.
    virtual void requestAccess(std::function<void(bool granted)> answer) { answer(isValid()); }
    /// Whether `requestAccess` asks the user (the desktop's dialog) rather than the compositor alone.
    virtual bool asksUser() const { return false; }
    /// Presses and releases Ctrl with the key of Linux input code `evdevKey` (KEY_C for Ctrl+C); the requests
    /// are sent at once.
    virtual void sendControlShortcut(std::uint32_t evdevKey) = 0;
    /// Presses and releases Ctrl+C.
    void sendCopyShortcut();
};

} // namespace morphlane::wayland
