#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace morphlane {

/// Where the tray panel goes: next to `anchor` (the tray icon's rectangle, or a 1 × 1 rectangle at the pointer
/// when the tray reports none), on the side facing away from the screen edge the icon sits at, `gap` pixels
/// from it, centred on the icon along that edge and kept inside `available` (the screen's available
/// geometry). The edge is the one of `available` that the icon lies beyond, else the one nearest to its
/// centre. Returns the panel's top left. Pure; no display needed.
QPoint placeMenuPanel(QSize panel, QRect anchor, QRect available, int gap = 4);

} // namespace morphlane
