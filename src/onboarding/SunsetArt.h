#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace morphlane {

/// The practice file's picture, a sunset over a hill, drawn in code to fill a square.
namespace SunsetArt {

/// Draws the picture centred in `rect`, sized by the smaller side: a warm gradient, the sun and the hill. The
/// hill reaches below the square; the caller clips.
void paint(QPainter& painter, const QRectF& rect);

/// The picture `side` logical pixels square, clipped to a rounded square of `cornerRadius` (side / 2 gives a
/// circle), at device pixel ratio `dpr`; made once per size and kept.
QPixmap picture(double side, double cornerRadius, double dpr);

} // namespace SunsetArt
} // namespace morphlane
