#pragma once

#include "engine/OutputFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morphlane::ImageConverter {

/// Decodes `source` once, upright and with its longer side at most `maxSide` (never enlarged), and writes it
/// as `target` at `out`. Formats without transparency are flattened over white. With `keepMetadata` the
/// source's properties travel without the orientation and pixel-size keys. The pixels stream from the decoder
/// into the encoder where both allow it, so the picture's size is limited by the memory only where the decoder
/// or the encoder keeps it whole (GIF, WebP, HEIC, …). Throws ConvertError ("Couldn't read this image",
/// "Couldn't decode this image", "Can't write X on this computer", "Failed to save X", "Failed to save X:
/// <why>" when the format cannot hold the picture or the memory its encoder needs, "There isn't enough memory
/// to open an image this large."). Synchronous, any thread.
void convert(const std::filesystem::path& source, OutputFormat target, double quality, std::optional<int> maxSide,
             bool keepMetadata, const std::filesystem::path& out);

/// Writes one PDF page per image, in order; every image is read before anything is written. Throws
/// ConvertError "Couldn't read <file name>" or "Failed to save PDF".
void makePDF(const std::vector<std::filesystem::path>& images, const std::filesystem::path& out);

/// Encodes 8-bit interleaved pixels (`bands` = 3 for RGB, 4 for RGBA; rows `stride` bytes apart) as `target`
/// at `out` with the lossy `quality` and no other property. Used by the engine's own renderers. Throws
/// ConvertError "Can't write X on this computer" or "Failed to save X".
void encodePixels(const std::uint8_t* pixels, int width, int height, int bands, std::size_t stride, OutputFormat target,
                  double quality, const std::filesystem::path& out);

} // namespace morphlane::ImageConverter
