#include "engine/ImageTools.h"
#include "core/PathNames.h"

#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/Tools.h"
#include "image/ImageConverterDetail.h"
#include "image/ImageLimits.h"
#include "image/VipsRuntime.h"
#include "tools/ImageToolsDetail.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vips::VImage;

namespace morphlane::ImageTools {
namespace {

// Lossy formats are written at this fixed quality; the quality setting is for conversions only.
constexpr double toolQuality = 0.92;

// The source's own format when this machine can write it, else PNG.
OutputFormat outputFormat(const std::string& ext)
{
    for (OutputFormat format : allOutputFormats) {
        if (aliases(format).count(ext) != 0 && Capabilities::canWriteImage(format))
            return format;
    }
    return OutputFormat::png;
}

// 8-bit RGBA, alpha premultiplied, the way the border scan compares pixels.
std::vector<unsigned char> premultipliedRGBA(const VImage& image)
{
    VImage rgba = image;
    if (rgba.interpretation() != VIPS_INTERPRETATION_sRGB)
        rgba = rgba.colourspace(VIPS_INTERPRETATION_sRGB);
    if (!rgba.has_alpha())
        rgba = rgba.bandjoin_const({255});
    rgba = rgba.cast(VIPS_FORMAT_UCHAR).premultiply().cast(VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    void* memory = rgba.write_to_memory(&size);
    const auto* bytes = static_cast<unsigned char*>(memory);
    std::vector<unsigned char> pixels(bytes, bytes + size);
    g_free(memory);
    return pixels;
}

// What a tool that keeps the whole decoded picture does, for the sentence that refuses one too large to hold;
// nothing for the tools that do not keep it.
std::optional<std::string> holdingVerb(const Tool& tool)
{
    if (const auto* aspect = std::get_if<CropAspect>(&tool.value()))
        return ratio(*aspect) ? "crop" : "trim";
    if (const auto* op = std::get_if<RotateOp>(&tool.value()))
        return *op == RotateOp::flip ? "flip" : "rotate";
    return std::nullopt;
}

} // namespace

std::string outputExtension(const std::string& ext)
{
    return outputFormat(ext) == OutputFormat::png && ext != "png" ? std::string("png") : ext;
}

VImage autoTrim(const VImage& image)
{
    const int width = image.width();
    const int height = image.height();
    const double s = std::min(1.0, 1200.0 / std::max(width, height));
    const int W = std::max(1, int(width * s));
    const int H = std::max(1, int(height * s));

    std::vector<unsigned char> pixels;
    try {
        const VImage small =
            s < 1 ? image.thumbnail_image(W, VImage::option()->set("height", H)->set("size", VIPS_SIZE_FORCE)) : image;
        pixels = premultipliedRGBA(small);
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Out of memory");
    } catch (const std::bad_alloc&) {
        throw ConvertError("Out of memory");
    }
    if (pixels.size() != std::size_t(W) * std::size_t(H) * 4)
        throw ConvertError("Out of memory");

    const unsigned char* reference = pixels.data();
    const auto differs = [&](int x, int y) {
        const unsigned char* p = &pixels[(std::size_t(y) * std::size_t(W) + std::size_t(x)) * 4];
        int sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += std::abs(int(p[i]) - int(reference[i]));
        return sum > 30;
    };
    const auto rowDiffers = [&](int y) {
        for (int x = 0; x < W; ++x)
            if (differs(x, y))
                return true;
        return false;
    };
    const auto columnDiffers = [&](int x) {
        for (int y = 0; y < H; ++y)
            if (differs(x, y))
                return true;
        return false;
    };

    int top = 0;
    while (top < H && !rowDiffers(top))
        ++top;
    if (top == H)
        throw ConvertError("Nothing to trim");
    int bottom = H - 1;
    while (!rowDiffers(bottom))
        --bottom;
    int left = 0;
    while (!columnDiffers(left))
        ++left;
    int right = W - 1;
    while (!columnDiffers(right))
        --right;
    if (left <= 1 && top <= 1 && bottom >= H - 2 && right >= W - 2)
        throw ConvertError("No plain borders to trim");

    // The found box in full-size pixels with a margin of 2, inside the image, rounded outwards.
    const double x = std::max(0.0, left / s - 2);
    const double y = std::max(0.0, top / s - 2);
    const double x1 = std::min(double(width), x + (right - left + 1) / s + 4);
    const double y1 = std::min(double(height), y + (bottom - top + 1) / s + 4);
    const int cropX = int(std::floor(x));
    const int cropY = int(std::floor(y));
    const int cropW = int(std::ceil(x1)) - cropX;
    const int cropH = int(std::ceil(y1)) - cropY;
    if (cropW <= 0 || cropH <= 0)
        throw ConvertError("Couldn't trim this image");
    try {
        return image.extract_area(cropX, cropY, cropW, cropH);
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Couldn't trim this image");
    }
}

std::optional<PixelPoint> salientCenter(const VImage& image)
{
    if (image.width() < 2 && image.height() < 2)
        return std::nullopt;
    int x = 0;
    int y = 0;
    try {
        // The crop itself is not wanted, only where the attention strategy centred it.
        (void)image.smartcrop(1, 1,
                              VImage::option()
                                  ->set("interesting", VIPS_INTERESTING_ATTENTION)
                                  ->set("attention_x", &x)
                                  ->set("attention_y", &y));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
    // An attention map without any peak (a plain picture) reports its first cell, the origin.
    if (x == 0 && y == 0)
        return std::nullopt;
    return PixelPoint{double(x), double(y)};
}

VImage crop(const VImage& image, double ratio)
{
    const double w = image.width();
    const double h = image.height();
    const double cropW = w / ratio > h ? ratio * h : w;
    const double cropH = w / ratio > h ? h : w / ratio;
    if (std::abs(cropW - w) < 2 && std::abs(cropH - h) < 2)
        throw ConvertError("Already this shape");
    const PixelPoint centre = salientCenter(image).value_or(PixelPoint{w / 2, h / 2});
    const double x = std::floor(std::min(w - cropW, std::max(0.0, centre.x - cropW / 2)));
    const double y = std::floor(std::min(h - cropH, std::max(0.0, centre.y - cropH / 2)));
    try {
        return image.extract_area(int(x), int(y), int(std::floor(cropW)), int(std::floor(cropH)));
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Couldn't crop this image");
    }
}

PixelSize resizedSize(int width, int height, ResizeTarget target)
{
    const auto side = longSide(target);
    const double f = side ? double(*side) / std::max(width, height) : 0.5;
    if (side && f >= 0.999)
        throw ConvertError("Already smaller than " + fileSuffix(target));
    // std::round: halves away from zero; a picture never shrinks below one pixel.
    return PixelSize{std::max(1.0, std::round(width * f)), std::max(1.0, std::round(height * f))};
}

VImage resize(const VImage& image, ResizeTarget target)
{
    const PixelSize size = resizedSize(image.width(), image.height(), target);
    try {
        return image.thumbnail_image(int(size.width),
                                     VImage::option()->set("height", int(size.height))->set("size", VIPS_SIZE_FORCE));
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Couldn't process this image");
    }
}

VImage rotate(const VImage& image, RotateOp op)
{
    try {
        switch (op) {
        case RotateOp::left: return image.rot(VIPS_ANGLE_D270); // libvips turns clockwise
        case RotateOp::right: return image.rot(VIPS_ANGLE_D90);
        case RotateOp::half: return image.rot(VIPS_ANGLE_D180);
        case RotateOp::flip: return image.flip(VIPS_DIRECTION_HORIZONTAL);
        }
    } catch (const vips::VError&) {
        vips_error_clear();
    }
    throw ConvertError("Couldn't process this image");
}

fs::path apply(const fs::path& file, const Tool& tool, const ConvertOptions& options)
{
    return apply(file, tool, options, ImageConverter::memoryBudget());
}

fs::path apply(const fs::path& file, const Tool& tool, const ConvertOptions& options, std::uint64_t budget)
{
    const VImage header = ImageConverter::openSource(file);
    int width = std::max(1, header.width());
    int height = std::max(1, header.height());
    if (vips_image_get_orientation_swap(header.get_image()))
        std::swap(width, height);

    // A resize streams; the other tools keep the whole decoded picture, as they read it more than once. Both
    // are refused before decoding when that, with what the decoder keeps, is more than the machine allows.
    const auto* resizeTarget = std::get_if<ResizeTarget>(&tool.value());
    const std::optional<std::string> holdsToVerb = holdingVerb(tool);
    const std::uint64_t decoding = ImageConverter::decoderHold(header);
    const std::uint64_t holding = decoding + (holdsToVerb ? ImageConverter::pictureBytes(header) : 0);
    if (holding > budget)
        throw ConvertError(ImageConverter::tooLargeFor(decoding > budget ? "open" : *holdsToVerb));

    // Decode once, upright; a resize decodes straight to its size (shrink-on-load where the format allows).
    VImage image;
    try {
        if (resizeTarget) {
            const PixelSize size = resizedSize(width, height, *resizeTarget);
            image = ImageConverter::decodeUpright(file, 0, ImageConverter::mustBeComplete(header), int(size.width),
                                                  int(size.height));
        } else {
            image = ImageConverter::decodeFullSize(file, header);
        }
        if (holdsToVerb)
            image = image.copy_memory(); // these tools read the pixels more than once
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ConvertError("Couldn't decode this image");
    } catch (const std::bad_alloc&) {
        throw ConvertError("Couldn't decode this image");
    }

    if (const auto* aspect = std::get_if<CropAspect>(&tool.value())) {
        const auto r = ratio(*aspect);
        image = r ? crop(image, *r) : autoTrim(image);
    } else if (const auto* op = std::get_if<RotateOp>(&tool.value())) {
        image = rotate(image, *op);
    } else if (!resizeTarget) {
        throw ConvertError("Mute is for videos");
    }

    const std::string ext = lowerExtension(file);
    const OutputFormat format = outputFormat(ext);
    const std::string outExt = outputExtension(ext);
    const fs::path out = Converter::uniqueURL(outputFolder(file, options.outputDir),
                                              baseName(file) + " (" + tool.fileSuffix() + ")", outExt);

    // Only a resize still decodes while it encodes; the other tools hold decoded pixels already.
    const int checkSide = resizeTarget ? std::max(image.width(), image.height()) : 0;
    ImageConverter::saveDecoded(image, file, checkSide, format, toolQuality, !options.stripMetadata, out,
                                budget - holding);
    return out;
}

} // namespace morphlane::ImageTools
