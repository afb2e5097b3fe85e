#include "x11/X11KeyboardLayout.h"

#include "x11/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace morphlane::x11 {

X11KeyboardLayout::X11KeyboardLayout(X11Connection& connection)
    : m_connection(connection)
{
}

std::optional<std::uint32_t> X11KeyboardLayout::unshiftedKeysym(std::uint32_t keycode, std::uint32_t state)
{
    if (keycode < 8 || keycode > 255)
        return std::nullopt;
    // The layout group travels in bits 13 and 14 of a key event's state.
    const unsigned group = (state >> 13) & 3;
    const KeySym keysym = XkbKeycodeToKeysym(m_connection.display(), static_cast<KeyCode>(keycode), group, 0);
    if (keysym == NoSymbol)
        return std::nullopt;
    return static_cast<std::uint32_t>(keysym);
}

} // namespace morphlane::x11
