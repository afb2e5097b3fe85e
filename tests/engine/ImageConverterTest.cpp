#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4 // qpdf: std::shared_ptr throughout, no PointerHolder
#endif
#include "engine/ImageConverter.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <optional>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;
using vips::VImage;

namespace {

struct TransparencyCase {
    OutputFormat target;
    const char* extension;
    bool keepsAlpha;
};

TEST(ImageConverter, TransparencyKeptWhereTheFormatHoldsItElseWhite)
{
    TempDir dir;
    save(halfTransparent(64, 32), dir / "logo.png");
    const std::vector<TransparencyCase> cases = {
        {OutputFormat::jpeg, "jpg", false}, {OutputFormat::bmp, "bmp", false},  {OutputFormat::png, "png", true},
        {OutputFormat::heic, "heic", true}, {OutputFormat::tiff, "tiff", true}, {OutputFormat::webp, "webp", true},
        {OutputFormat::gif, "gif", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const fs::path out = dir / (std::string("out.") + c.extension);
        ImageConverter::convert(dir / "logo.png", c.target, 0.9, std::nullopt, false, out);
        const auto image = load(out);
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.height(), 32);
        EXPECT_EQ(image.has_alpha(), c.keepsAlpha);
        if (c.keepsAlpha)
            EXPECT_EQ(pixel(image, 5, 16).back(), 0.0);
        else
            EXPECT_TRUE(near(pixel(image, 5, 16), {255, 255, 255}, 12));
        EXPECT_TRUE(near(pixel(image, 50, 16), {0, 200, 0}, 40));
    }
}

// CIELAB TIFFs as scanners and prepress tools write them: packed 8-bit (libvips' LABQ), 16-bit, and float with
// an alpha band. Every opaque target gets the same colours as the sRGB picture they were made from, and
// transparent areas are white.
TEST(ImageConverter, CielabPicturesKeepTheirColours)
{
    TempDir dir;
    const VImage picture = halfTransparent(64, 32);
    const VImage lab = picture.colourspace(VIPS_INTERPRETATION_LAB);
    struct Source {
        const char* name;
        VImage image;
        bool transparent;
    };
    const std::vector<Source> sources = {
        {"packed", picture.flatten().colourspace(VIPS_INTERPRETATION_LABQ), false},
        {"16-bit", picture.flatten().colourspace(VIPS_INTERPRETATION_LABS), false},
        {"float with alpha", lab, true},
    };
    for (const auto& [name, source, transparent] : sources) {
        const fs::path file = dir / (std::string(name) + ".tif");
        source.tiffsave(file.c_str());
        for (OutputFormat target : {OutputFormat::jpeg, OutputFormat::bmp, OutputFormat::png}) {
            SCOPED_TRACE(std::string(name) + " to " + label(target));
            const fs::path out = dir / (std::string(name) + "." + fileExtension(target));
            ImageConverter::convert(file, target, 0.9, std::nullopt, false, out);
            const VImage result = load(out).colourspace(VIPS_INTERPRETATION_sRGB);
            EXPECT_TRUE(near(pixel(result, 50, 16), {0, 200, 0}, 40));
            if (target != OutputFormat::png && transparent)
                EXPECT_TRUE(near(pixel(result, 5, 16), {255, 255, 255}, 12));
            fs::remove(out);
        }
    }
}

TEST(ImageConverter, SidewaysPhotoIsWrittenUprightWithChosenMetadata)
{
    TempDir dir;
    writeMarkedJpeg(dir / "IMG_1.JPG", 120, 80, 6, true);
    for (const bool keep : {true, false}) {
        for (const auto& [target, ext] : {std::pair{OutputFormat::png, "png"}, std::pair{OutputFormat::jpeg, "jpg"}}) {
            SCOPED_TRACE(std::string(ext) + (keep ? " keep" : " strip"));
            const fs::path out = dir / ((keep ? "keep." : "strip.") + std::string(ext));
            ImageConverter::convert(dir / "IMG_1.JPG", target, 0.9, std::nullopt, keep, out);
            const auto image = load(out);
            ASSERT_EQ(image.width(), 80);
            ASSERT_EQ(image.height(), 120);
            // Turned a quarter clockwise: the stored top band is now the right edge.
            EXPECT_TRUE(near(pixel(image, 78, 60), {230, 20, 20}));
            EXPECT_TRUE(near(pixel(image, 2, 60), {20, 40, 220}));
            const std::string orientation = exifField(image, "exif-ifd0-Orientation");
            EXPECT_TRUE(orientation.empty() || orientation.rfind("1 ", 0) == 0) << orientation;
            if (image.get_typeof(VIPS_META_ORIENTATION) != 0) {
                EXPECT_EQ(image.get_int(VIPS_META_ORIENTATION), 1);
            }
            EXPECT_EQ(exifField(image, "exif-ifd0-Make").rfind("TestCam", 0) == 0, keep);
            EXPECT_EQ(exifField(image, "exif-ifd3-GPSLatitude").empty(), !keep);
            EXPECT_EQ(exifField(image, "exif-ifd2-DateTimeOriginal").empty(), !keep);
            const std::string width = exifField(image, "exif-ifd2-PixelXDimension");
            EXPECT_TRUE(width.empty() || width.rfind("80 ", 0) == 0) << width;
        }
    }
}

struct SizeCase {
    int width, height;
    std::optional<int> maxSide;
    int expectedWidth, expectedHeight;
};

TEST(ImageConverter, MaxSideShrinksButNeverEnlarges)
{
    TempDir dir;
    const std::vector<SizeCase> cases = {
        {4000, 3000, 2048, 2048, 1536},
        {1200, 800, 2048, 1200, 800},
        {300, 900, 100, 33, 100},
        {640, 480, std::nullopt, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const fs::path source = dir / ("s" + std::to_string(c.width) + ".jpg");
        writeMarkedJpeg(source, c.width, c.height);
        const fs::path out = dir / ("r" + std::to_string(c.width) + ".jpg");
        ImageConverter::convert(source, OutputFormat::jpeg, 0.8, c.maxSide, false, out);
        const auto image = load(out);
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
}

TEST(ImageConverter, QualityReachesTheEncoder)
{
    TempDir dir;
    save(markedPicture(400, 300) + VImage::gaussnoise(400, 300), dir / "noisy.png");
    ImageConverter::convert(dir / "noisy.png", OutputFormat::jpeg, 0.2, std::nullopt, false, dir / "low.jpg");
    ImageConverter::convert(dir / "noisy.png", OutputFormat::jpeg, 0.95, std::nullopt, false, dir / "high.jpg");
    EXPECT_LT(fs::file_size(dir / "low.jpg") * 2, fs::file_size(dir / "high.jpg"));
}

TEST(ImageConverter, RefusalsWriteNothing)
{
    TempDir dir;
    writeMarkedJpeg(dir / "photo.jpg", 40, 30);
    EXPECT_EQ(errorOf([&] {
                  ImageConverter::convert(dir / "photo.jpg", OutputFormat::docx, 0.8, std::nullopt, false,
                                          dir / "photo.docx");
              }),
              "Can't write DOCX on this computer");

    // A name that is taken is never replaced: the result takes the next free one.
    writeFile(dir / "taken.png", "precious");
    EXPECT_EQ(
        ImageConverter::convert(dir / "photo.jpg", OutputFormat::png, 0.8, std::nullopt, false, dir / "taken.png"),
        dir / "taken 2.png");
    EXPECT_EQ(readFile(dir / "taken.png"), "precious");
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"photo.jpg", "taken 2.png", "taken.png"}));

    // The longest name a folder takes still works: the temporary name beside it is kept short enough.
    const std::string longest(251, 'n');
    ImageConverter::convert(dir / "photo.jpg", OutputFormat::png, 0.8, std::nullopt, false, dir / (longest + ".png"));
    EXPECT_TRUE(fs::exists(dir / (longest + ".png")));

    // A folder that is gone is named, and not made again.
    EXPECT_EQ(errorOf([&] {
                  ImageConverter::convert(dir / "photo.jpg", OutputFormat::png, 0.8, std::nullopt, false,
                                          dir / "missing" / "photo.png");
              }),
              "The folder \u201Cmissing\u201D no longer exists.");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ImageConverter, NamesLibvipsWouldReadAsOptionsAreTakenLiterally)
{
    TempDir dir;
    markedPicture(30, 20).pngsave((dir / "scan[1]").c_str());
    ImageConverter::convert(dir / "scan[1]", OutputFormat::jpeg, 0.8, std::nullopt, false, dir / "scan[1].jpg");
    EXPECT_EQ(load(dir / "scan[1].jpg").width(), 30);
    ImageConverter::makePDF({dir / "scan[1]"}, dir / "scan[1].pdf");
    EXPECT_TRUE(fs::exists(dir / "scan[1].pdf"));
}

TEST(ImageConverter, EncodePixelsHonoursStrideAndFlattensOpaqueFormats)
{
    TempDir dir;
    const int width = 3, height = 2, bands = 4;
    const std::size_t stride = 16; // 12 bytes of pixels and 4 bytes of padding a row
    std::vector<std::uint8_t> pixels(stride * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[stride * y + x * bands];
            p[0] = std::uint8_t(80 * x);
            p[1] = std::uint8_t(100 * y);
            p[2] = 10;
            p[3] = x == 2 ? 0 : 255;
        }
    ImageConverter::encodePixels(pixels.data(), width, height, bands, stride, OutputFormat::png, 0.9, dir / "page.png");
    auto png = load(dir / "page.png");
    ASSERT_EQ(png.width(), 3);
    ASSERT_EQ(png.bands(), 4);
    EXPECT_EQ(pixel(png, 1, 1), (std::vector<double>{80, 100, 10, 255}));
    EXPECT_EQ(pixel(png, 2, 0).back(), 0.0);

    ImageConverter::encodePixels(pixels.data(), width, height, bands, stride, OutputFormat::jpeg, 0.9,
                                 dir / "page.jpg");
    auto jpg = load(dir / "page.jpg");
    EXPECT_EQ(jpg.bands(), 3);
    EXPECT_EQ(jpg.xres() * 25.4, 72.0 / 25.4 * 25.4);

    EXPECT_EQ(errorOf([&] {
                  ImageConverter::encodePixels(pixels.data(), width, height, bands, stride, OutputFormat::mp3, 0.9,
                                               dir / "page.mp3");
              }),
              "Can't write MP3 on this computer");
    EXPECT_FALSE(fs::exists(dir / "page.mp3"));
}

// The pages of a PDF, checked with qpdf.
std::vector<QPDFPageObjectHelper> pagesOf(QPDF& pdf, const fs::path& file)
{
    pdf.processFile(file.c_str());
    return QPDFPageDocumentHelper(pdf).getAllPages();
}

double mediaBoxValue(QPDFPageObjectHelper& page, int index)
{
    return page.getObjectHandle().getKey("/MediaBox").getArrayItem(index).getNumericValue();
}

TEST(ImageConverter, MakePDFWritesOnePagePerImageInOrder)
{
    TempDir dir;
    writeMarkedJpeg(dir / "a.jpg", 120, 80, 6, true);
    save(halfTransparent(200, 100).copy(VImage::option()->set("xres", 144 / 25.4)->set("yres", 144 / 25.4)),
         dir / "b.png");
    save(markedPicture(50, 40), dir / "c.gif");
    ImageConverter::makePDF({dir / "a.jpg", dir / "b.png", dir / "c.gif"}, dir / "out.pdf");

    std::string check;
    EXPECT_EQ(runCommand("qpdf --check " + shellQuote((dir / "out.pdf").string()), &check), 0) << check;
    QPDF pdf;
    auto pages = pagesOf(pdf, dir / "out.pdf");
    ASSERT_EQ(pages.size(), 3u);

    // Page 1: the JPEG's own bytes, turned upright by the page (80 × 120 points at 72 dpi).
    EXPECT_DOUBLE_EQ(mediaBoxValue(pages[0], 2), 80);
    EXPECT_DOUBLE_EQ(mediaBoxValue(pages[0], 3), 120);
    auto images = pages[0].getImages();
    ASSERT_EQ(images.size(), 1u);
    auto jpeg = images.begin()->second;
    EXPECT_EQ(jpeg.getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(jpeg.getRawStreamData()->getSize(), fs::file_size(dir / "a.jpg"));
    const auto raw = jpeg.getRawStreamData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()), readFile(dir / "a.jpg"));

    // Page 2: 200 × 100 pixels at 144 dpi = 100 × 50 points, Flate-compressed with a soft mask.
    EXPECT_NEAR(mediaBoxValue(pages[1], 2), 100, 0.01);
    EXPECT_NEAR(mediaBoxValue(pages[1], 3), 50, 0.01);
    auto png = pages[1].getImages().begin()->second;
    EXPECT_EQ(png.getDict().getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_TRUE(png.getDict().getKey("/SMask").isStream());

    // Page 3: no resolution stated, so 72 dpi; no alpha, no mask.
    EXPECT_DOUBLE_EQ(mediaBoxValue(pages[2], 2), 50);
    EXPECT_DOUBLE_EQ(mediaBoxValue(pages[2], 3), 40);
    EXPECT_FALSE(pages[2].getImages().begin()->second.getDict().hasKey("/SMask"));

    // Rendered, the sideways photo stands upright: its stored top band is on the right.
    ASSERT_EQ(runCommand("pdftoppm -r 72 -f 1 -l 1 -png " + shellQuote((dir / "out.pdf").string()) + " " +
                         shellQuote((dir / "render").string())),
              0);
    const auto render = load(dir / "render-1.png");
    ASSERT_EQ(render.width(), 80);
    ASSERT_EQ(render.height(), 120);
    EXPECT_TRUE(near(pixel(render, 78, 60), {230, 20, 20}));
    EXPECT_TRUE(near(pixel(render, 2, 60), {20, 40, 220}));
}

TEST(ImageConverter, MakePDFNamesTheUnreadableFileAndWritesNothing)
{
    TempDir dir;
    writeMarkedJpeg(dir / "a.jpg", 40, 30);
    writeFile(dir / "notes.txt", "just words");
    writeMarkedJpeg(dir / "c.jpg", 40, 30);
    EXPECT_EQ(errorOf([&] {
                  ImageConverter::makePDF({dir / "a.jpg", dir / "notes.txt", dir / "c.jpg"}, dir / "o.pdf");
              }),
              "Couldn't read notes.txt");
    EXPECT_EQ(errorOf([&] {
                  ImageConverter::makePDF({dir / "a.jpg", dir / "gone.png"}, dir / "o.pdf");
              }),
              "Couldn't read gone.png");
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"a.jpg", "c.jpg", "notes.txt"}));
}

} // namespace
