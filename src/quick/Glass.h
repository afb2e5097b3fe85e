#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace morphlane::Glass {

/// Fills `shape` with the quick panel's dark glass: the HUD backdrop with black 30 % over it; translucent when
/// `composited` (a compositor shows what lies behind), opaque in the same colours otherwise.
void paint(QPainter& painter, const QPainterPath& shape, bool composited);

/// A glass disc of `diameter` around `center` with a 1-point rim of `rim` just inside its edge. Where the
/// painter only moves (no scale, full opacity) the disc comes from a picture kept at device pixels
/// (PixelCache), so that no frame fills it anew.
void paintDisc(QPainter& painter, QPointF center, double diameter, const QColor& rim, bool composited);

} // namespace morphlane::Glass
