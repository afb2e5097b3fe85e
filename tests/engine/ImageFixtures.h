#pragma once
// Small images made with libvips for the image tests, and helpers that read results back.

#include "engine/ConvertError.h"

#include <vips/vips8>

#include <filesystem>
#include <string>
#include <vector>

namespace morphlane::test {

/// A w × h sRGB picture: blue, with a red band across its top tenth (to tell the turns apart) and a
/// green band down its left tenth (to tell a mirror).
vips::VImage markedPicture(int width, int height);

/// Writes `markedPicture` as a JPEG carrying the given orientation and, when `cameraAndGps` is set, a camera
/// make, a capture date and a GPS latitude.
void writeMarkedJpeg(const std::filesystem::path& file, int width, int height, int orientation = 1,
                     bool cameraAndGps = false);

/// A w × h RGBA picture: its left half fully transparent (red underneath), its right half opaque green.
vips::VImage halfTransparent(int width, int height);

/// A white picture of `size` × `size` with a black square inside a white margin of `margin` pixels.
vips::VImage squareOnWhite(int size, int margin);

/// Saves `image` by the file name's extension (.jpg, .png, .heic, .gif, .bmp, .tif, .webp).
void save(const vips::VImage& image, const std::filesystem::path& file);

/// The image at `file`, fully decoded (random access).
vips::VImage load(const std::filesystem::path& file);

/// The pixel at (x, y), one value per band.
std::vector<double> pixel(const vips::VImage& image, int x, int y);

/// Whether the pixel is close to the colour (each band within `tolerance`; extra bands are ignored).
bool near(const std::vector<double>& pixel, const std::vector<double>& colour, double tolerance = 40);

/// The file's EXIF field (e.g. "exif-ifd0-Make"), or "" when it has none.
std::string exifField(const vips::VImage& image, const std::string& name);

/// The names of the files in `dir`, sorted (hidden ones included).
std::vector<std::string> fileNames(const std::filesystem::path& dir);

/// A PNG file whose header claims `width` × `height` RGB pixels followed by a few bytes of image data.
std::string pngClaiming(unsigned width, unsigned height);

/// Runs `call` and returns the ConvertError's sentence, or "" when it succeeded.
template <typename Call> std::string errorOf(Call&& call)
{
    try {
        call();
    } catch (const ConvertError& error) {
        return error.message();
    }
    return {};
}

} // namespace morphlane::test
