#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>

namespace morphlane::QuickLook {

/// White and black at an opacity from 0 to 1.
QColor white(qreal opacity);
QColor black(qreal opacity);
/// The desktop's general font at `pixels` logical pixels (rounded to whole pixels) and `weight`.
QFont font(qreal pixels, QFont::Weight weight);
/// The soft top-to-bottom shading of a single colour over `rect`: a little lighter at the top, a little darker
/// at the bottom.
QLinearGradient gentleGradient(const QColor& color, const QRectF& rect);

} // namespace morphlane::QuickLook
