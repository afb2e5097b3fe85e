#pragma once

#include "engine/Tools.h"

#include <QImage>

#include <filesystem>
#include <optional>

namespace morphlane {

/// Sizes and previews of the common picture files (JPEG, PNG, GIF, BMP) read with Qt's own image readers, so
/// showing a picture does not load the engine's image module (libvips and its libraries); other files, and the
/// few whose orientation Qt does not read (PNG with an Exif chunk), go to the engine. Any thread.
namespace PictureReader {

/// The picture's pixel size as displayed (orientation applied), as `Tools::uprightSize` gives it; nothing when
/// it cannot be read. Reads the header only.
std::optional<PixelSize> uprightSize(const std::filesystem::path& file);

/// The picture upright, its longer side at most `maxPixels` (never enlarged), in sRGB; JPEGs are decoded at a
/// reduced scale. A null image for a file Qt does not read here (the caller asks the engine then), for a
/// `maxPixels` below 1, and for a picture too large to decode whole in memory (the engine streams those).
QImage preview(const std::filesystem::path& file, int maxPixels);

} // namespace PictureReader
} // namespace morphlane
