#include "image/ImageConverterDetail.h"
#include "image/ImageLimits.h"

#include "engine/ConvertError.h"
#include "engine/Thumbnails.h"

#include <glib.h>

#include <cstring>

namespace morphlane::ImageConverter {

std::optional<ThumbnailImage> thumbnail(const std::filesystem::path& file, int maxPixels)
{
    try {
        // openSource refuses sources that claim more pixels than can be decoded.
        const vips::VImage header = openSource(file);
        vips::VImage image = deviceImage(decodeUpright(file, maxPixels, mustBeComplete(header)));
        if (image.bands() <= 2)
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (image.bands() == 3)
            image = image.bandjoin_const({255});
        else if (image.bands() > 4)
            image = image.extract_band(0, vips::VImage::option()->set("n", 4));
        std::size_t size = 0;
        void* pixels = image.write_to_memory(&size);
        ThumbnailImage out{image.width(), image.height(), std::vector<std::uint8_t>(size)};
        std::memcpy(out.rgba.data(), pixels, size);
        g_free(pixels);
        return out;
    } catch (const vips::VError&) {
        vips_error_clear();
    } catch (const ConvertError&) {
    }
    return std::nullopt;
}

} // namespace morphlane::ImageConverter
