#pragma once

#include "engine/FileKind.h"

#include <QColor>

#include <array>

namespace morphlane {

/// The brand palette.
namespace Brand {

/// The six brand colours, made once on first use: the colours of JPEG, HEIC, PNG, MP3, GIF and PDF, in that
/// order. GUI thread or not: the list never changes.
const std::array<QColor, 6>& dots();

} // namespace Brand

/// An engine colour as a Qt colour at `opacity`.
QColor toQColor(const Rgb& rgb, qreal opacity = 1.0);

} // namespace morphlane
