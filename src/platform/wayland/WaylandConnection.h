#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_layer_shell_v1;
struct org_kde_kwin_fake_input;
struct wl_compositor;
struct wl_shm;

class QSocketNotifier;

namespace morphlane::wayland {

/// The application's own connection to the Wayland compositor, beside Qt's: the privileged wlroots protocols
/// (virtual keyboard, data control) are bound here, whatever Qt does with its windows. Events are read on the
/// GUI thread whenever the socket has data, also inside local event loops. GUI thread only.
class WaylandConnection final : public QObject {
    Q_OBJECT

public:
    /// Connects to the compositor of `WAYLAND_DISPLAY` and learns its globals; null when it cannot be reached.
    static std::unique_ptr<WaylandConnection> open();
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return m_display; }
    /// The first seat the compositor announced; null when it has none.
    wl_seat* seat() const { return m_seat; }
    /// `zwp_virtual_keyboard_manager_v1` where the compositor offers it (wlroots), else null.
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager() const { return m_virtualKeyboardManager; }
    /// `zwlr_data_control_manager_v1` where the compositor offers it (wlroots, KWin), else null.
    zwlr_data_control_manager_v1* dataControlManager() const { return m_dataControlManager; }

    /// `org_kde_kwin_fake_input` (version 4 or later) where KWin grants it to this program, else null.
    org_kde_kwin_fake_input* fakeInput() const { return m_fakeInput; }

    /// The seat's capabilities (`wl_seat_capability` bits) as last announced.
    std::uint32_t seatCapabilities() const { return m_seatCapabilities; }
    wl_compositor* compositor() const { return m_compositor; }
    wl_shm* shm() const { return m_shm; }
    /// `zwlr_layer_shell_v1` where the compositor offers it (wlroots, KWin), else null.
    zwlr_layer_shell_v1* layerShell() const { return m_layerShell; }

    /// The scale the compositor announced for `output` (1 for an output it never named).
    int outputScale(const wl_output* output) const;
    /// The largest scale of all outputs: what a surface not yet shown on any output is drawn at.
    int largestOutputScale() const;

    /// Sends the requests made so far.
    void flush();
    /// Sends the requests made so far and handles every event the compositor sent in answer.
    bool roundtrip();
    /// Whether the connection still works (the compositor may have closed it after a protocol error).
    bool isAlive() const { return m_alive; }

    /// Milliseconds of a monotonic clock, as the input protocols time their events.
    static std::uint32_t timestamp();

Q_SIGNALS:
    /// An output's scale changed.
    void outputScaleChanged();

private:
    explicit WaylandConnection(wl_display* display);
    void readEvents();
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    std::uint32_t m_seatCapabilities = 0;
    zwp_virtual_keyboard_manager_v1* m_virtualKeyboardManager = nullptr;
    zwlr_data_control_manager_v1* m_dataControlManager = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    org_kde_kwin_fake_input* m_fakeInput = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    struct Output {
        std::uint32_t name = 0;
        wl_output* output = nullptr;
        int scale = 1;
    };
    std::vector<Output> m_outputs;
    bool m_alive = true;
};

} // namespace morphlane::wayland
