#pragma once
// Internal to the engine: how large a picture an image operation may take on. A header's claim is checked
// before anything is decoded; each operation then counts the memory it must hold at once (what the decoder,
// the operation and the encoder keep of the whole picture) against what the machine can give it. Operations
// that stream rows hold next to nothing of a large picture and are not limited by its size.

#include "core/MemoryBudget.h"
#include "engine/OutputFormat.h"

#include <vips/vips8>

#include <cstdint>
#include <string>

namespace morphlane::ImageConverter {

/// The most pixels a source header may claim (65536 × 65536, ten times a
/// 20000 × 20000 scan or map). Past it the
/// claim is taken for a damaged or hostile header and refused before anything is allocated.
inline constexpr double maxClaimedPixels = 65536.0 * 65536.0;

/// The most pixels of a source whose data ends early that are still decoded with the missing part filled in,
/// as a cut-off download still shows what arrived. Past it the source must hold all its data: filling in is
/// work in proportion to the claim, and a file of a few bytes may claim billions of pixels.
inline constexpr double maxFilledInPixels = 16384.0 * 16384.0;

/// Whether the opened source `header` claims more than maxFilledInPixels, so that its decoding must fail where
/// its data ends.
bool mustBeComplete(const vips::VImage& header);

/// Bytes one image operation may hold at once (the engine's shared budget).
using morphlane::memoryBudget;

/// Bytes of the whole picture of `image` decoded (width × height × bands × bytes a sample).
std::uint64_t pictureBytes(const vips::VImage& image);

/// Bytes the decoder of the opened source `header` holds at once: nothing that grows with the picture for the
/// loaders that stream rows (JPEG, PNG, TIFF and the like, unless interlaced), the whole picture (at least 8-bit
/// RGBA) for the others (GIF, WebP, HEIF, an interlaced PNG or progressive JPEG, …).
std::uint64_t decoderHold(const vips::VImage& header);

/// Bytes the encoder of `format` holds for a `width` × `height` picture: the whole picture as 8-bit RGBA for
/// the encoders that take it in one piece (HEIC, WebP, GIF, BMP), nothing that grows with it for the others.
std::uint64_t encoderHold(OutputFormat format, int width, int height);

/// The sentence for an operation (`verb`: "open", "crop", …) that would hold more than the machine allows.
std::string tooLargeFor(const std::string& verb);

/// Throws ConvertError "Failed to save X: <reason>" when `format` cannot store a `width` × `height` picture
/// (WebP at most 16383 pixels a side, JPEG 65500, GIF 65535) or its encoder would hold more than `budget`.
void ensureSavable(OutputFormat format, int width, int height, std::uint64_t budget);

} // namespace morphlane::ImageConverter
