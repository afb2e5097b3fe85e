#pragma once

#include <QFont>

namespace morphlane {

/// The desktop's general interface font at `pixelSize` (documents are laid out at 72 dpi: 1 px = 1 pt).
/// Any thread.
QFont systemFont(int pixelSize);

/// The desktop's monospaced font at `pixelSize`, regular weight, upright. Any thread.
QFont fixedSystemFont(int pixelSize);

} // namespace morphlane
