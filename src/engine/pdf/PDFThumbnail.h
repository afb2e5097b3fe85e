#pragma once

#include "engine/Thumbnails.h"

#include <filesystem>
#include <optional>

namespace morphlane::PDFThumbnail {

/// The first page of the PDF at `file` on white paper, upright, its longer side at most `maxPixels`. Nothing
/// when the PDF does not open, is locked or has no page. Any thread.
std::optional<ThumbnailImage> render(const std::filesystem::path& file, int maxPixels);

} // namespace morphlane::PDFThumbnail
