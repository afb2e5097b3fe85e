#pragma once

#include <QFont>
#include <QFontDatabase>

namespace morphlane {

/// The desktop's general interface font at `pixelSize` (documents are laid out at 72 dpi: 1 px = 1 pt).
inline QFont systemFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace morphlane
