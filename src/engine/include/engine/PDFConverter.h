#pragma once

#include "engine/OutputFormat.h"
#include "engine/Progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace poppler {
class page;
}

namespace morphlane::PDFConverter {

/// Turns a PDF into its text (`target` txt: "<base>.txt") or into page images in `target`'s format: one page
/// gives "<base>.<ext>" in `dir`; two or more pages give a new folder "<base> pages" in `dir` holding
/// "<base> - page N.<ext>" (N from 1), and only that folder is returned. A page the PDF lists but that cannot
/// be read, or whose box has no area to show, is passed over; a page over 2^26 pixels is refused. Names never replace
/// existing items. The pages are rendered and written on as many threads as there are cores (no more than pages), each
/// with its own document and one page bitmap at a time, in whatever order they finish. Progress: pages done / pages,
/// once per page image written, rising, on the calling thread and never after the call returns; none for text. Throws
/// ConvertError "Couldn't open this PDF", "This PDF is password protected", "This PDF has no pages" (images of a PDF
/// without pages), "Couldn't read the pages of this PDF" (not one of its pages could be read; nothing is left), the
/// render and encoder sentences, or the platform error when the folder or the text cannot be written. A page that fails
/// stops the pages after it and its error is thrown (the first failing page's, in page order); no pages folder is left.
/// A page still drawing after 20 seconds is stopped and left out while the others are written; then
/// "A page of this PDF takes too long to draw" is thrown, after the pages folder appeared with the other pages.
/// Synchronous, any thread.
std::vector<std::filesystem::path> convert(const std::filesystem::path& source, OutputFormat target, double quality,
                                           const std::filesystem::path& dir, const std::string& base,
                                           const Progress& progress);

/// An upright page image: 8-bit RGB, rows `stride` bytes apart.
struct PageBitmap {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::shared_ptr<const std::uint8_t> pixels;
};

/// Renders a page on white paper at `scale` pixels per point, its rotation applied (a quarter turn swaps
/// width and height); the pixel size is the page size times `scale`, truncated. Throws ConvertError "Out of
/// memory rendering page" when no bitmap of that size can be made (less than a pixel, more than 2^26 pixels), "Failed
/// to render page" when rendering gives no image.
PageBitmap render(const poppler::page& page, double scale);

} // namespace morphlane::PDFConverter
