#pragma once

#include <QColor>
#include <QCursor>
#include <QPoint>
#include <QRect>

#include <optional>

class QRegion;
class QWidget;
class QWindow;

namespace morphlane {

/// What the system tray says about its looks: the colour it asks icons to draw in, and the colour its panel
/// shows behind them. Either may be unknown.
struct TrayColors {
    std::optional<QColor> foreground;
    std::optional<QColor> background;
};

/// What the window system offers translucent windows. GUI thread only.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    /// Whether a compositing manager runs, so that the transparent parts of an ARGB window show what lies behind.
    virtual bool hasCompositor() = 0;
    /// Asks the compositor to blur what lies behind `window` (the whole window), or stops asking; compositors
    /// that do not know the request ignore it.
    virtual void setBlurBehind(QWindow* window, bool enable) = 0;
    /// Shows only the part of `window` inside `region` (window coordinates, logical pixels); an empty region shows
    /// the whole window again.
    virtual void setShapeMask(QWindow* window, const QRegion& region) = 0;
    /// The colours of the system tray icons dock in, for an icon docked at `icon` (global coordinates, device
    /// pixels; empty when not known); nothing known where there is no such tray (or it cannot be asked).
    virtual TrayColors trayColors(const QRect& /*icon*/) { return {}; }
    /// Where the pointer is (global, logical pixels), for placing a panel at it. Where the position could be asked
    /// for ahead (X11: when the file manager answered the copy shortcut), that answer, once.
    virtual QPoint pointerPosition() { return QCursor::pos(); }
    /// For a window that takes no wheel and opens under the pointer (the quick panel): the pointer entering it is
    /// passed on as it comes, without the toolkit asking the server about the pointing devices first (X11: Qt
    /// asks for each scrolling device's state, a round trip each, at every enter).
    virtual void enterWithoutDeviceQuery(QWindow* /*window*/) {}
    /// Once `widget`'s window is hidden: lets the toolkit learn now that the server is done with the frames it
    /// was sent, so that the next showing's first paint does not wait for that (X11: Qt waits for a round trip
    /// before it paints over shared-memory pixels the server may still read).
    virtual void settleFrames(QWidget* /*widget*/) {}
};

} // namespace morphlane
