// The image module's table of entry points (core/Kinds.h).
#include "core/Kinds.h"

#include "image/ImageConverterDetail.h"
#include "image/VipsRuntime.h"

#include <vips/vips8>

namespace morphlane {
namespace {

std::set<std::string> writableTypes()
{
    std::set<std::string> found;
    try {
        ensureVips();
    } catch (const vips::VError&) {
        return found;
    }
    for (OutputFormat format : allOutputFormats) {
        const auto mime = imageMimeType(format);
        if (!mime)
            continue;
        // The saver libvips would pick for a file of this format's extension.
        const std::string name = "x." + fileExtension(format);
        if (vips_foreign_find_save(name.c_str()))
            found.insert(*mime);
        else
            vips_error_clear();
    }
    return found;
}

std::optional<PixelSize> uprightSize(const std::filesystem::path& file)
{
    try {
        ensureVips();
        // Opening a file in libvips reads its header only; pixels are decoded on demand.
        const vips::VImage image = ImageConverter::open(file, true);
        const int width = image.width();
        const int height = image.height();
        // The decoder's own reading of the orientation, so sizes agree with what it turns.
        if (vips_image_get_orientation_swap(image.get_image()))
            return PixelSize{double(height), double(width)};
        return PixelSize{double(width), double(height)};
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace
} // namespace morphlane

extern "C" __attribute__((visibility("default"))) const morphlane::kinds::ImageKind* morphlane_image_kind()
{
    using namespace morphlane;
    static const kinds::ImageKind table{
        .convert = &ImageConverter::convert,
        .makePDF = &ImageConverter::makePDF,
        .encodePixels = &ImageConverter::encodePixels,
        .thumbnail = &ImageConverter::thumbnail,
        .writableTypes = &writableTypes,
        .uprightSize = &uprightSize,
        .applyTool = &ImageTools::apply,
        .toolExtension = &ImageTools::outputExtension,
    };
    return &table;
}
