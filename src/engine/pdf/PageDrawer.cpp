#include "pdf/PageDrawer.h"

#include "engine/ConvertError.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

namespace morphlane::PDFConverter {

namespace {

/// When the page must be done; poppler asks between drawing operations (every few of them, and inside forms),
/// not in the middle of one.
struct Deadline {
    std::chrono::steady_clock::time_point end;
    bool passed = false;

    static bool check(void* data)
    {
        auto* deadline = static_cast<Deadline*>(data);
        if (!deadline->passed && std::chrono::steady_clock::now() >= deadline->end)
            deadline->passed = true;
        return deadline->passed;
    }
};

} // namespace

PageDrawer::PageDrawer(const std::filesystem::path& source)
    : m_document(std::make_unique<PDFDoc>(std::make_unique<GooString>(source.string())))
{
    if (!m_document->isOk())
        throw ConvertError("Couldn't open this PDF");
}

PageDrawer::~PageDrawer() = default;

std::optional<PageBitmap> PageDrawer::draw(int index, double scale, int width, int height,
                                           std::chrono::milliseconds limit)
{
    SplashColor paper = {0xff, 0xff, 0xff};
    SplashOutputDev output(splashModeRGB8, 4, false, paper, true);
    output.setFontAntialias(true);
    output.setFreeTypeHinting(true, false);
    output.setVectorAntialias(true);
    output.startDoc(m_document.get());
    Deadline deadline{std::chrono::steady_clock::now() + limit};
    m_document->displayPageSlice(&output, index + 1, 72 * scale, 72 * scale, 0, false, true, false, 0, 0, width, height,
                                 &Deadline::check, &deadline);
    if (deadline.passed)
        return std::nullopt;
    std::shared_ptr<SplashBitmap> bitmap(output.takeBitmap());
    if (!bitmap || bitmap->getWidth() != width || bitmap->getHeight() != height || bitmap->getMode() != splashModeRGB8)
        throw ConvertError("Failed to render page");
    PageBitmap page;
    page.width = width;
    page.height = height;
    page.stride = static_cast<std::size_t>(bitmap->getRowSize());
    // The pixels stay in poppler's bitmap, which the page owns: no second copy.
    page.pixels = std::shared_ptr<const std::uint8_t>(bitmap, bitmap->getDataPtr());
    return page;
}

} // namespace morphlane::PDFConverter
