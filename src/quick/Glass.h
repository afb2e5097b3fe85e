#pragma once

#include <QPainterPath>

class QPainter;

namespace morphlane::Glass {

/// Fills `shape` with the quick panel's dark glass: the HUD backdrop with black 30 % over it; translucent when
/// `composited` (a compositor shows what lies behind), opaque in the same colours otherwise.
void paint(QPainter& painter, const QPainterPath& shape, bool composited);

} // namespace morphlane::Glass
