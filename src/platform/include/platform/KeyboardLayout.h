#pragma once

#include <cstdint>
#include <optional>

namespace morphlane {

/// What the keyboard's layout puts on a physical key. GUI thread only.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    /// The key symbol on the unshifted face (the first level of the layout group in `state`) of the key with the
    /// X11 key code `keycode` (Qt's native scan code); nothing when it cannot be known. Shift with the 3 key gives
    /// the symbol of "3", not of "#".
    virtual std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t keycode, std::uint32_t state) = 0;
};

} // namespace morphlane
