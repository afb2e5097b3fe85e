#pragma once

#include "engine/FileKind.h"

#include <QColor>
#include <QFont>

#include <array>

namespace morphlane {

/// The brand palette.
namespace Brand {

/// The six brand colours, made once on first use: the colours of JPEG, HEIC, PNG, MP3, GIF and PDF, in that
/// order. GUI thread or not: the list never changes.
const std::array<QColor, 6>& dots();

/// The desktop's general font at `pixels` logical pixels (rounded to whole pixels, at least one) and `weight`.
QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);

} // namespace Brand

/// An engine colour as a Qt colour at `opacity`.
QColor toQColor(const Rgb& rgb, qreal opacity = 1.0);

} // namespace morphlane
