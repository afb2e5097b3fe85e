#pragma once

#include "wayland/ShortcutKeyboard.h"

#include <cstdint>
#include <string>

struct zwp_virtual_keyboard_v1;

namespace morphlane::wayland {

class WaylandConnection;

/// A keyboard of our own on the compositor's seat (`zwp_virtual_keyboard_v1`, wlroots), with a keymap of our
/// own (the US layout, compiled with xkbcommon): the copy shortcut reaches the window that has the keyboard
/// focus as if typed. Made once and kept, so the seat does not gain and lose a keyboard at every use. GUI thread only.
class VirtualKeyboard final : public ShortcutKeyboard {
public:
    /// The keymap (XKB text) handed to the compositor: the US layout; empty when xkbcommon cannot compile it.
    static std::string keymap();

    /// A keyboard on `connection`'s seat; `isValid()` is false when the compositor offers none.
    explicit VirtualKeyboard(WaylandConnection& connection);
    ~VirtualKeyboard() override;
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    bool isValid() const override { return m_keyboard != nullptr; }
    void sendControlShortcut(std::uint32_t evdevKey) override;

private:
    void key(std::uint32_t evdevCode, bool down);

    WaylandConnection& m_connection;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
};

} // namespace morphlane::wayland
