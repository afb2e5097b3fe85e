#pragma once
// Internal to the engine: the libvips building blocks of ImageConverter that the image tools share.
// Includes libvips, so only the engine's own .cpp files (and its tests) include it.

#include "engine/OutputFormat.h"
#include "engine/Thumbnails.h"

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace morphlane::ImageConverter {

/// Opens the image at `file` for reading, header only; pixels are decoded on demand. Any file name works,
/// including names libvips would otherwise read as load options. A `complete` source fails to decode where its
/// data ends early instead of having the rest filled in (see mustBeComplete). Throws vips::VError.
vips::VImage open(const std::filesystem::path& file, bool sequential, bool complete = false);

/// Opens the source image at `file` as the converters and tools start (libvips started first, header only):
/// ConvertError "Couldn't read this image" when it does not open, "Couldn't decode this image" when it claims
/// more than maxClaimedPixels (ImageLimits.h). Opened `complete` when mustBeComplete says so.
vips::VImage openSource(const std::filesystem::path& file);

/// Decodes the image at `file` once, orientation applied, its longer side shrunk to at most `maxSide`
/// (shrink-on-load where the format allows it). `exactWidth`/`exactHeight`, when positive, force that size;
/// `complete` as for `open`. Throws vips::VError.
vips::VImage decodeUpright(const std::filesystem::path& file, int maxSide, bool complete, int exactWidth = 0,
                           int exactHeight = 0);

/// The whole image at `file` upright at full size, decoded once; `opened` is `open(file, …)`. Throws vips::VError.
vips::VImage decodeFullSize(const std::filesystem::path& file, const vips::VImage& opened);

/// Whether the whole image at `file` decodes at a longer side of at most `maxSide`; tells a broken source
/// from a failed write after `save` fails, as pixels are decoded while the encoder runs.
bool decodes(const std::filesystem::path& file, int maxSide);

/// An 8-bit (or 16-bit) RGB or grey image, as a PDF page and the flattening need.
vips::VImage deviceImage(const vips::VImage& image);

/// Whether `format` keeps transparency (png, heic, tiff, gif, webp).
bool keepsTransparency(OutputFormat format);

/// An opaque copy composited over white; the image itself when it has no alpha.
vips::VImage flatten(const vips::VImage& image);

/// The image's properties without the orientation and pixel-size keys (the pixels are upright and the size
/// may change); camera, date, location and the colour profile stay.
vips::VImage uprightMetadata(const vips::VImage& image);

/// The image without any copied property (EXIF, XMP, IPTC, comments); the colour profile stays, as it
/// belongs to the pixels.
vips::VImage withoutMetadata(const vips::VImage& image);

/// Encodes `image` as `format` with the lossy `quality` (0 to 1) into a new file `out` (see writeNewFile).
/// Writes the properties the image carries. Throws ConvertError "Can't write X on this computer" when no
/// encoder exists, "Failed to save X" when encoding or writing fails (nothing is left at `out` then), and
/// "Failed to save X: <reason>" when the format cannot hold the picture or its encoder would hold more than
/// `budget` bytes (ensureSavable).
void save(const vips::VImage& image, OutputFormat format, double quality, const std::filesystem::path& out,
          std::uint64_t budget);

/// Writes `image`, decoded from `source`, as `format` into the new file `out`: flattened onto white when the
/// format keeps no transparency, its properties kept upright (`keepMetadata`) or stripped. Throws as `save`;
/// when that fails and `checkSide` is positive, a source that does not decode at that longer side throws
/// "Couldn't decode this image" instead (pixels decoded while the encoder runs fail there). `budget` is the
/// memory left for the encoder.
void saveDecoded(vips::VImage image, const std::filesystem::path& source, int checkSide, OutputFormat format,
                 double quality, bool keepMetadata, const std::filesystem::path& out, std::uint64_t budget);

/// `convert` (engine/ImageConverter.h) holding at most `budget` bytes at once: a source whose decoder keeps
/// more of the picture than that is refused ("There isn't enough memory to open an image this large."), and
/// so is a target whose encoder would keep more than what is left ("Failed to save X: …").
void convert(const std::filesystem::path& source, OutputFormat target, double quality, std::optional<int> maxSide,
             bool keepMetadata, const std::filesystem::path& out, std::uint64_t budget);

/// The image at `file` upright as 8-bit sRGB with alpha, its longer side at most `maxPixels` (shrunk on load,
/// never enlarged). Nothing when the file does not open or decode, or claims more than maxSourcePixels.
std::optional<ThumbnailImage> thumbnail(const std::filesystem::path& file, int maxPixels);

} // namespace morphlane::ImageConverter
