#include "engine/PDFConverter.h"

#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/ImageConverter.h"
#include "engine/NewFile.h"
#include "pdf/PDFFile.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace fs = std::filesystem;

namespace morphlane::PDFConverter {
namespace {

// Larger bitmaps are refused instead of letting the renderer's allocation fail (about 800 MB of RGB).
constexpr double maxPagePixels = double(1 << 28);

using PopplerDocument = std::unique_ptr<poppler::document>;
using PopplerPage = std::unique_ptr<poppler::page>;

// Poppler reports recoverable damage on stderr; the engine answers with its own sentences instead.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

PopplerDocument openPages(const fs::path& source)
{
    silencePoppler();
    PopplerDocument document(poppler::document::load_from_file(source.string()));
    if (!document)
        throw ConvertError("Couldn't open this PDF");
    if (document->is_locked())
        throw ConvertError("This PDF is password protected");
    return document;
}

std::string documentText(const poppler::document& document)
{
    std::string text;
    for (int i = 0; i < document.pages(); ++i) {
        PopplerPage page(document.create_page(i));
        if (!page)
            continue;
        if (i > 0)
            text += '\n';
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        // Poppler ends every page with blank lines and a form feed; pages are joined by one line break.
        auto end = utf8.end();
        while (end != utf8.begin() && (end[-1] == '\f' || end[-1] == '\n'))
            --end;
        text.append(utf8.begin(), end);
    }
    return text;
}

} // namespace

PageBitmap render(const poppler::page& page, double scale)
{
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    double width = box.width() * scale;
    double height = box.height() * scale;
    const auto orientation = page.orientation();
    if (orientation == poppler::page::landscape || orientation == poppler::page::seascape)
        std::swap(width, height);
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > INT_MAX ||
        height > INT_MAX || std::trunc(width) * std::trunc(height) > maxPagePixels)
        throw ConvertError("Out of memory rendering page");

    PageBitmap bitmap;
    bitmap.width = static_cast<int>(width);
    bitmap.height = static_cast<int>(height);

    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_rgb24);
    renderer.set_paper_color(0xffffffff);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing |
                              poppler::page_renderer::text_hinting);
    auto image = std::make_shared<poppler::image>(
        renderer.render_page(&page, 72 * scale, 72 * scale, 0, 0, bitmap.width, bitmap.height));
    if (!image->is_valid() || image->width() != bitmap.width || image->height() != bitmap.height ||
        image->format() != poppler::image::format_rgb24)
        throw ConvertError("Failed to render page");
    bitmap.stride = static_cast<std::size_t>(image->bytes_per_row());
    // The pixels stay in poppler's image, which the bitmap owns: no second copy of the page.
    bitmap.pixels =
        std::shared_ptr<const std::uint8_t>(image, reinterpret_cast<const std::uint8_t*>(image->const_data()));
    return bitmap;
}

std::vector<fs::path> convert(const fs::path& source, OutputFormat target, double quality, const fs::path& dir,
                              const std::string& base, const Progress& progress)
{
    std::size_t pageCount = 0;
    {
        auto structure = PDFFile::open(source, "Couldn't open this PDF", "This PDF is password protected");
        pageCount = QPDFPageDocumentHelper(*structure).getAllPages().size();
    }
    PopplerDocument document = openPages(source);

    if (target == OutputFormat::txt) {
        const std::string text = documentText(*document);
        const fs::path out = Converter::uniqueURL(dir, base, "txt");
        writeNewFile(out, [&](const fs::path& temporary) {
            std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
            stream.exceptions(std::ios::failbit | std::ios::badbit);
            stream.write(text.data(), static_cast<std::streamsize>(text.size()));
            stream.close();
        });
        return {out};
    }

    if (pageCount == 0)
        throw ConvertError("This PDF has no pages");
    fs::path pageFolder = dir;
    if (pageCount >= 2) {
        pageFolder = Converter::uniqueURL(dir, base + " pages", "");
        fs::create_directories(pageFolder);
    }

    std::vector<fs::path> written;
    for (std::size_t i = 0; i < pageCount; ++i) {
        PopplerPage page(document->create_page(static_cast<int>(i)));
        if (!page)
            continue;
        const std::string name = pageCount == 1 ? base : base + " - page " + std::to_string(i + 1);
        const fs::path out = Converter::uniqueURL(pageFolder, name, fileExtension(target));
        const PageBitmap bitmap = render(*page, 2);
        ImageConverter::encodePixels(bitmap.pixels.get(), bitmap.width, bitmap.height, 3, bitmap.stride, target,
                                     quality, out);
        written.push_back(out);
        if (progress)
            progress(double(i + 1) / double(pageCount));
    }
    // Every page passed over: no result is no success. The pages folder made above is empty then.
    if (written.empty()) {
        if (pageCount >= 2) {
            std::error_code ignored;
            fs::remove(pageFolder, ignored);
        }
        throw ConvertError("Couldn't read the pages of this PDF");
    }
    if (pageCount >= 2)
        return {pageFolder};
    return written;
}

} // namespace morphlane::PDFConverter
