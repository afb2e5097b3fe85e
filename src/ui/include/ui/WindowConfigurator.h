#pragma once

#include <QWidget>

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
/// restored, raised and activated (on X11 a `_NET_ACTIVE_WINDOW` request to the window manager).
void bringToFront(QWidget* window);

/// Makes closing the top-level `window` (its close button, the desktop, `close()`) only hide it: the close is
/// declined and the window hidden, so that its platform window stays until the widget itself goes. An accepted
/// close destroys the platform window at once, and on Wayland (Qt 6.4) a repaint already queued for the widget
/// then reads the gone window and crashes the program.
void hideOnClose(QWidget* window);

} // namespace morphlane
