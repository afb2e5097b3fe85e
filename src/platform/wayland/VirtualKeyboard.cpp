#include "wayland/VirtualKeyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace morphlane::wayland {

namespace {

// Linux input event codes (linux/input-event-codes.h); XKB key codes are these plus 8.
constexpr std::uint32_t leftControlCode = 29;
constexpr std::uint32_t cCode = 46;
// The Control modifier's bit in the keymap below (Shift, Lock, Control: the third real modifier).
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
    return "xkb_keymap {\n"
           "xkb_keycodes \"morphlane\" { minimum = 8; maximum = 255; <LCTL> = 37; <AC03> = 54; };\n"
           "xkb_types \"morphlane\" { include \"complete\" };\n"
           "xkb_compatibility \"morphlane\" { include \"complete\" };\n"
           "xkb_symbols \"morphlane\" {\n"
           "    key <LCTL> { [ Control_L ] };\n"
           "    key <AC03> { [ c, C ] };\n"
           "    modifier_map Control { <LCTL> };\n"
           "};\n"
           "};\n";
}

VirtualKeyboard::VirtualKeyboard(WaylandConnection& connection)
    : m_connection(connection)
{
    if (!connection.virtualKeyboardManager() || !connection.seat())
        return;
    const std::string text = keymap();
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

void VirtualKeyboard::sendCopyShortcut()
{
    if (!m_keyboard || !m_connection.isAlive())
        return;
    // Our keyboard's own modifier state is what the focused window sees while we type, whatever keys the
    // user still holds on the real keyboard.
    key(leftControlCode, true);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, controlMask, 0, 0, 0);
    key(cCode, true);
    key(cCode, false);
    key(leftControlCode, false);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    m_connection.flush();
}

} // namespace morphlane::wayland
