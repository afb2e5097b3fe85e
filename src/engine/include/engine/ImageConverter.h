#pragma once

#include "engine/OutputFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morphlane::ImageConverter {

/// Decodes `source` once, upright and with its longer side at most `maxSide` (never enlarged), and writes it
/// as `target` at `out`, or at the next free name when `out` is taken (see writeNewFile); returns the name
/// written. Formats without transparency are flattened over white. With `keepMetadata` the source's properties
/// travel without the orientation and pixel-size keys. The pixels stream from the decoder into the encoder where
/// both allow it, so the picture's size is limited by the memory only where the decoder or the encoder keeps it
/// whole (GIF, WebP, HEIC, …). Throws ConvertError ("Couldn't read this image", "Couldn't decode this image",
/// "Can't write X on this computer", "Failed to save X", "Failed to save X: <why>" when the format cannot hold the
/// picture or the memory its encoder needs, "There isn't enough memory to open an image this large.", or a
/// sentence of writeNewFile's); nothing is left at any name then. Synchronous, any thread.
std::filesystem::path convert(const std::filesystem::path& source, OutputFormat target, double quality,
                              std::optional<int> maxSide, bool keepMetadata, const std::filesystem::path& out);

/// Writes one PDF page per image, in order, as the new file `out` (or the next free name; returned); every
/// image is read before anything is written, and the written PDF is read back before it takes its name.
/// Throws ConvertError "Couldn't read <file name>", "Failed to save PDF" or a sentence of writeNewFile's.
std::filesystem::path makePDF(const std::vector<std::filesystem::path>& images, const std::filesystem::path& out);

/// Encodes 8-bit interleaved pixels (`bands` = 3 for RGB, 4 for RGBA; rows `stride` bytes apart) as `target`
/// at `out` (or the next free name; returned) with the lossy `quality` and no other property. Used by the
/// engine's own renderers; safe to call on several threads at once, a refused write always named as such. Throws
/// ConvertError "Can't write X on this computer", "Failed to save X" or a sentence of writeNewFile's.
std::filesystem::path encodePixels(const std::uint8_t* pixels, int width, int height, int bands, std::size_t stride,
                                   OutputFormat target, double quality, const std::filesystem::path& out);

} // namespace morphlane::ImageConverter
