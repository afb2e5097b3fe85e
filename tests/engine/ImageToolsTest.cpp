#include "engine/ImageTools.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "image/VipsRuntime.h"
#include "tools/ImageToolsDetail.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;
using vips::VImage;

namespace {

ConvertOptions keepingMetadata()
{
    ConvertOptions options;
    options.quality = 0.1; // must play no part in the tools
    return options;
}

const std::vector<double> red{230, 20, 20}, green{20, 200, 30}, blue{20, 40, 220}, white{255, 255, 255};

std::string loaderOf(const fs::path& file)
{
    return load(file).get_string(VIPS_META_LOADER);
}

TEST(ImageTools, ResultsAreNamedAfterTheSourceAndNeverReplaceAnything)
{
    TempDir dir;
    writeMarkedJpeg(dir / "IMG_1.JPG", 120, 80);
    const auto first = ImageTools::apply(dir / "IMG_1.JPG", Tool::crop(CropAspect::square), keepingMetadata());
    const auto second = ImageTools::apply(dir / "IMG_1.JPG", Tool::crop(CropAspect::square), keepingMetadata());
    EXPECT_EQ(first, dir / "IMG_1 (1x1).jpg");
    EXPECT_EQ(second, dir / "IMG_1 (1x1) 2.jpg");
    EXPECT_EQ(loaderOf(first).rfind("jpegload", 0), 0u);
    EXPECT_EQ(load(second).width(), 80);

    TempDir elsewhere;
    ConvertOptions options = keepingMetadata();
    options.outputDir = elsewhere.path();
    EXPECT_EQ(ImageTools::apply(dir / "IMG_1.JPG", Tool::resize(ResizeTarget::half), options),
              elsewhere / "IMG_1 (half size).jpg");
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"IMG_1 (1x1) 2.jpg", "IMG_1 (1x1).jpg", "IMG_1.JPG"}));
}

struct FormatCase {
    const char* savedAs;  // how the fixture is encoded
    const char* source;   // the name it gets
    const char* expected; // the result's name
    const char* loader;   // the result's decoder
};

TEST(ImageTools, ResultKeepsTheSourceFormatWhereWritableElsePNG)
{
    const std::vector<FormatCase> cases = {
        {"x.jpg", "photo.jpeg", "photo (flipped).jpeg", "jpegload"},
        {"x.png", "SHOT.PNG", "SHOT (flipped).png", "pngload"},
        {"x.heic", "live.heic", "live (flipped).heic", "heifload"},
        {"x.gif", "anim.gif", "anim (flipped).gif", "gifload"},
        {"x.bmp", "paint.bmp", "paint (flipped).bmp", "magickload"},
        {"x.webp", "web.webp", "web (flipped).webp", "webpload"},
        {"x.tif", "raw.dng", "raw (flipped).png", "pngload"},
        {"x.png", "noextension", "noextension (flipped).png", "pngload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TempDir dir;
        save(markedPicture(40, 30), dir / c.savedAs);
        fs::rename(dir / c.savedAs, dir / c.source);
        const auto out = ImageTools::apply(dir / c.source, Tool::rotate(RotateOp::flip), keepingMetadata());
        EXPECT_EQ(out.filename().string(), c.expected);
        EXPECT_EQ(loaderOf(out).rfind(c.loader, 0), 0u) << loaderOf(out);
        const auto image = load(out);
        EXPECT_EQ(image.width(), 40);
        EXPECT_TRUE(near(pixel(image, 38, 15), green, 60)); // the left band is now on the right
    }
}

struct TurnCase {
    RotateOp op;
    int width, height;
    // Where the top (red) and left (green) bands of the source end up: a point inside each.
    int redX, redY, greenX, greenY;
};

TEST(ImageTools, TurnsAndFlipMoveTheEdgesWhereTheirNamesSay)
{
    TempDir dir;
    save(markedPicture(100, 60), dir / "p.png");
    const std::vector<TurnCase> cases = {
        {RotateOp::left, 60, 100, 2, 50, 40, 98},  // top → left side, left → bottom
        {RotateOp::right, 60, 100, 57, 50, 20, 2}, // top → right side, left → top
        {RotateOp::half, 100, 60, 50, 58, 98, 30}, // top → bottom, left → right
        {RotateOp::flip, 100, 60, 50, 2, 98, 30},  // top stays, left → right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.op)));
        const auto out = ImageTools::apply(dir / "p.png", Tool::rotate(c.op), keepingMetadata());
        const auto image = load(out);
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        EXPECT_TRUE(near(pixel(image, c.redX, c.redY), red));
        EXPECT_TRUE(near(pixel(image, c.greenX, c.greenY), green));
    }
}

struct UprightCase {
    Tool tool;
    int width, height;
};

TEST(ImageTools, SidewaysPhotoComesOutUprightWithoutOrientationWhateverTheTool)
{
    TempDir dir;
    writeMarkedJpeg(dir / "side.jpg", 160, 120, 6, true); // shows as 120 × 160, its stored top on the right
    const std::vector<UprightCase> cases = {
        {Tool::crop(CropAspect::wide), 120, 67},
        {Tool::crop(CropAspect::square), 120, 120},
        {Tool::resize(ResizeTarget::half), 60, 80},
        {Tool::rotate(RotateOp::flip), 120, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool.id());
        const auto image = load(ImageTools::apply(dir / "side.jpg", c.tool, keepingMetadata()));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const std::string orientation = exifField(image, "exif-ifd0-Orientation");
        EXPECT_TRUE(orientation.empty() || orientation.rfind("1 ", 0) == 0) << orientation;
        EXPECT_EQ(exifField(image, "exif-ifd0-Make").rfind("TestCam", 0), 0u);
    }
    // Upright and then mirrored: the stored top band is on the left.
    const auto flipped = load(dir / "side (flipped).jpg");
    EXPECT_TRUE(near(pixel(flipped, 2, 80), red));
    EXPECT_TRUE(near(pixel(flipped, 117, 80), blue));
}

TEST(ImageTools, StripMetadataDropsCameraLocationAndDate)
{
    TempDir dir;
    writeMarkedJpeg(dir / "trip.jpg", 80, 60, 1, true);
    ConvertOptions options = keepingMetadata();
    options.stripMetadata = true;
    const auto image = load(ImageTools::apply(dir / "trip.jpg", Tool::rotate(RotateOp::right), options));
    EXPECT_EQ(exifField(image, "exif-ifd0-Make"), "");
    EXPECT_EQ(exifField(image, "exif-ifd3-GPSLatitude"), "");
    EXPECT_EQ(exifField(image, "exif-ifd2-DateTimeOriginal"), "");
}

TEST(ImageTools, TransparencyStaysInPNGAndGoesWhiteInJPEG)
{
    TempDir dir;
    save(halfTransparent(64, 32), dir / "logo.png");
    fs::copy_file(dir / "logo.png", dir / "misnamed.jpg"); // PNG data under a JPEG name is written as JPEG
    const auto png = load(ImageTools::apply(dir / "logo.png", Tool::rotate(RotateOp::flip), keepingMetadata()));
    ASSERT_TRUE(png.has_alpha());
    EXPECT_EQ(pixel(png, 60, 16).back(), 0.0); // the transparent half is now on the right
    const auto jpg = load(ImageTools::apply(dir / "misnamed.jpg", Tool::rotate(RotateOp::flip), keepingMetadata()));
    EXPECT_FALSE(jpg.has_alpha());
    EXPECT_TRUE(near(pixel(jpg, 60, 16), white, 12));
    EXPECT_TRUE(near(pixel(jpg, 4, 16), {0, 200, 0}));
}

struct ResizeCase {
    ResizeTarget target;
    int width, height;
    int expectedWidth, expectedHeight; // 0: refused
};

TEST(ImageTools, ResizeRoundsHalvesUpAndRefusesWhatIsAlreadySmall)
{
    TempDir dir;
    const std::vector<ResizeCase> cases = {
        {ResizeTarget::hd, 1920, 1080, 1080, 608},
        {ResizeTarget::hd, 1080, 1000, 0, 0},
        {ResizeTarget::hd, 1081, 800, 0, 0},
        {ResizeTarget::hd, 1082, 800, 1080, 799},
        {ResizeTarget::half, 1, 1, 1, 1},
        {ResizeTarget::half, 1001, 500, 501, 250},
        {ResizeTarget::large, 600, 2100, 585, 2048},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg";
        SCOPED_TRACE(name + " " + std::string(rawValue(c.target)));
        writeMarkedJpeg(dir / name, c.width, c.height);
        fs::path out;
        const std::string error =
            errorOf([&] { out = ImageTools::apply(dir / name, Tool::resize(c.target), keepingMetadata()); });
        if (c.expectedWidth == 0) {
            EXPECT_EQ(error, "Already smaller than " + fileSuffix(c.target));
            continue;
        }
        ASSERT_EQ(error, "");
        const auto image = load(out);
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
    EXPECT_EQ(fileNames(dir.path()).size(), 7u + 5u); // the two refusals wrote nothing
}

TEST(ImageTools, AutoTrimCutsPlainBordersWithATwoPixelMargin)
{
    TempDir dir;
    save(squareOnWhite(1000, 100), dir / "square.png");
    const auto trimmed =
        load(ImageTools::apply(dir / "square.png", Tool::crop(CropAspect::automatic), keepingMetadata()));
    EXPECT_EQ(trimmed.width(), 804);
    EXPECT_EQ(trimmed.height(), 804);
    EXPECT_TRUE(near(pixel(trimmed, 0, 0), white, 1));
    EXPECT_TRUE(near(pixel(trimmed, 1, 1), white, 1));
    EXPECT_TRUE(near(pixel(trimmed, 2, 2), {0, 0, 0}, 1));
    EXPECT_TRUE(near(pixel(trimmed, 801, 801), {0, 0, 0}, 1));
    EXPECT_TRUE(near(pixel(trimmed, 802, 802), white, 1));

    // Larger than the scan's 1200 pixels: found on a reduced copy, cut at full size (square 1920 px).
    const auto big = ImageTools::autoTrim(squareOnWhite(2400, 240));
    EXPECT_NEAR(big.width(), 1924, 4);
    EXPECT_NEAR(big.height(), 1924, 4);

    const VImage plain = (VImage::black(300, 200, VImage::option()->set("bands", 3)) + 90).cast(VIPS_FORMAT_UCHAR);
    EXPECT_EQ(errorOf([&] { ImageTools::autoTrim(plain); }), "Nothing to trim");
    const VImage noise = (VImage::gaussnoise(300, 200, VImage::option()->set("sigma", 60))).cast(VIPS_FORMAT_UCHAR);
    EXPECT_EQ(errorOf([&] { ImageTools::autoTrim(noise); }), "No plain borders to trim");
}

TEST(ImageTools, CropTakesTheLargestRatioAroundTheSubject)
{
    ensureVips();
    const VImage grey = (VImage::black(400, 300, VImage::option()->set("bands", 3)) + 128)
                            .cast(VIPS_FORMAT_UCHAR)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const VImage subject = (VImage::black(40, 40, VImage::option()->set("bands", 3)) + std::vector<double>{255, 20, 20})
                               .cast(VIPS_FORMAT_UCHAR);
    const VImage atLeft = grey.insert(subject, 4, 130).copy_memory();
    const VImage square = ImageTools::crop(atLeft, 1.0);
    EXPECT_EQ(square.width(), 300);
    EXPECT_EQ(square.height(), 300);
    EXPECT_TRUE(near(pixel(square, 20, 150), {255, 20, 20}, 10)) << "starts at x = 0";

    const VImage atRight = grey.insert(subject, 350, 130).copy_memory();
    EXPECT_TRUE(near(pixel(ImageTools::crop(atRight, 1.0), 270, 150), {255, 20, 20}, 10)) << "ends at the right edge";

    EXPECT_FALSE(ImageTools::salientCenter(grey).has_value());
    const VImage wide = ImageTools::crop(grey, 16.0 / 9.0);
    EXPECT_EQ(wide.width(), 400);
    EXPECT_EQ(wide.height(), 225);
    const VImage tall = ImageTools::crop(grey, 0.5625);
    EXPECT_EQ(tall.width(), 168); // floor(168.75)
    EXPECT_EQ(tall.height(), 300);

    for (const int width : {1080, 1081}) {
        const VImage shape = VImage::black(width, 1080);
        EXPECT_EQ(errorOf([&] { ImageTools::crop(shape, 1.0); }), "Already this shape") << width;
    }
    EXPECT_EQ(ImageTools::crop(VImage::black(1082, 1080), 1.0).width(), 1080);
}

TEST(ImageTools, MuteAndUnreadableFilesWriteNothing)
{
    TempDir dir;
    writeMarkedJpeg(dir / "photo.jpg", 40, 30);
    writeFile(dir / "notes.png", "words, not pixels");
    EXPECT_EQ(errorOf([&] { ImageTools::apply(dir / "photo.jpg", Tool::mute(), keepingMetadata()); }),
              "Mute is for videos");
    EXPECT_EQ(errorOf([&] { ImageTools::apply(dir / "notes.png", Tool::rotate(RotateOp::left), keepingMetadata()); }),
              "Couldn't read this image");
    EXPECT_EQ(
        errorOf([&] { ImageTools::apply(dir / "photo.jpg", Tool::crop(CropAspect::automatic), keepingMetadata()); }),
        "");
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"notes.png", "photo (trimmed).jpg", "photo.jpg"}));
}

} // namespace
