// Which shared objects an engine call brings into the process. A program of its own that links the engine's public
// library only, as the application does: the kinds are loaded on first use, each with its own libraries, and a
// run that only touches PDFs never maps libvips or FFmpeg.
#include "TestSupport.h"

#include "engine/Compressor.h"
#include "engine/ConvertError.h"
#include "engine/ConvertOptions.h"
#include "engine/Converter.h"
#include "engine/FileKind.h"
#include "engine/ImageConverter.h"
#include "engine/ImageTools.h"
#include "engine/OutputFormat.h"
#include "engine/PDFTools.h"
#include "engine/Thumbnails.h"

#include <gtest/gtest.h>
#include <link.h>

#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane;

namespace {

// The file names of every shared object mapped in this process.
std::set<std::string> loadedObjects()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::set<std::string>*>(data)->insert(fs::path(info->dlpi_name).filename().string());
            return 0;
        },
        &names);
    return names;
}

// Whether a shared object named `prefix` followed by "." or "-" (libpoppler, libpoppler-cpp) is loaded, so that
// libmorphlane-pdf is not taken for libmorphlane-pdfpages.
bool isLoaded(const std::string& prefix)
{
    for (const std::string& name : loadedObjects())
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
            (name[prefix.size()] == '.' || name[prefix.size()] == '-'))
            return true;
    return false;
}

// A PDF of `pages` empty pages, written by hand so that making it loads nothing.
std::string emptyPDF(int pages)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i)
        objects.emplace_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    return test::pdfFromObjects(objects);
}

// A 4 × 3 picture in the portable pixmap format.
std::string smallPixmap()
{
    return "P6\n4 3\n255\n" + std::string(4 * 3 * 3, '\x80');
}

} // namespace

// One process, one walk: what is loaded stays loaded, so the order of the steps is the test.
TEST(KindLoading, EachKindIsLoadedWhenFirstUsedAndNotBefore)
{
    const std::vector<std::string> heavy = {"libmorphlane-image",
                                            "libmorphlane-pdf",
                                            "libmorphlane-pdfpages",
                                            "libmorphlane-media",
                                            "libmorphlane-document",
                                            "libvips",
                                            "libqpdf",
                                            "libpoppler",
                                            "libavcodec",
                                            "libavformat",
                                            "libzip",
                                            "libgsf"};
    for (const std::string& library : heavy)
        EXPECT_FALSE(isLoaded(library)) << library << " is loaded at start";

    test::TempDir dir;
    test::writeFile(dir / "a.pdf", emptyPDF(2));
    test::writeFile(dir / "b.pdf", emptyPDF(3));
    ConvertOptions options;
    options.outputDir = dir.path();
    const fs::path merged = Converter::mergePDFs({dir / "a.pdf", dir / "b.pdf"}, options);
    EXPECT_TRUE(fs::is_regular_file(merged));
    const fs::path rotated = PDFTools::rotate(dir / "a.pdf", RotateOp::right, options);
    EXPECT_TRUE(fs::is_regular_file(rotated));
    Compressor::shrinkPDF(dir / "b.pdf", CompressionLevel::balanced, dir / "smaller.pdf");
    EXPECT_TRUE(fs::is_regular_file(dir / "smaller.pdf"));
    EXPECT_TRUE(isLoaded("libmorphlane-pdf"));
    EXPECT_TRUE(isLoaded("libqpdf"));
    for (const char* library : {"libmorphlane-pdfpages", "libpoppler", "libmorphlane-image", "libvips",
                                "libmorphlane-media", "libavcodec", "libmorphlane-document", "libgsf"})
        EXPECT_FALSE(isLoaded(library)) << library << " is loaded by merging, turning and shrinking PDFs";

    // A page's picture needs poppler, and nothing of images, sound or documents.
    const auto page = renderThumbnail(dir / "b.pdf", FileKind::pdf, 16);
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(isLoaded("libmorphlane-pdfpages"));
    EXPECT_TRUE(isLoaded("libpoppler"));
    for (const char* library : {"libmorphlane-image", "libvips", "libmorphlane-media", "libmorphlane-document"})
        EXPECT_FALSE(isLoaded(library)) << library << " is loaded by a PDF page's preview";

    // What the ring asks of a photo or a screenshot it only shows (a tool's result name, whether it shrinks) needs
    // no image library.
    for (const std::string ext : {"jpg", "jpeg", "png"}) {
        EXPECT_EQ(ImageTools::outputExtension(ext), ext);
        EXPECT_TRUE(Compressor::canShrink(dir / ("photo." + ext), FileKind::image)) << ext;
    }
    EXPECT_FALSE(isLoaded("libmorphlane-image")) << "loaded by what the ring asks of a JPEG or PNG";

    test::writeFile(dir / "c.ppm", smallPixmap());
    const fs::path png =
        ImageConverter::convert(dir / "c.ppm", OutputFormat::png, 0.8, std::nullopt, false, dir / "c.png");
    EXPECT_TRUE(fs::is_regular_file(png));
    const auto thumbnail = renderThumbnail(png, FileKind::image, 16);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->width, 4);
    EXPECT_TRUE(isLoaded("libmorphlane-image"));
    EXPECT_TRUE(isLoaded("libvips"));
    for (const char* library : {"libmorphlane-media", "libavcodec", "libmorphlane-document"})
        EXPECT_FALSE(isLoaded(library)) << library << " is loaded by images and PDFs";
}
