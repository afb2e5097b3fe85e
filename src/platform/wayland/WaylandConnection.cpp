#include "wayland/WaylandConnection.h"

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

Q_LOGGING_CATEGORY(lcWayland, "morphlane.wayland")

namespace morphlane::wayland {

std::unique_ptr<WaylandConnection> WaylandConnection::open()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        qCInfo(lcWayland) << "the Wayland compositor cannot be reached";
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::WaylandConnection(wl_display* display)
    : m_display(display)
{
    static const wl_registry_listener listener = {
        .global = &WaylandConnection::global,
        .global_remove = &WaylandConnection::globalRemove,
    };
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    // The globals, then the answers of the objects bound for them.
    roundtrip();
    roundtrip();
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
}

WaylandConnection::~WaylandConnection()
{
    delete m_notifier;
    if (m_dataControlManager)
        zwlr_data_control_manager_v1_destroy(m_dataControlManager);
    // The virtual keyboard manager has no destructor request: the proxy only goes away on our side.
    if (m_virtualKeyboardManager)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_virtualKeyboardManager));
    // Fake input's destructor request came with version 5.
    if (m_fakeInput)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_fakeInput));
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_seat)
        wl_seat_destroy(m_seat);
    for (const Output& output : m_outputs)
        wl_output_destroy(output.output);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
        static const wl_seat_listener seatListener = {
            .capabilities =
                [](void* data, wl_seat*, std::uint32_t capabilities) {
                    static_cast<WaylandConnection*>(data)->m_seatCapabilities = capabilities;
                },
            .name = [](void*, wl_seat*, const char*) {},
        };
        wl_seat_add_listener(self->m_seat, &seatListener, self);
    } else if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self->m_compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
        // Version 2 tells the scale; 3 lets the output go.
        auto* output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
        static const wl_output_listener outputListener = {
            .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           const char*, const char*, std::int32_t) {},
            .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
            .done = [](void*, wl_output*) {},
            .scale =
                [](void* data, wl_output* output, std::int32_t factor) {
                    auto* self = static_cast<WaylandConnection*>(data);
                    for (Output& entry : self->m_outputs)
                        if (entry.output == output && entry.scale != std::max(1, factor)) {
                            entry.scale = std::max(1, factor);
                            Q_EMIT self->outputScaleChanged();
                        }
                },
            .name = nullptr,
            .description = nullptr,
        };
        wl_output_add_listener(output, &outputListener, self);
        self->m_outputs.push_back(Output{name, output, 1});
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        self->m_layerShell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        self->m_virtualKeyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        // Version 4 brought keys.
        self->m_fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        self->m_dataControlManager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

void WaylandConnection::globalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& outputs = static_cast<WaylandConnection*>(data)->m_outputs;
    const auto gone = std::find_if(outputs.begin(), outputs.end(), [name](const Output& o) { return o.name == name; });
    if (gone == outputs.end())
        return;
    if (wl_output_get_version(gone->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(gone->output);
    else
        wl_output_destroy(gone->output);
    outputs.erase(gone);
}

int WaylandConnection::outputScale(const wl_output* output) const
{
    for (const Output& entry : m_outputs)
        if (entry.output == output)
            return entry.scale;
    return 1;
}

int WaylandConnection::largestOutputScale() const
{
    int scale = 1;
    for (const Output& entry : m_outputs)
        scale = std::max(scale, entry.scale);
    return scale;
}

void WaylandConnection::flush()
{
    if (m_alive && wl_display_flush(m_display) < 0 && errno != EAGAIN)
        m_alive = false;
}

bool WaylandConnection::roundtrip()
{
    if (m_alive && wl_display_roundtrip(m_display) < 0) {
        qCWarning(lcWayland) << "the Wayland connection failed:" << std::strerror(wl_display_get_error(m_display));
        m_alive = false;
    }
    return m_alive;
}

void WaylandConnection::readEvents()
{
    if (!m_alive)
        return;
    if (wl_display_dispatch(m_display) < 0) {
        qCWarning(lcWayland) << "the Wayland connection failed:" << std::strerror(wl_display_get_error(m_display));
        m_alive = false;
        m_notifier->setEnabled(false);
    }
}

std::uint32_t WaylandConnection::timestamp()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace morphlane::wayland
