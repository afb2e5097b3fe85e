#pragma once

#include <string_view>

namespace morphlane {

/// Whether a window whose WM_CLASS holds `instance` and `className` belongs to a known file manager
/// (Nautilus, Nemo, Caja, Thunar, Dolphin, PCManFM, PCManFM-Qt) or to the desktop window one of them draws.
bool isFileManagerWindowClass(std::string_view instance, std::string_view className);

} // namespace morphlane
