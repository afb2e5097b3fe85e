#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QImage;
class QPainter;

namespace morphlane::SoftShadow {

/// Paints the shadow that `shape` casts: the shape filled with `color`, blurred by `radius` logical pixels
/// (a Gaussian of deviation radius / 2, like a designer's shadow radius) and moved by `offset`. Circles come
/// from the kit's shadow cache; other shapes are blurred at each call. Drawn at the painter's device pixel ratio.
void draw(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset = {});

/// Paints the shadow of a picture: `image` (its opaque parts, in the shadow's colour already) drawn into
/// `target` (logical pixels), blurred by `radius` and moved by `offset`.
void drawImage(QPainter& painter, const QImage& image, const QRectF& target, double radius, QPointF offset = {});

/// The shadow of a circle of `diameter` centred on `center`, from the kit's cache.
void drawCircle(QPainter& painter, QPointF center, double diameter, const QColor& color, double radius,
                QPointF offset = {});

} // namespace morphlane::SoftShadow
