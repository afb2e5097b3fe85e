#include "image/ImageLimits.h"

#include "engine/ConvertError.h"

#include <algorithm>
#include <optional>
#include <string>

namespace morphlane::ImageConverter {
namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The largest side a format can store, where it has one below what a source may claim.
std::optional<int> maxSide(OutputFormat format)
{
    switch (format) {
    case OutputFormat::webp: return 16383;
    case OutputFormat::jpeg: return 65500;
    case OutputFormat::gif: return 65535;
    default: return std::nullopt;
    }
}

std::string formatName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::webp: return "WebP";
    case OutputFormat::jpeg: return "JPEG";
    default: return label(format);
    }
}

std::uint64_t wholeRGBA(int width, int height)
{
    return std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) * 4;
}

} // namespace

bool mustBeComplete(const vips::VImage& header)
{
    return double(header.width()) * header.height() > maxFilledInPixels;
}

std::uint64_t pictureBytes(const vips::VImage& image)
{
    return std::uint64_t(VIPS_IMAGE_SIZEOF_IMAGE(image.get_image()));
}

std::uint64_t decoderHold(const vips::VImage& header)
{
    std::string loader;
    if (header.get_typeof(VIPS_META_LOADER) != 0)
        loader = header.get_string(VIPS_META_LOADER);
    const bool interlaced = header.get_typeof("interlaced") != 0 && header.get_int("interlaced") != 0;
    const bool streams = startsWith(loader, "jpegload") || startsWith(loader, "pngload") ||
                         startsWith(loader, "tiffload") || startsWith(loader, "ppmload") ||
                         startsWith(loader, "vipsload");
    if (streams && !interlaced)
        return 0;
    return std::max(pictureBytes(header), wholeRGBA(header.width(), header.height()));
}

std::uint64_t encoderHold(OutputFormat format, int width, int height)
{
    switch (format) {
    case OutputFormat::heic:
    case OutputFormat::webp:
    case OutputFormat::gif:
    case OutputFormat::bmp: return wholeRGBA(width, height);
    default: return 0;
    }
}

std::string tooLargeFor(const std::string& verb)
{
    return "There isn't enough memory to " + verb + " an image this large.";
}

void ensureSavable(OutputFormat format, int width, int height, std::uint64_t budget)
{
    const std::string failed = "Failed to save " + label(format) + ": ";
    if (const auto side = maxSide(format); side && std::max(width, height) > *side)
        throw ConvertError(failed + formatName(format) + " images can be at most " + std::to_string(*side) +
                           " pixels wide and high.");
    if (encoderHold(format, width, height) > budget)
        throw ConvertError(failed + "There isn't enough memory for an image this large.");
}

} // namespace morphlane::ImageConverter
