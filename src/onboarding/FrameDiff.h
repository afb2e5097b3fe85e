#pragma once

// Where two pictures of the same size differ, as a few rectangles: the guide repaints on screen only what changed
// between two frames. Pure; no display needed.

#include <QImage>
#include <QRegion>

#include <functional>

namespace morphlane::FrameDiff {

/// The rows are compared in bands this high; each band with a difference gives one rectangle.
inline constexpr int bandHeight = 32;

/// The pixels where `before` and `after` differ, in logical pixels of `after` (its device pixel ratio applied),
/// one rectangle per band of rows that holds a difference, wide enough for every differing pixel of the band.
/// Both pictures must be 32 bits a pixel; pictures of different sizes (or a null one) differ everywhere.
QRegion changed(const QImage& before, const QImage& after);

/// Rows drawn in one go by `inBands`.
inline constexpr int paintBandHeight = 64;

/// Calls `paint` with each band of `area`'s rows, at most `paintBandHeight` high, top to bottom. The raster engine
/// hands every fill or blend of more than about a hundred rows to its worker threads, and on a busy machine the
/// hand-offs cost more than the drawing: a frame painted band by band (each band a clip) stays on one thread.
void inBands(const QRect& area, const std::function<void(const QRect& band)>& paint);

} // namespace morphlane::FrameDiff
