#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace morphlane::PixelCache {

/// Paints what `draw` paints within `bounds` (the painter's coordinates). Where the painter only moves (no
/// scale beyond the device's pixel ratio, full opacity), the drawing is kept as a picture at device pixels
/// under `key` and its position within a pixel, and put at a whole pixel: the same pixels as drawing it, without
/// filling its shapes or scaling its images again in every frame. Otherwise `draw` paints directly. GUI thread.
void paint(QPainter& painter, const QRectF& bounds, const QString& key, const std::function<void(QPainter&)>& draw);

} // namespace morphlane::PixelCache
