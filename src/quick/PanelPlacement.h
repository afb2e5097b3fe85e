#pragma once

#include "QuickGeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace morphlane {

/// Where the quick panel opens, in Qt's global coordinates (origin top left, y down, logical pixels). Pure: the
/// screens and the pointer are given.
namespace PanelPlacement {

/// The pill stands this far above the pointer (below it when there is no room above).
inline constexpr double pillOffset = 24;
/// Room the pill keeps from the top of the visible frame before it moves below the pointer.
inline constexpr double pillTopRoom = 8;
/// Margin kept inside the visible frame.
inline constexpr double margin = 4;
/// The pointer moves to the ring's centre only when it lies farther away than this.
inline constexpr double warpThreshold = 2;

/// One screen: its whole area and its visible frame (without panels and docks).
struct Screen {
    QRectF frame;
    QRectF available;
};

/// The outcome of `place`.
struct Placement {
    QRectF frame;
    /// Where the pointer must go (the ring's centre), when it must move.
    std::optional<QPointF> warpTo;
};

/// The panel's size for content of fitting size `fitting`: the ring keeps it; the pill is at least 280 wide
/// and 56 high.
QSizeF panelSize(QSizeF fitting, bool pill);

/// The screen the pointer `p` is on: the first in `screens` whose frame holds it (edges at the right and the
/// bottom belong to the next screen), else `primary`; nothing when there are no screens.
std::optional<Screen> screenAt(QPointF p, const std::vector<Screen>& screens, std::optional<Screen> primary);

/// The panel of `size` for the pointer at `p` on `screen`: the ring centred on the pointer, the pill 24 above
/// it (below when it would come within 8 of the visible frame's top), then kept 4 inside the visible frame (the
/// top and left edges win when the panel is larger). The ring moves the pointer to its centre when that lies
/// more than 2 away. Without a screen the frame stays `previous` and the pointer stays.
Placement place(QSizeF size, bool pill, QPointF p, const std::optional<Screen>& screen, QRectF previous);

} // namespace PanelPlacement
} // namespace morphlane
