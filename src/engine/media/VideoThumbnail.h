#pragma once

#include "engine/Thumbnails.h"

#include <filesystem>
#include <optional>

namespace morphlane::VideoThumbnail {

/// A frame of the video at `file` at about a tenth of its length (the first frame when that fails), upright,
/// its longer side at most `maxPixels`. Nothing when the file has no decodable picture. Any thread.
std::optional<ThumbnailImage> render(const std::filesystem::path& file, int maxPixels);

} // namespace morphlane::VideoThumbnail
