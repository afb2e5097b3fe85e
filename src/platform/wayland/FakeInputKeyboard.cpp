#include "wayland/FakeInputKeyboard.h"

#include "fake-input-client-protocol.h"
#include "wayland/WaylandConnection.h"

#include <linux/input-event-codes.h>

namespace morphlane::wayland {

namespace {
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;
} // namespace

FakeInputKeyboard::FakeInputKeyboard(WaylandConnection& connection)
    : m_connection(connection)
    , m_input(connection.fakeInput())
{
    if (!m_input)
        return;
    // KWin 5.27 grants every authentication; the reason is what a desktop that asks would show.
    org_kde_kwin_fake_input_authenticate(m_input, "Morphlane", "Copy the files selected in the file manager");
    m_connection.flush();
}

FakeInputKeyboard::~FakeInputKeyboard() = default;

bool FakeInputKeyboard::isValid() const
{
    return m_input && m_connection.isAlive();
}

void FakeInputKeyboard::sendControlShortcut(std::uint32_t evdevKey)
{
    if (!isValid())
        return;
    // KWin keeps one modifier state for all its keyboards, and its global shortcuts run on the press: the user
    // still holds the trigger's modifiers now, which would turn Ctrl+C into Ctrl+Alt+C. Letting them go here
    // clears them from that state (the user's own release later changes nothing).
    for (std::uint32_t modifier :
         {KEY_LEFTALT, KEY_RIGHTALT, KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_RIGHTCTRL})
        org_kde_kwin_fake_input_keyboard_key(m_input, modifier, released);
    org_kde_kwin_fake_input_keyboard_key(m_input, KEY_LEFTCTRL, pressed);
    org_kde_kwin_fake_input_keyboard_key(m_input, evdevKey, pressed);
    org_kde_kwin_fake_input_keyboard_key(m_input, evdevKey, released);
    org_kde_kwin_fake_input_keyboard_key(m_input, KEY_LEFTCTRL, released);
    m_connection.flush();
}

} // namespace morphlane::wayland
