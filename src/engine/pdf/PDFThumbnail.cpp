#include "pdf/PDFThumbnail.h"

#include "engine/ConvertError.h"
#include "engine/PDFConverter.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace morphlane::PDFThumbnail {

std::optional<ThumbnailImage> render(const std::filesystem::path& file, int maxPixels)
{
    // Poppler reports recoverable damage on stderr; a preview has nothing to report.
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });

    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    if (!document || document->is_locked() || document->pages() < 1)
        return std::nullopt;
    std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page)
        return std::nullopt;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const double longer = std::max(box.width(), box.height());
    if (!(longer > 0))
        return std::nullopt;
    try {
        const PDFConverter::PageBitmap bitmap = PDFConverter::render(*page, maxPixels / longer);
        ThumbnailImage image{bitmap.width, bitmap.height,
                             std::vector<std::uint8_t>(std::size_t(bitmap.width) * std::size_t(bitmap.height) * 4)};
        for (int y = 0; y < bitmap.height; ++y) {
            const std::uint8_t* row = bitmap.pixels.get() + bitmap.stride * std::size_t(y);
            std::uint8_t* out = image.rgba.data() + std::size_t(y) * std::size_t(bitmap.width) * 4;
            for (int x = 0; x < bitmap.width; ++x) {
                std::copy_n(row + x * 3, 3, out + x * 4);
                out[x * 4 + 3] = 255;
            }
        }
        return image;
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

} // namespace morphlane::PDFThumbnail
