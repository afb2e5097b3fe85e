#include "engine/Thumbnails.h"

#include "image/ImageConverterDetail.h"
#include "media/VideoThumbnail.h"
#include "pdf/PDFThumbnail.h"

#include <exception>

namespace morphlane {

std::optional<ThumbnailImage> renderThumbnail(const std::filesystem::path& file, FileKind kind, int maxPixels)
{
    if (maxPixels < 1)
        return std::nullopt;
    // Previews are best effort: whatever goes wrong leaves the caller's placeholder in place.
    try {
        switch (kind) {
        case FileKind::image: return ImageConverter::thumbnail(file, maxPixels);
        case FileKind::pdf: return PDFThumbnail::render(file, maxPixels);
        case FileKind::video: return VideoThumbnail::render(file, maxPixels);
        case FileKind::document:
        case FileKind::audio:
        case FileKind::unsupported: break;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace morphlane
