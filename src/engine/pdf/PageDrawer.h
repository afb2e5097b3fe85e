#pragma once
// Draws the pages of one PDF with poppler's own renderer, which can stop in the middle of a page: the C++
// interface draws a page to its end however long that takes.

#include "engine/PDFConverter.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PDFDoc;

namespace morphlane::PDFConverter {

/// The longest a page may take to draw: far beyond any page a person reads (those draw in well under a second),
/// short of a run that seems to hang.
constexpr std::chrono::milliseconds pageTimeLimit{20000};

/// convert with another drawing time limit.
std::vector<std::filesystem::path> convertWithPageTimeLimit(const std::filesystem::path& source, OutputFormat target,
                                                            double quality, const std::filesystem::path& dir,
                                                            const std::string& base, const Progress& progress,
                                                            std::chrono::milliseconds limit);

class PageDrawer final {
public:
    /// Opens `source` (a PDF poppler's C++ interface has opened already). Throws ConvertError "Couldn't open this
    /// PDF" when it cannot.
    explicit PageDrawer(const std::filesystem::path& source);
    ~PageDrawer();
    PageDrawer(const PageDrawer&) = delete;
    PageDrawer& operator=(const PageDrawer&) = delete;

    /// Page `index` (from 0) on white paper at `scale` pixels per point, its rotation applied, `width` × `height`
    /// pixels (its size at that scale); nothing when drawing has not ended after `limit`. Throws ConvertError
    /// "Failed to render page" when it gives no image.
    std::optional<PageBitmap> draw(int index, double scale, int width, int height, std::chrono::milliseconds limit);

private:
    std::unique_ptr<PDFDoc> m_document;
};

} // namespace morphlane::PDFConverter
