#pragma once

#include "platform/PanelSurface.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>

struct wl_buffer;
struct wl_keyboard;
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
/// QPainter into a shared-memory buffer), centred where the pointer entered the surface. Keys come from the
/// seat's keyboard, translated through its keymap (xkbcommon) into Qt key events for the content; presses and
/// releases of the pointer's buttons on the content go to the widget under the pointer. Scale 1.
class LayerShellPanel final : public QObject, public PanelSurface {
    Q_OBJECT

public:
    explicit LayerShellPanel(WaylandConnection& connection, QObject* parent = nullptr);
    ~LayerShellPanel() override;

    /// Whether the compositor offers everything the overlay needs.
    bool isUsable() const;

    void show(QWidget* content, std::function<void()> pressedOutside) override;
    QPoint centre() const override;
    bool isShown() const override { return m_layer != nullptr; }

    /// Where the content was drawn last, in the overlay's coordinates; empty before the first frame.
    QRect contentRect() const { return m_drawn; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hide();
    void configure(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void draw();
    bool makeBuffers(int width, int height);
    void dropBuffers();
    void keymap(int fd, std::uint32_t size);
    void key(std::uint32_t code, bool pressed);
    void button(Qt::MouseButton button, bool pressed);

    WaylandConnection& m_connection;
    QPointer<QWidget> m_content;
    std::function<void()> m_pressedOutside;
    /// The widget the last press on the panel went to.
    QPointer<QWidget> m_pressTarget;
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
    QSize m_size;
    bool m_configured = false;
    std::optional<QPoint> m_pointerAt;
    QPoint m_lastPointer;
    QRect m_drawn;
    QTimer* m_frames = nullptr;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;

    friend struct LayerShellPanelListeners;
};

} // namespace morphlane::wayland
