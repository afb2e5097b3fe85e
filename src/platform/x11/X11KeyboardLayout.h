#pragma once

#include "platform/KeyboardLayout.h"

namespace morphlane::x11 {

class X11Connection;

/// The key symbols of the server's keyboard map through XKB (`XkbKeycodeToKeysym`).
class X11KeyboardLayout final : public KeyboardLayout {
public:
    explicit X11KeyboardLayout(X11Connection& connection);

    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t keycode, std::uint32_t state) override;

private:
    X11Connection& m_connection;
};

} // namespace morphlane::x11
