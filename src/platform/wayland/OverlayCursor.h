#pragma once

#include <cstdint>

struct wl_cursor_theme;
struct wl_pointer;
struct wl_surface;

namespace morphlane::wayland {

class WaylandConnection;

/// The standard arrow for the pointer over a surface of our own: the user's cursor theme and size
/// (`XCURSOR_THEME`, `XCURSOR_SIZE`, 24 when unset), drawn at the scale of the outputs the surface stands on.
class OverlayCursor final {
public:
    explicit OverlayCursor(WaylandConnection& connection);
    ~OverlayCursor();
    OverlayCursor(const OverlayCursor&) = delete;
    OverlayCursor& operator=(const OverlayCursor&) = delete;

    /// Shows the arrow for `pointer`, which entered our surface with `serial`, at `scale` device pixels per
    /// logical pixel.
    void show(wl_pointer* pointer, std::uint32_t serial, int scale);

    /// The cursor size in logical pixels for the value of `XCURSOR_SIZE` (null when unset).
    static int sizeFrom(const char* value);

private:
    WaylandConnection& m_connection;
    wl_cursor_theme* m_theme = nullptr;
    int m_themeScale = 0;
    wl_surface* m_surface = nullptr;
};

} // namespace morphlane::wayland
