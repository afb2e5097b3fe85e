#include "engine/PDFConverter.h"
#include "ImageFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "pdf/PageDrawer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <thread>
#include <vips/vips8>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;

namespace {

using Rgb8 = std::array<int, 3>;

Rgb8 pixelAt(const PDFConverter::PageBitmap& bitmap, int x, int y)
{
    const std::uint8_t* p = bitmap.pixels.get() + std::size_t(y) * bitmap.stride + std::size_t(x) * 3;
    return {p[0], p[1], p[2]};
}

bool isRed(Rgb8 c)
{
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

bool isWhite(Rgb8 c)
{
    return c[0] > 245 && c[1] > 245 && c[2] > 245;
}

PDFConverter::PageBitmap renderFirstPage(const fs::path& file)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    std::unique_ptr<poppler::page> page(document->create_page(0));
    return PDFConverter::render(*page, 2);
}

/// The first page as the conversion draws it (poppler's own renderer, which can stop a page).
PDFConverter::PageBitmap drawFirstPage(const fs::path& file)
{
    // The C++ interface's document keeps poppler's settings alive while the page is drawn.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    std::unique_ptr<poppler::page> page(document->create_page(0));
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const bool turned =
        page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape;
    const int width = static_cast<int>((turned ? box.height() : box.width()) * 2);
    const int height = static_cast<int>((turned ? box.width() : box.height()) * 2);
    PDFConverter::PageDrawer drawer(file);
    auto bitmap = drawer.draw(0, 2, width, height, std::chrono::seconds(60));
    if (!bitmap)
        throw std::runtime_error("page not drawn");
    return *bitmap;
}

struct RenderCase {
    std::optional<int> own;
    std::optional<int> inherited;
    int width, height;    // pixels
    int markerX, markerY; // where the red square of the page's unrotated top-left corner shows
};

class PDFRenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(PDFRenderTest, PagesShowUprightOnWhitePaper)
{
    const RenderCase& c = GetParam();
    TempDir dir;
    FixturePage page;
    page.width = 200;
    page.height = 300;
    page.rotate = c.own;
    page.marker = true;
    FixturePDF fixture;
    fixture.pages = {page};
    fixture.inheritedRotate = c.inherited;
    writePDF(dir / "p.pdf", fixture);

    // Previews draw with the C++ interface, conversions with poppler's renderer: both show the page upright.
    for (const auto& bitmap : {renderFirstPage(dir / "p.pdf"), drawFirstPage(dir / "p.pdf")}) {
        ASSERT_EQ(bitmap.width, c.width);
        ASSERT_EQ(bitmap.height, c.height);
        EXPECT_TRUE(isRed(pixelAt(bitmap, c.markerX, c.markerY)));
        EXPECT_TRUE(isWhite(pixelAt(bitmap, c.width - 1 - c.markerX, c.height - 1 - c.markerY)));
        EXPECT_TRUE(isWhite(pixelAt(bitmap, c.width / 2, c.height / 2)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rotations, PDFRenderTest,
                         testing::Values(RenderCase{std::nullopt, std::nullopt, 400, 600, 100, 100},
                                         RenderCase{90, std::nullopt, 600, 400, 500, 100},
                                         RenderCase{180, std::nullopt, 400, 600, 300, 500},
                                         RenderCase{270, std::nullopt, 600, 400, 100, 300},
                                         RenderCase{std::nullopt, 90, 600, 400, 500, 100},
                                         RenderCase{0, 90, 400, 600, 100, 100}));

TEST(PDFRender, PixelSizesAreTruncated)
{
    TempDir dir;
    FixturePage page;
    page.width = 100.7;
    page.height = 50.3;
    FixturePDF fixture;
    fixture.pages = {page};
    writePDF(dir / "p.pdf", fixture);

    const auto bitmap = renderFirstPage(dir / "p.pdf");

    EXPECT_EQ(bitmap.width, 201);
    EXPECT_EQ(bitmap.height, 100);
}

std::vector<fs::path> convert(const fs::path& source, OutputFormat target, std::vector<double>* progress = nullptr)
{
    return PDFConverter::convert(source, target, 0.8, source.parent_path(), source.stem().string(),
                                 [progress](double p) {
                                     if (progress)
                                         progress->push_back(p);
                                 });
}

vips::VImage readImage(const fs::path& file)
{
    return vips::VImage::new_from_file(file.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
}

TEST(PDFConvert, OnePageIsOneImageBesideTheSource)
{
    TempDir dir;
    FixturePage page = textPage("Report");
    page.marker = true;
    FixturePDF fixture;
    fixture.pages = {page};
    writePDF(dir / "Report.pdf", fixture);

    std::vector<double> progress;
    EXPECT_EQ(convert(dir / "Report.pdf", OutputFormat::png, &progress), std::vector<fs::path>{dir / "Report.png"});
    EXPECT_EQ(progress, std::vector<double>{1});
    EXPECT_EQ(convert(dir / "Report.pdf", OutputFormat::png), std::vector<fs::path>{dir / "Report 2.png"});
    const vips::VImage image = readImage(dir / "Report.png");
    EXPECT_EQ(image.width(), 1224);
    EXPECT_EQ(image.height(), 1584);
    const std::vector<double> corner = image.getpoint(50, 50);
    EXPECT_GT(corner[0], 200);
    EXPECT_LT(corner[1], 60);
}

TEST(PDFConvert, SeveralPagesGoIntoANewPagesFolder)
{
    TempDir dir;
    writeTextPDF(dir / "Report.pdf", {"one", "two", "three", "four"});

    std::vector<double> progress;
    EXPECT_EQ(convert(dir / "Report.pdf", OutputFormat::jpeg, &progress), std::vector<fs::path>{dir / "Report pages"});
    EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(fileNames(dir / "Report pages"),
              (std::vector<std::string>{"Report - page 1.jpg", "Report - page 2.jpg", "Report - page 3.jpg",
                                        "Report - page 4.jpg"}));
    EXPECT_EQ(readImage(dir / "Report pages" / "Report - page 2.jpg").width(), 1224);

    EXPECT_EQ(convert(dir / "Report.pdf", OutputFormat::jpeg), std::vector<fs::path>{dir / "Report pages 2"});
}

TEST(PDFConvert, NoPageImageIsAnErrorAndLeavesNothing)
{
    TempDir dir;
    writePDF(dir / "empty.pdf", FixturePDF{});
    // Pages in the page tree, but a page count of 0 in its root: the renderer gives none of them.
    writeTextPDF(dir / "whole.pdf", {"one", "two"});
    std::string bytes = readFile(dir / "whole.pdf");
    const std::size_t count = bytes.find("/Count 2");
    ASSERT_NE(count, std::string::npos);
    bytes[count + 7] = '0';
    writeFile(dir / "hidden.pdf", bytes);
    fs::remove(dir / "whole.pdf");

    const struct {
        const char* file;
        const char* sentence;
    } cases[] = {{"empty.pdf", "This PDF has no pages"}, {"hidden.pdf", "Couldn't read the pages of this PDF"}};
    for (const auto& c : cases)
        for (OutputFormat target : {OutputFormat::png, OutputFormat::jpeg}) {
            std::vector<double> progress;
            try {
                convert(dir / c.file, target, &progress);
                ADD_FAILURE() << c.file << " converted";
            } catch (const ConvertError& error) {
                EXPECT_EQ(error.message(), c.sentence) << c.file;
            }
            EXPECT_TRUE(progress.empty());
        }
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"empty.pdf", "hidden.pdf"}));
}

TEST(PDFConvert, TextOfAllPagesInOrder)
{
    TempDir dir;
    writeTextPDF(dir / "Notes.pdf", {"First page words", "Second page (words) \xe9t\xe9"});
    FixturePDF scan;
    FixturePage picture;
    picture.image = photoImage(60, 40);
    scan.pages = {picture};
    writePDF(dir / "Scan.pdf", scan);

    std::vector<double> progress;
    ASSERT_EQ(convert(dir / "Notes.pdf", OutputFormat::txt, &progress), std::vector<fs::path>{dir / "Notes.txt"});
    const std::string text = readFile(dir / "Notes.txt");
    const auto first = text.find("First page words");
    const auto second = text.find("Second page (words) \xc3\xa9t\xc3\xa9"); // UTF-8
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_TRUE(progress.empty());

    EXPECT_EQ(convert(dir / "Scan.pdf", OutputFormat::txt), std::vector<fs::path>{dir / "Scan.txt"});
    EXPECT_EQ(readFile(dir / "Scan.txt"), "");
    EXPECT_EQ(convert(dir / "Scan.pdf", OutputFormat::txt), std::vector<fs::path>{dir / "Scan 2.txt"});
}

TEST(PDFConvert, OwnerPasswordOnlyPDFsConvert)
{
    TempDir dir;
    writeRestrictedPDF(dir / "r.pdf", "restricted words");

    convert(dir / "r.pdf", OutputFormat::txt);

    EXPECT_NE(readFile(dir / "r.txt").find("restricted words"), std::string::npos);
}

// A PDF whose cross-reference offsets all point to the wrong place: readers rebuild the table.
void writeBrokenXref(const fs::path& out)
{
    TempDir scratch;
    writeTextPDF(scratch / "good.pdf", {"recovered words", "second"});
    std::string bytes = readFile(scratch / "good.pdf");
    const auto table = bytes.rfind("\nxref");
    ASSERT_NE(table, std::string::npos);
    for (std::size_t i = table + 5; i < bytes.size() && bytes.compare(i, 7, "trailer") != 0; ++i)
        if (bytes[i] >= '1' && bytes[i] <= '9')
            bytes[i] = char('1' + (bytes[i] - '0') % 9);
    writeFile(out, bytes);
}

TEST(PDFConvert, ABrokenCrossReferenceTableIsRepaired)
{
    TempDir dir;
    writeBrokenXref(dir / "broken.pdf");

    convert(dir / "broken.pdf", OutputFormat::txt);
    EXPECT_NE(readFile(dir / "broken.txt").find("recovered words"), std::string::npos);
    EXPECT_EQ(convert(dir / "broken.pdf", OutputFormat::png), std::vector<fs::path>{dir / "broken pages"});
    EXPECT_EQ(fileNames(dir / "broken pages").size(), 2u);
}

bool rising(const std::vector<double>& progress)
{
    return std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<>()) == progress.end();
}

// More pages than cores, each of its own size with the red marker in its top-left corner: every page image must
// be whole, under its own page's name, and show that page.
TEST(PDFConvert, EveryPageIsWrittenUnderItsOwnName)
{
    constexpr int pageCount = 37;
    TempDir dir;
    FixturePDF fixture;
    for (int i = 0; i < pageCount; ++i) {
        FixturePage page;
        page.width = 110 + 3 * i;
        page.height = 160 - i;
        page.marker = true;
        fixture.pages.push_back(page);
    }
    writePDF(dir / "Many.pdf", fixture);
    const std::thread::id caller = std::this_thread::get_id();

    for (OutputFormat target : {OutputFormat::png, OutputFormat::jpeg}) {
        SCOPED_TRACE(fileExtension(target));
        const fs::path out = dir / fileExtension(target);
        fs::create_directory(out);
        std::vector<double> progress;
        bool elsewhere = false; // progress reported on another thread than the caller's
        const auto result = PDFConverter::convert(dir / "Many.pdf", target, 0.9, out, "Many", [&](double p) {
            progress.push_back(p);
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        });

        ASSERT_EQ(result, std::vector<fs::path>{out / "Many pages"});
        std::vector<std::string> expected;
        for (int n = 1; n <= pageCount; ++n)
            expected.push_back("Many - page " + std::to_string(n) + "." + fileExtension(target));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fileNames(out / "Many pages"), expected);
        for (int n = 1; n <= pageCount; ++n) {
            const fs::path file =
                out / "Many pages" / ("Many - page " + std::to_string(n) + "." + fileExtension(target));
            const vips::VImage image = vips::VImage::new_from_file(file.c_str());
            ASSERT_EQ(image.width(), 2 * (110 + 3 * (n - 1))) << file;
            ASSERT_EQ(image.height(), 2 * (160 - (n - 1))) << file;
            const std::vector<double> marker = image.getpoint(20, 20);
            const std::vector<double> paper = image.getpoint(image.width() - 5, image.height() - 5);
            EXPECT_TRUE(marker[0] > 200 && marker[1] < 60 && marker[2] < 60) << file;
            EXPECT_TRUE(paper[0] > 245 && paper[1] > 245 && paper[2] > 245) << file;
        }
        EXPECT_EQ(progress.size(), std::size_t(pageCount));
        EXPECT_TRUE(rising(progress));
        EXPECT_EQ(progress.back(), 1);
        EXPECT_FALSE(elsewhere);
    }
}

TEST(PDFConvert, APageTooLargeToRenderStopsTheRunAndLeavesNoPagesFolder)
{
    // A few hundred bytes declare a page of any size: a poster of 6000 points square would be 144 million
    // pixels, a minute of drawing and encoding and gigabytes held; it is refused before anything is drawn.
    const struct {
        int pages;
        int huge; // the page that cannot be rendered, from 0
        double width;
        double height;
    } cases[] = {{3, 1, 14400, 14400 * 8}, {24, 0, 14400, 14400 * 8}, {24, 11, 6000, 6000}, {24, 23, 14400, 14400 * 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.huge << " of " << c.pages);
        TempDir dir;
        FixturePDF fixture;
        for (int i = 0; i < c.pages; ++i) {
            FixturePage page = textPage("page " + std::to_string(i + 1));
            if (i == c.huge) {
                page.width = c.width;
                page.height = c.height;
            }
            fixture.pages.push_back(page);
        }
        writePDF(dir / "Poster.pdf", fixture);

        std::vector<double> progress;
        try {
            convert(dir / "Poster.pdf", OutputFormat::png, &progress);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.message(), "Out of memory rendering page");
        }
        // The pages folder appears only whole: a run that stops leaves none, not even a hidden one.
        EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"Poster.pdf"});
        EXPECT_TRUE(rising(progress));
        EXPECT_TRUE(progress.empty() || progress.back() < 1);
    }
}

/// A PDF of `pages` pages, each a red square; page `slow` (from 0) instead draws a square through forms nested
/// four deep, each drawing the one inside 200 times: a few kilobytes that take poppler far longer than a minute.
void writeSlowPDF(const fs::path& file, int pages, int slow)
{
    QPDF pdf;
    pdf.emptyPDF();
    const auto repeated = [](const std::string& line, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += line;
        return text;
    };
    QPDFObjectHandle inner;
    for (int depth = 0; depth < 3; ++depth) {
        QPDFObjectHandle form =
            QPDFObjectHandle::newStream(&pdf, depth == 0 ? repeated("0 0 1 1 re f\n", 200) : repeated("/X Do\n", 200));
        QPDFObjectHandle dict = form.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
        if (depth > 0)
            dict.replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
        if (depth > 0)
            dict.getKey("/Resources").getKey("/XObject").replaceKey("/X", inner);
        inner = form;
    }
    QPDFPageDocumentHelper helper(pdf);
    for (int i = 0; i < pages; ++i) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>");
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        resources.getKey("/XObject").replaceKey("/X", inner);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents",
                        QPDFObjectHandle::newStream(&pdf, i == slow ? "1 0 0 rg\n" + repeated("/X Do\n", 200)
                                                                    : std::string("1 0 0 rg 50 50 100 100 re f\n")));
        helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
}

// A page slow to draw by its content, not its size, is stopped after the time allowed: the other pages are
// written into their folder, which stays, and the run ends with a sentence saying why one is missing. Alone, it
// leaves nothing.
TEST(PDFConvert, APageThatTakesTooLongToDrawIsLeftOutAndTold)
{
    const struct {
        int pages;
        int slow;
        std::vector<std::string> written; // in the pages folder
    } cases[] = {{3, 1, {"Slow - page 1.png", "Slow - page 3.png"}},
                 {3, 0, {"Slow - page 2.png", "Slow - page 3.png"}},
                 {1, 0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.slow << " of " << c.pages);
        TempDir dir;
        writeSlowPDF(dir / "Slow.pdf", c.pages, c.slow);
        try {
            PDFConverter::convertWithPageTimeLimit(dir / "Slow.pdf", OutputFormat::png, 0.8, dir.path(), "Slow",
                                                   nullptr, std::chrono::milliseconds(500));
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.message(), "A page of this PDF takes too long to draw");
        }
        if (c.pages == 1) {
            EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"Slow.pdf"});
            continue;
        }
        EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"Slow pages", "Slow.pdf"}));
        EXPECT_EQ(fileNames(dir / "Slow pages"), c.written);
        for (const std::string& name : c.written) {
            const std::vector<double> centre = readImage(dir / "Slow pages" / name).getpoint(200, 200);
            EXPECT_TRUE(isRed({int(centre[0]), int(centre[1]), int(centre[2])})) << name;
        }
    }
}

// A page whose box has no area to show (a crop box of no width, a media box under a pixel) has nothing to
// render: it is passed over and every other page is written under its own number. With no page left to show
// the PDF is refused, and not called empty.
TEST(PDFConvert, PagesWithoutAreaArePassedOver)
{
    const auto page = [](int number, const std::string& cropBox = {}, double side = 0) {
        FixturePage p = textPage("page " + std::to_string(number));
        p.cropBox = cropBox;
        if (side > 0)
            p.width = p.height = side;
        return p;
    };
    const struct {
        const char* name;
        std::vector<FixturePage> pages;
        std::vector<std::string> written; // empty: refused
    } cases[] = {
        {"empty crop box", {page(1), page(2, "[5 5 5 5]"), page(3)}, {"Box - page 1.png", "Box - page 3.png"}},
        {"crop box of no height", {page(1, "[0 100 612 100]"), page(2)}, {"Box - page 2.png"}},
        {"media box under a pixel", {page(1), page(2, {}, 0.3), page(3)}, {"Box - page 1.png", "Box - page 3.png"}},
        {"every page", {page(1, "[5 5 5 5]"), page(2, {}, 0.3)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FixturePDF fixture;
        fixture.pages = c.pages;
        writePDF(dir / "Box.pdf", fixture);
        std::vector<double> progress;
        if (c.written.empty()) {
            EXPECT_EQ(errorOf([&] { convert(dir / "Box.pdf", OutputFormat::png, &progress); }),
                      "Couldn't read the pages of this PDF");
            EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"Box.pdf"});
            continue;
        }
        EXPECT_EQ(convert(dir / "Box.pdf", OutputFormat::png, &progress), std::vector<fs::path>{dir / "Box pages"});
        EXPECT_EQ(fileNames(dir / "Box pages"), c.written);
        for (const std::string& name : c.written)
            EXPECT_EQ(load(dir / "Box pages" / name).width(), 1224) << name;
    }
}

TEST(PDFConvert, UnreadableAndLockedPDFsWriteNothing)
{
    TempDir dir;
    writeTextPDF(dir / "good.pdf", {"one", "two", "three"});
    writeTruncated(dir / "good.pdf", dir / "truncated.pdf", 0.6);
    writeFile(dir / "random.pdf",
              std::string("\x25\x50\x44\x46\x2d\x31\x2e\x37\n\x01\xfe", 11) + std::string(9000, '\x3c'));
    writeFile(dir / "empty.pdf", "");
    writeLockedPDF(dir / "locked.pdf");
    fs::remove(dir / "good.pdf");
    const auto before = fileNames(dir.path());

    const struct {
        const char* file;
        const char* sentence;
    } cases[] = {{"truncated.pdf", "Couldn't open this PDF"},
                 {"random.pdf", "Couldn't open this PDF"},
                 {"empty.pdf", "Couldn't open this PDF"},
                 {"missing.pdf", "Couldn't open this PDF"},
                 {"locked.pdf", "This PDF is password protected"}};
    for (const auto& c : cases)
        for (OutputFormat target : {OutputFormat::txt, OutputFormat::png}) {
            try {
                convert(dir / c.file, target);
                ADD_FAILURE() << "no error for " << c.file;
            } catch (const ConvertError& error) {
                EXPECT_EQ(error.message(), c.sentence) << c.file;
            }
        }
    EXPECT_EQ(fileNames(dir.path()), before);
}

} // namespace
