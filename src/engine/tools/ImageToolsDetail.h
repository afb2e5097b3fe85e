#pragma once
// Internal to the engine: the image tools' operations on decoded libvips images. Each throws ConvertError
// with its own sentence; none writes anything.

#include "engine/ConvertOptions.h"
#include "engine/Tool.h"
#include "engine/Tools.h"

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace morphlane::ImageTools {

/// A point in pixels, origin at the top left.
struct PixelPoint {
    double x = 0;
    double y = 0;
};

/// The image without its borders of one plain colour (the top-left pixel's), plus a 2-pixel margin. Throws
/// "Nothing to trim", "No plain borders to trim", "Out of memory" or "Couldn't trim this image".
vips::VImage autoTrim(const vips::VImage& image);

/// The centre of what draws the eye (libvips' attention strategy), or nothing when nothing stands out.
std::optional<PixelPoint> salientCenter(const vips::VImage& image);

/// The largest crop of width-to-height `ratio`, centred on the subject and kept inside the image. Throws
/// "Already this shape" or "Couldn't crop this image".
vips::VImage crop(const vips::VImage& image, double ratio);

/// The size `target` gives an image of `width` × `height`. Throws "Already smaller than …" when the long side
/// already is within 0.1 % of the target or below it.
PixelSize resizedSize(int width, int height, ResizeTarget target);

/// The image scaled to `resizedSize`. Throws like `resizedSize`, or "Couldn't process this image".
vips::VImage resize(const vips::VImage& image, ResizeTarget target);

/// `apply` (engine/ImageTools.h) holding at most `budget` bytes at once: a tool that keeps the whole picture
/// (crop, trim, rotate, flip) on a picture larger than that, with what the decoder keeps, is refused before
/// anything is decoded ("There isn't enough memory to crop an image this large."); a resize streams and only
/// its decoder and encoder count.
std::filesystem::path apply(const std::filesystem::path& file, const Tool& tool, const ConvertOptions& options,
                            std::uint64_t budget);

/// The image turned a quarter left or right, half round, or mirrored left to right. Throws "Couldn't process
/// this image".
vips::VImage rotate(const vips::VImage& image, RotateOp op);

} // namespace morphlane::ImageTools
