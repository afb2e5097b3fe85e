#pragma once

#include <QColor>
#include <QPixmap>
#include <QSizeF>

namespace morphlane {

/// Soft shadows of rounded rectangles, blurred once and kept, so that animated views never blur per frame.
namespace ShadowCache {

/// The blurred shadow of a rounded rectangle of `size` with corner `radius`, blurred with `blurRadius` (about twice
/// the Gaussian's deviation), in `color`, at device pixel ratio `dpr`. The pixmap is larger than the rectangle by
/// `ceil(blurRadius)` on every side; draw it at the rectangle's top left minus that margin. GUI thread only.
QPixmap roundedRect(QSizeF size, qreal radius, qreal blurRadius, const QColor& color, qreal dpr);

/// Blurs `image` (premultiplied ARGB) in place with a Gaussian of deviation `sigma` pixels (three box passes).
void blur(QImage& image, qreal sigma);

} // namespace ShadowCache
} // namespace morphlane
