#include "engine/ImageConverter.h"

#include "core/OutputFile.h"
#include "core/WriteFailure.h"
#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/NewFile.h"
#include "image/ImageConverterDetail.h"
#include "image/ImageLimits.h"
#include "image/VipsRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vips::VImage;

namespace morphlane::ImageConverter {
namespace {

// libvips reads "name[options]" as a file name followed by load options; such names go through a source,
// which takes the name literally.
bool readsAsOptions(const std::string& name)
{
    return !name.empty() && name.back() == ']';
}

// libvips' resolution when a file states none is 1 pixel per millimetre; 72 dpi is the convention instead.
constexpr double pixelsPerMmAt72dpi = 72.0 / 25.4;

bool hasUnknownResolution(const VImage& image)
{
    return image.xres() == 1.0 && image.yres() == 1.0;
}

std::string cantWrite(OutputFormat format)
{
    return "Can't write " + label(format) + " on this computer";
}

/// `image` with its pixels unpacked: CIELAB packed in 4 bytes (LABQ) as float CIELAB, Radiance as float RGB.
VImage unpacked(const VImage& image)
{
    switch (image.coding()) {
    case VIPS_CODING_LABQ: return image.LabQ2Lab();
    case VIPS_CODING_RAD: return image.rad2float();
    default: return image;
    }
}

void ensureWritable(OutputFormat format)
{
    if (!Capabilities::canWriteImage(format))
        throw ConvertError(cantWrite(format));
}

} // namespace

VImage deviceImage(const VImage& image)
{
    VImage out = unpacked(image);
    const auto interpretation = out.interpretation();
    const bool grey = interpretation == VIPS_INTERPRETATION_B_W || interpretation == VIPS_INTERPRETATION_GREY16;
    if (!grey && interpretation != VIPS_INTERPRETATION_sRGB)
        out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    else if (interpretation == VIPS_INTERPRETATION_GREY16)
        out = out.colourspace(VIPS_INTERPRETATION_B_W);
    if (out.format() != VIPS_FORMAT_UCHAR)
        out = out.cast(VIPS_FORMAT_UCHAR);
    return out;
}

bool decodes(const fs::path& source, int maxSide)
{
    try {
        (void)decodeUpright(source, maxSide, mustBeComplete(open(source, true))).min();
        return true;
    } catch (const vips::VError&) {
        vips_error_clear();
        return false;
    }
}

VImage open(const fs::path& file, bool sequential, bool complete)
{
    auto* options = VImage::option()
                        ->set("access", sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM)
                        ->set("fail_on", complete ? VIPS_FAIL_ON_TRUNCATED : VIPS_FAIL_ON_NONE);
    const std::string name = file.string();
    if (readsAsOptions(name))
        return VImage::new_from_source(vips::VSource::new_from_file(name.c_str()), "", options);
    return VImage::new_from_file(name.c_str(), options);
}

VImage openSource(const fs::path& file)
{
    ensureVips();
    VImage header;
    try {
        header = open(file, true);
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Couldn't read this image");
    }
    if (double(header.width()) * header.height() > maxClaimedPixels)
        throw ConvertError("Couldn't decode this image");
    if (mustBeComplete(header))
        header = open(file, true, true);
    return header;
}

VImage decodeUpright(const fs::path& file, int maxSide, bool complete, int exactWidth, int exactHeight)
{
    const bool exact = exactWidth > 0 && exactHeight > 0;
    auto* options = VImage::option()
                        ->set("height", exact ? exactHeight : maxSide)
                        ->set("size", exact ? VIPS_SIZE_FORCE : VIPS_SIZE_DOWN)
                        ->set("fail_on", complete ? VIPS_FAIL_ON_TRUNCATED : VIPS_FAIL_ON_NONE);
    const int width = exact ? exactWidth : maxSide;
    const std::string name = file.string();
    if (readsAsOptions(name))
        return VImage::thumbnail_source(vips::VSource::new_from_file(name.c_str()), width, options);
    return VImage::thumbnail(name.c_str(), width, options);
}

VImage decodeFullSize(const fs::path& file, const VImage& opened)
{
    const bool upright = vips_image_get_orientation(opened.get_image()) == 1;
    // Nothing to shrink or turn: the opened image gives the same pixels through a shorter pipeline.
    if (upright && opened.interpretation() != VIPS_INTERPRETATION_CMYK)
        return opened;
    return decodeUpright(file, std::max(opened.width(), opened.height()), mustBeComplete(opened));
}

bool keepsTransparency(OutputFormat format)
{
    switch (format) {
    case OutputFormat::png:
    case OutputFormat::heic:
    case OutputFormat::tiff:
    case OutputFormat::gif:
    case OutputFormat::webp: return true;
    default: return false;
    }
}

VImage flatten(const VImage& image)
{
    // CIELAB and the other colorimetric spaces are made sRGB first: not every saver of an opaque format converts
    // them (the BMP saver writes their numbers as they are), and white is 255 (or 65535) on every band only in
    // RGB and grey. A packed CIELAB TIFF (LABQ) would otherwise count its packing as a fourth band, read as alpha.
    VImage in = unpacked(image);
    switch (in.interpretation()) {
    case VIPS_INTERPRETATION_LAB:
    case VIPS_INTERPRETATION_LABS:
    case VIPS_INTERPRETATION_LCH:
    case VIPS_INTERPRETATION_CMC:
    case VIPS_INTERPRETATION_XYZ:
    case VIPS_INTERPRETATION_YXY: in = deviceImage(in); break;
    default: break;
    }
    if (!in.has_alpha())
        return in;
    if (in.interpretation() == VIPS_INTERPRETATION_CMYK ||
        (in.format() != VIPS_FORMAT_UCHAR && in.format() != VIPS_FORMAT_USHORT))
        in = deviceImage(in);
    const double white = in.format() == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
    return in.flatten(VImage::option()
                          ->set("background", std::vector<double>(std::size_t(in.bands() - 1), white))
                          ->set("max_alpha", white));
}

VImage uprightMetadata(const VImage& image)
{
    VImage out = image.copy();
    for (const char* key :
         {VIPS_META_ORIENTATION, "exif-ifd0-Orientation", "exif-ifd2-PixelXDimension", "exif-ifd2-PixelYDimension"})
        out.remove(key);
    return out;
}

VImage withoutMetadata(const VImage& image)
{
    VImage out = image.copy();
    std::unique_ptr<gchar*, decltype(&g_strfreev)> fields(vips_image_get_fields(out.get_image()), &g_strfreev);
    for (gchar** field = fields.get(); field && *field; ++field) {
        const std::string name(*field);
        const bool copied = name.rfind("exif-", 0) == 0 || name == VIPS_META_XMP_NAME || name == VIPS_META_IPTC_NAME ||
                            name == VIPS_META_ORIENTATION || name == VIPS_META_IMAGEDESCRIPTION ||
                            name.find("comment") != std::string::npos;
        if (copied)
            out.remove(name.c_str());
    }
    return out;
}

namespace {

// The libvips saver of each image format ("…save"; "…save_buffer" encodes into memory); none for other formats.
const char* saverName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::jpeg: return "jpegsave";
    case OutputFormat::png: return "pngsave";
    case OutputFormat::heic: return "heifsave";
    case OutputFormat::tiff: return "tiffsave";
    case OutputFormat::gif: return "gifsave";
    case OutputFormat::webp: return "webpsave";
    case OutputFormat::bmp: return "magicksave";
    default: return nullptr;
    }
}

/// An image ready for its saver: the checks that need no pixels passed, and a resolution set.
struct Encoding {
    VImage image;
    OutputFormat format;
    const char* saver;
    int q;      // lossy quality, 1 to 100
    bool strip; // nothing to carry: the encoder is told to add no metadata block of its own either
};

Encoding prepare(const VImage& input, OutputFormat format, double quality, std::uint64_t budget)
{
    ensureWritable(format);
    ensureSavable(format, input.width(), input.height(), budget);
    const char* saver = saverName(format);
    if (!saver)
        throw ConvertError(cantWrite(format));
    VImage image = input;
    if (hasUnknownResolution(image))
        image = image.copy(VImage::option()->set("xres", pixelsPerMmAt72dpi)->set("yres", pixelsPerMmAt72dpi));
    const bool carries = image.get_typeof(VIPS_META_ICC_NAME) != 0 || image.get_typeof(VIPS_META_EXIF_NAME) != 0 ||
                         image.get_typeof(VIPS_META_XMP_NAME) != 0 || image.get_typeof(VIPS_META_IPTC_NAME) != 0;
    return {image, format, saver, std::clamp(int(std::lround(quality * 100)), 1, 100), !carries};
}

vips::VOption* saverOptions(const Encoding& encoding)
{
    vips::VOption* options = VImage::option()->set("in", encoding.image)->set("strip", encoding.strip);
    switch (encoding.format) {
    case OutputFormat::jpeg:
    case OutputFormat::webp: return options->set("Q", encoding.q);
    case OutputFormat::heic:
        return options->set("Q", encoding.q)->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC);
    case OutputFormat::bmp: return options->set("format", "bmp");
    default: return options;
    }
}

} // namespace

fs::path save(const VImage& input, OutputFormat format, double quality, const fs::path& out, std::uint64_t budget)
{
    const Encoding encoding = prepare(input, format, quality, budget);
    try {
        return writeNewFile(out, [&](const fs::path& temporary) {
            try {
                VImage::call(encoding.saver, saverOptions(encoding)->set("filename", temporary.c_str()));
            } catch (const vips::VError& error) {
                // libvips tells a refused write only in words; the write rule needs the system's error.
                if (const std::optional<int> refused = refusedWriteIn(error.what())) {
                    vips_error_clear();
                    throw WriteFailure(*refused);
                }
                throw;
            }
        });
    } catch (const ConvertError&) {
        throw;
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Failed to save " + label(format));
    } catch (const std::exception&) {
        throw ConvertError("Failed to save " + label(format));
    }
}

fs::path saveDecoded(VImage image, const fs::path& source, int checkSide, OutputFormat format, double quality,
                     bool keepMetadata, const fs::path& out, std::uint64_t budget)
{
    if (!keepsTransparency(format))
        image = flatten(image);
    image = keepMetadata ? uprightMetadata(image) : withoutMetadata(image);
    // Refusals that need no pixels come first, so that they are not taken for a source that fails to decode.
    ensureWritable(format);
    ensureSavable(format, image.width(), image.height(), budget);
    try {
        return save(image, format, quality, out, budget);
    } catch (const ConvertError&) {
        // Pixels are decoded while the encoder runs, so a broken source shows up here.
        if (checkSide > 0 && !decodes(source, checkSide))
            throw ConvertError("Couldn't decode this image");
        throw;
    }
}

fs::path convert(const fs::path& source, OutputFormat target, double quality, std::optional<int> maxSide,
                 bool keepMetadata, const fs::path& out)
{
    return convert(source, target, quality, maxSide, keepMetadata, out, memoryBudget());
}

fs::path convert(const fs::path& source, OutputFormat target, double quality, std::optional<int> maxSide,
                 bool keepMetadata, const fs::path& out, std::uint64_t budget)
{
    const VImage header = openSource(source);
    const int longest = std::max({header.width(), header.height(), 1});
    const int limit = std::max(1, maxSide ? std::min(*maxSide, longest) : longest);
    // The decoder streams rows into the encoder unless either of them keeps the whole picture.
    const std::uint64_t decoding = decoderHold(header);
    if (decoding > budget)
        throw ConvertError(tooLargeFor("open"));

    VImage image;
    try {
        image =
            limit == longest ? decodeFullSize(source, header) : decodeUpright(source, limit, mustBeComplete(header));
    } catch (const vips::VError&) {
        vips_error_clear();
        image = header; // full size, stored orientation
    }
    return saveDecoded(image, source, limit, target, quality, keepMetadata, out, budget - decoding);
}

fs::path encodePixels(const std::uint8_t* pixels, int width, int height, int bands, std::size_t stride,
                      OutputFormat target, double quality, const fs::path& out)
{
    if (!pixels || width <= 0 || height <= 0 || (bands != 3 && bands != 4) ||
        stride < std::size_t(width) * std::size_t(bands))
        throw std::invalid_argument("encodePixels: not a valid 8-bit RGB or RGBA buffer");
    ensureVips();
    const std::size_t row = std::size_t(width) * std::size_t(bands);
    std::vector<std::uint8_t> packed;
    const std::uint8_t* data = pixels;
    if (stride != row) {
        packed.resize(row * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(packed.data() + row * std::size_t(y), pixels + stride * std::size_t(y), row);
        data = packed.data();
    }
    VImage image = VImage::new_from_memory(const_cast<std::uint8_t*>(data), row * std::size_t(height), width, height,
                                           bands, VIPS_FORMAT_UCHAR);
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (!keepsTransparency(target))
        image = flatten(image);
    // Encoded in memory and written by the engine itself: renderers encode on several threads at once, and
    // libvips' words for a refused write, in its one error buffer for all threads, could belong to another page.
    const Encoding encoding = prepare(image, target, quality, memoryBudget());
    VipsBlob* encoded = nullptr;
    try {
        VImage::call((std::string(encoding.saver) + "_buffer").c_str(),
                     saverOptions(encoding)->set("buffer", &encoded));
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Failed to save " + label(target));
    }
    const std::unique_ptr<VipsArea, decltype(&vips_area_unref)> blob(VIPS_AREA(encoded), &vips_area_unref);
    return writeNewFile(out, [&](const fs::path& temporary) {
        OutputFile file(temporary);
        file.write(blob->data, blob->length);
        file.close();
    });
}

} // namespace morphlane::ImageConverter
