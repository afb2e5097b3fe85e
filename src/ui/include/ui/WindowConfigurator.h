#pragma once

#include <QWidget>

#include <functional>

namespace morphlane {

/// An invisible widget that, once placed inside a window, makes that window movable by dragging its background:
/// a left-button press that no widget of the window takes, followed by the pointer moving past the drag distance
/// with the button held, hands the move to the window manager (a press released at once leaves the window where it
/// is). The window keeps this when the configurator leaves it. GUI thread only.
class WindowConfigurator final : public QWidget {
public:
    explicit WindowConfigurator(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void configureWindow();
};

/// Shows `window` and brings it to the front from any state: hidden, minimised (iconic) or behind others. It is
/// restored, raised and activated (on X11 a `_NET_ACTIVE_WINDOW` request to the window manager). A hide still waiting
/// for the window's last frame (`hideAfterLastFrame`) is called off: the window stays and paints again.
void bringToFront(QWidget* window);

/// Hides the top-level `window`, then runs `hidden`. On Wayland with Qt before 6.5 the window first stops painting and
/// is hidden once the compositor has answered its last frame (at most half a second later): Qt's Wayland plugin takes
/// that answer on a thread of its own and releases the frame's callback there without a lock, while a hide releases
/// it on the GUI thread, so a hide in the moment the answer comes releases it twice and aborts the program. A window
/// that animates while shown nearly always has a frame out. Elsewhere, and for a window the compositor does not
/// show, the hide is immediate. `hidden` runs once, also when the window was already hidden; not when the hide is
/// called off. GUI thread only.
void hideAfterLastFrame(QWidget* window, std::function<void()> hidden = {});

/// Calls off a hide of `window` still waiting for its last frame: the window stays and paints again.
void callOffHide(QWidget* window);

/// Makes closing the top-level `window` (its close button, the desktop, `close()`) only hide it: the close is
/// declined and the window hidden (`hideAfterLastFrame`), so that its platform window stays until the widget itself
/// goes. An accepted close destroys the platform window at once, and on Wayland (Qt 6.4) a repaint already queued
/// for the widget then reads the gone window and crashes the program.
void hideOnClose(QWidget* window);

namespace detail {
/// `hideAfterLastFrame` with the wait for the compositor's answer chosen by the caller (tests).
void hideAfterLastFrame(QWidget* window, std::function<void()> hidden, bool waitForFrame);
} // namespace detail

} // namespace morphlane
