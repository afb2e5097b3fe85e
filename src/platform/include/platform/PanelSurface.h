#pragma once

#include <functional>

class QPoint;
class QRect;
class QSize;
class QWidget;

namespace morphlane {

/// Shows the quick panel where the window system places no window at the pointer by itself (Wayland
/// compositors with layer-shell): an overlay over the whole output, transparent but for the panel's content,
/// which is drawn where the caller places it for the pointer and takes the keyboard alone. GUI thread only.
class PanelSurface {
public:
    /// Where content of a size goes for the pointer at a point on an output of a size (all in the overlay's
    /// coordinates, logical pixels): the rectangle it is drawn in.
    using Placer = std::function<QRect(const QSize& content, const QPoint& pointer, const QSize& output)>;

    virtual ~PanelSurface() = default;

    /// Shows `content`, a top-level widget that is never shown on screen by itself (`Qt::WA_DontShowOnScreen`),
    /// shown and sized by the caller, where `place` puts it. Its key presses reach it as key events, the
    /// pointer's moves, entries, leaves and button presses on it as mouse events; a press of a mouse button
    /// outside its drawn pixels calls `pressedOutside`. Hiding `content` takes the overlay away and gives the
    /// keyboard back to the window that had it. Showing again while shown keeps the pointer's place and takes
    /// the new `place` and `pressedOutside`.
    virtual void show(QWidget* content, Placer place, std::function<void()> pressedOutside) = 0;
    /// The point the content is placed for, in the overlay's coordinates (the output's, logical pixels): where the
    /// pointer entered the overlay; the output's centre until it does.
    virtual QPoint centre() const = 0;
    /// Whether the overlay is on screen.
    virtual bool isShown() const = 0;
};

} // namespace morphlane
