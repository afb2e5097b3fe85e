#pragma once

#include <functional>

class QPoint;
class QWidget;

namespace morphlane {

/// Shows the quick panel where the window system places no window at the pointer by itself (Wayland
/// compositors with layer-shell): an overlay over the whole output, transparent but for the panel's content,
/// which is drawn centred at the pointer and takes the keyboard alone. GUI thread only.
class PanelSurface {
public:
    virtual ~PanelSurface() = default;

    /// Shows `content`, a top-level widget that is never shown on screen by itself (`Qt::WA_DontShowOnScreen`),
    /// shown and sized by the caller. Its key presses reach it as key events; a press of a mouse button outside
    /// it calls `pressedOutside`. Hiding `content` takes the overlay away and gives the keyboard back to the
    /// window that had it.
    virtual void show(QWidget* content, std::function<void()> pressedOutside) = 0;
    /// Where the content's centre stands, in the overlay's coordinates (the output's, logical pixels); the
    /// output's centre until the pointer enters the overlay.
    virtual QPoint centre() const = 0;
    /// Whether the overlay is on screen.
    virtual bool isShown() const = 0;
};

} // namespace morphlane
