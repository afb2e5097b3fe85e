#pragma once

#include "platform/PanelSurface.h"
#include "wayland/OverlayCursor.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

struct wl_buffer;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct zwlr_layer_surface_v1;

class QTimer;

namespace morphlane::wayland {

class WaylandConnection;

/// The quick panel as a layer-shell overlay (`zwlr_layer_shell_v1`, overlay layer, exclusive keyboard): a
/// surface of our own over the whole output, transparent but for what the content widget draws (rendered with
/// QPainter into a shared-memory buffer at the scale of the outputs it stands on), placed for the point where
/// the pointer entered the surface, with the user's arrow over it. Keys come from the seat's keyboard, translated
/// through its keymap (xkbcommon) into Qt key events for the content; the pointer's moves, entries, leaves and buttons
/// on the content go to the widget under the pointer as Qt's own would.
class LayerShellPanel final : public QObject, public PanelSurface {
    Q_OBJECT

public:
    explicit LayerShellPanel(WaylandConnection& connection, QObject* parent = nullptr);
    ~LayerShellPanel() override;

    /// Whether the compositor offers everything the overlay needs.
    bool isUsable() const;

    void show(QWidget* content, Placer place, std::function<void()> pressedOutside) override;
    QPoint centre() const override;
    bool isShown() const override { return m_layer != nullptr; }

    /// Where the content was drawn last, in the overlay's coordinates; empty before the first frame.
    QRect contentRect() const { return m_drawn; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hide();
    void configure(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void draw();
    /// Buffers of the overlay's size at its scale (kept when they are already so).
    bool makeBuffers();
    void dropBuffers();
    void keymap(int fd, std::uint32_t size);
    void key(std::uint32_t code, bool pressed);
    void button(Qt::MouseButton button, bool pressed);
    void pointerMoved(QPoint at);
    void pointerLeft();
    /// The widget of the content under `at` (overlay coordinates); null outside the content's drawn pixels.
    QWidget* widgetAt(QPoint at) const;
    /// Sends the widgets the pointer left and entered their leave and enter events.
    void hoverTo(QWidget* widget, QPoint at);
    void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at);
    void outputsChanged();

    WaylandConnection& m_connection;
    QPointer<QWidget> m_content;
    Placer m_place;
    std::function<void()> m_pressedOutside;
    /// The widget the last press on the panel went to.
    QPointer<QWidget> m_pressTarget;
    /// The widget under the pointer (the innermost), which had its enter event.
    QPointer<QWidget> m_hovered;
    Qt::MouseButtons m_buttons;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    wl_pointer* m_pointer = nullptr;
    /// Two buffers drawn in turn: the compositor may read the one shown until the next is committed.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        bool busy = false;
        void* pixels = nullptr;
        std::size_t bytes = 0;
        QImage image;
        /// What this buffer holds drawn, to be cleared before it is drawn again.
        QRect drawn;
    };
    Buffer m_buffers[2];
    /// The overlay's size in logical pixels, and the device pixels per logical pixel of its buffers.
    QSize m_size;
    int m_scale = 1;
    /// The outputs the surface stands on.
    std::vector<wl_output*> m_outputs;
    /// The buffer committed last.
    Buffer* m_shown = nullptr;
    bool m_configured = false;
    std::optional<QPoint> m_pointerAt;
    QPoint m_lastPointer;
    /// The pointer is over the overlay, which it entered with this serial.
    bool m_inside = false;
    std::uint32_t m_enterSerial = 0;
    QRect m_drawn;
    QTimer* m_frames = nullptr;
    OverlayCursor m_cursor;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;

    friend struct LayerShellPanelListeners;
};

} // namespace morphlane::wayland
