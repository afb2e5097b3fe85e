#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QImage;
class QPainter;

namespace morphlane::SoftShadow {

/// Blurs `image` (premultiplied ARGB) in place with a Gaussian of standard deviation `sigma` pixels,
/// approximated by three box blurs. Pure.
void blur(QImage& image, double sigma);

/// Paints the shadow that `shape` casts: the shape filled with `color`, blurred by `radius` logical pixels
/// (a Gaussian of standard deviation radius / 2, like a designer's shadow radius) and moved by `offset`.
/// A radius of 0 gives a hard shadow. Drawn at the painter's device pixel ratio.
void draw(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset = {});

/// Paints the shadow of a picture: `image` (its opaque parts, in the shadow's colour already) drawn into
/// `target` (logical pixels), blurred by `radius` and moved by `offset`.
void drawImage(QPainter& painter, const QImage& image, const QRectF& target, double radius, QPointF offset = {});

} // namespace morphlane::SoftShadow
