#include "wayland/OverlayCursor.h"

#include "wayland/WaylandConnection.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace morphlane::wayland {

namespace {

constexpr int defaultSize = 24;
/// Larger than any cursor a theme draws: a value beyond it is a mistake, not a wish.
constexpr int largestSize = 512;

} // namespace

OverlayCursor::OverlayCursor(WaylandConnection& connection)
    : m_connection(connection)
{
}

OverlayCursor::~OverlayCursor()
{
    if (m_connection.isAlive() && m_surface)
        wl_surface_destroy(m_surface);
    if (m_theme)
        wl_cursor_theme_destroy(m_theme);
}

int OverlayCursor::sizeFrom(const char* value)
{
    if (!value || !*value)
        return defaultSize;
    char* end = nullptr;
    const long size = std::strtol(value, &end, 10);
    if (*end != '\0' || size <= 0 || size > largestSize)
        return defaultSize;
    return static_cast<int>(size);
}

void OverlayCursor::show(wl_pointer* pointer, std::uint32_t serial, int scale)
{
    if (!pointer || !m_connection.isAlive() || !m_connection.shm() || !m_connection.compositor())
        return;
    scale = std::max(scale, 1);
    if (!m_theme || m_themeScale != scale) {
        if (m_theme)
            wl_cursor_theme_destroy(m_theme);
        // The theme's pictures for the device pixels the cursor covers; libwayland-cursor falls back on its own
        // arrow where the theme has none.
        m_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), sizeFrom(std::getenv("XCURSOR_SIZE")) * scale,
                                       m_connection.shm());
        m_themeScale = m_theme ? scale : 0;
    }
    if (!m_theme)
        return;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(m_theme, "left_ptr");
    if (!cursor)
        cursor = wl_cursor_theme_get_cursor(m_theme, "default");
    if (!cursor || cursor->image_count == 0)
        return;
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    if (!m_surface)
        m_surface = wl_compositor_create_surface(m_connection.compositor());
    // The picture's size need not be a multiple of the scale: it is shown at the scale that divides it.
    int bufferScale = scale;
    while (bufferScale > 1 && (image->width % bufferScale != 0 || image->height % bufferScale != 0))
        --bufferScale;
    wl_surface_set_buffer_scale(m_surface, bufferScale);
    wl_surface_attach(m_surface, buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<std::int32_t>::max());
    wl_surface_commit(m_surface);
    wl_pointer_set_cursor(pointer, serial, m_surface, static_cast<std::int32_t>(image->hotspot_x) / bufferScale,
                          static_cast<std::int32_t>(image->hotspot_y) / bufferScale);
    m_connection.flush();
}

} // namespace morphlane::wayland
