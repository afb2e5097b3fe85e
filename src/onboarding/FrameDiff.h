#pragma once

// Where two pictures of the same size differ, as a few rectangles: the guide repaints on screen only what changed
// between two frames. Pure; no display needed.

#include <QImage>
#include <QRegion>

namespace morphlane::FrameDiff {

/// The rows are compared in bands this high; each band with a difference gives one rectangle.
inline constexpr int bandHeight = 32;

/// The pixels where `before` and `after` differ, in logical pixels of `after` (its device pixel ratio applied),
/// one rectangle per band of rows that holds a difference, wide enough for every differing pixel of the band.
/// Both pictures must be 32 bits a pixel; pictures of different sizes (or a null one) differ everywhere.
QRegion changed(const QImage& before, const QImage& after);

} // namespace morphlane::FrameDiff
