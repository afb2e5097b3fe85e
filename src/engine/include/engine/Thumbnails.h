#pragma once

#include "engine/FileKind.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morphlane {

/// A small picture of a file: `width` × `height` pixels of 8-bit RGBA (not premultiplied), rows packed.
struct ThumbnailImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Renders a preview of `file`, its longer side at most `maxPixels` (never enlarged): an image through libvips
/// (shrunk on load, turned upright), a PDF's first page through poppler, a video's frame at a tenth of its length
/// through FFmpeg (turned upright). Nothing for the other kinds, and nothing for a file that cannot be read or
/// decoded, a locked PDF, a video without pictures, or a `maxPixels` below 1: previews are best effort and their
/// failures are not reported. Thread-safe; runs on the caller's thread (call it off the GUI thread).
std::optional<ThumbnailImage> renderThumbnail(const std::filesystem::path& file, FileKind kind, int maxPixels);

} // namespace morphlane
