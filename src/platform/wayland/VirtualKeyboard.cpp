#include "wayland/VirtualKeyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

namespace morphlane::wayland {

namespace {

// Linux input event codes (linux/input-event-codes.h); XKB key codes are these plus 8.
constexpr std::uint32_t leftControlCode = KEY_LEFTCTRL;
// The Control modifier's bit: XKB's real modifiers come first, Shift, Lock, Control.
constexpr std::uint32_t controlMask = 1u << 2;
// wl_keyboard's keymap format and key states.
constexpr std::uint32_t xkbV1Format = 1;
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;

/// A sealed memory file holding `text` and its terminating NUL, as the keymap request wants it; -1 on failure.
int sealedFile(const std::string& text)
{
    const int fd = memfd_create("morphlane-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const std::size_t size = text.size() + 1;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, text.c_str() + written, size - written);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(n);
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

} // namespace

std::string VirtualKeyboard::keymap()
{
    // A whole US keymap, compiled here: toolkits that match shortcuts against the keymap's keys (GTK) ignore a
    // Ctrl+C from a keymap that holds only the keys pressed.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    std::string text;
    if (keymap) {
        if (char* compiled = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
            text = compiled;
            std::free(compiled);
        }
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return text;
}

VirtualKeyboard::VirtualKeyboard(WaylandConnection& connection)
    : m_connection(connection)
{
    if (!connection.virtualKeyboardManager() || !connection.seat())
        return;
    const std::string text = keymap();
    if (text.empty())
        return;
    const int fd = sealedFile(text);
    if (fd < 0)
        return;
    m_keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection.virtualKeyboardManager(), connection.seat());
    zwp_virtual_keyboard_v1_keymap(m_keyboard, xkbV1Format, fd, static_cast<std::uint32_t>(text.size() + 1));
    ::close(fd);
    // A compositor that refuses us ends the connection: that shows here.
    if (!m_connection.roundtrip())
        m_keyboard = nullptr;
}

VirtualKeyboard::~VirtualKeyboard()
{
    if (m_keyboard && m_connection.isAlive()) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_connection.flush();
    }
}

void VirtualKeyboard::key(std::uint32_t evdevCode, bool down)
{
    zwp_virtual_keyboard_v1_key(m_keyboard, WaylandConnection::timestamp(), evdevCode, down ? pressed : released);
}

void ShortcutKeyboard::sendCopyShortcut()
{
    sendControlShortcut(KEY_C);
}

void VirtualKeyboard::sendControlShortcut(std::uint32_t evdevKey)
{
    if (!m_keyboard || !m_connection.isAlive())
        return;
    // Our keyboard's own modifier state is what the focused window sees while we type, whatever keys the
    // user still holds on the real keyboard.
    key(leftControlCode, true);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, controlMask, 0, 0, 0);
    key(evdevKey, true);
    key(evdevKey, false);
    key(leftControlCode, false);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    m_connection.flush();
}

} // namespace morphlane::wayland
