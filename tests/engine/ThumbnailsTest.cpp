#include "ImageFixtures.h"
#include "MediaFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"

#include "engine/Thumbnails.h"

#include <gtest/gtest.h>

namespace morphlane {
namespace {

using test::TempDir;

// The RGBA of the pixel at (x, y).
std::vector<double> rgbaAt(const ThumbnailImage& image, int x, int y)
{
    const auto* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
    return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

TEST(Thumbnails, ImagesAreShrunkUprightAndKeepTheirTransparency)
{
    TempDir dir;
    // 400 × 200 stored, shown turned a quarter (orientation 6): 200 × 400 upright.
    test::writeMarkedJpeg(dir / "turned.jpg", 400, 200, 6);
    const auto turned = renderThumbnail(dir / "turned.jpg", FileKind::image, 100);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 50);
    EXPECT_EQ(turned->height, 100);
    EXPECT_EQ(turned->rgba.size(), 50u * 100u * 4u);
    EXPECT_TRUE(test::near(rgbaAt(*turned, 25, 60), {20, 40, 220, 255})) << "blue in the middle";
    // The band along the stored top now runs down the right side.
    EXPECT_TRUE(test::near(rgbaAt(*turned, 48, 50), {230, 20, 20, 255})) << "red on the right";

    test::save(test::halfTransparent(300, 100), dir / "half.png");
    const auto half = renderThumbnail(dir / "half.png", FileKind::image, 150);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 150);
    EXPECT_EQ(half->height, 50);
    EXPECT_EQ(rgbaAt(*half, 10, 25)[3], 0);
    EXPECT_TRUE(test::near(rgbaAt(*half, 140, 25), {0, 200, 0, 255}));

    // Grey pictures come out as RGBA too; small ones are never enlarged.
    test::save(test::squareOnWhite(40, 10), dir / "grey.png");
    const auto grey = renderThumbnail(dir / "grey.png", FileKind::image, 512);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->width, 40);
    EXPECT_EQ(grey->rgba.size(), 40u * 40u * 4u);
    EXPECT_TRUE(test::near(rgbaAt(*grey, 2, 2), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(test::near(rgbaAt(*grey, 20, 20), {0, 0, 0, 255}, 2));
}

TEST(Thumbnails, APdfShowsItsFirstPage)
{
    TempDir dir;
    test::FixturePDF pdf;
    test::FixturePage first = test::textPage("first");
    first.marker = true;
    pdf.pages = {first, test::textPage("second")};
    test::writePDF(dir / "two.pdf", pdf);
    const auto page = renderThumbnail(dir / "two.pdf", FileKind::pdf, 128);
    ASSERT_TRUE(page);
    // US Letter, 612 × 792 points, at most 128 pixels high.
    EXPECT_EQ(page->height, 128);
    EXPECT_NEAR(page->width, 99, 1);
    // The red marker in the top-left corner, white paper elsewhere.
    EXPECT_TRUE(test::near(rgbaAt(*page, 6, 6), {255, 0, 0, 255})) << rgbaAt(*page, 6, 6)[1];
    EXPECT_TRUE(test::near(rgbaAt(*page, 60, 100), {255, 255, 255, 255}, 10));

    test::writeLockedPDF(dir / "locked.pdf");
    EXPECT_FALSE(renderThumbnail(dir / "locked.pdf", FileKind::pdf, 128));
}

TEST(Thumbnails, AVideoShowsAnUprightFrame)
{
    TempDir dir;
    test::makeMedia("-f lavfi -i color=c=red:s=320x240:d=2 -pix_fmt yuv420p -c:v libx264", dir / "red.mp4");
    const auto frame = renderThumbnail(dir / "red.mp4", FileKind::video, 100);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 100);
    EXPECT_EQ(frame->height, 75);
    EXPECT_TRUE(test::near(rgbaAt(*frame, 50, 37), {255, 0, 0, 255}, 30));

    test::remuxWithRotation(dir / "red.mp4", dir / "upright.mp4", 90);
    const auto upright = renderThumbnail(dir / "upright.mp4", FileKind::video, 100);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 75);
    EXPECT_EQ(upright->height, 100);
}

TEST(Thumbnails, NothingForOtherKindsAndUnreadableFiles)
{
    TempDir dir;
    test::save(test::squareOnWhite(40, 10), dir / "picture.png");
    test::makeMedia("-f lavfi -i sine=d=1", dir / "tone.wav");
    test::writeNoise(dir / "noise.mp4", 7);
    test::writeFile(dir / "broken.png", "not a picture");
    test::writeFile(dir / "broken.pdf", "%PDF-1.4 nothing else");
    test::writeFile(dir / "notes.txt", "text");
    const struct {
        const char* name;
        FileKind kind;
        int maxPixels;
    } cases[] = {
        {"notes.txt", FileKind::document, 100}, {"tone.wav", FileKind::audio, 100},
        {"tone.wav", FileKind::video, 100},     {"notes.txt", FileKind::unsupported, 100},
        {"noise.mp4", FileKind::video, 100},    {"broken.png", FileKind::image, 100},
        {"broken.pdf", FileKind::pdf, 100},     {"missing.png", FileKind::image, 100},
        {"picture.png", FileKind::image, 0},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(renderThumbnail(dir / c.name, c.kind, c.maxPixels)) << c.name;
}

} // namespace
} // namespace morphlane
