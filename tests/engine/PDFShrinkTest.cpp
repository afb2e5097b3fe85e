#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/Compressor.h"
#include "engine/ConvertError.h"

#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;

namespace {

// One image as `pdfimages -list` (poppler-utils) reports it.
struct ListedImage {
    int page = 0;
    std::string type; // image, smask, stencil
    int width = 0;
    int height = 0;
    std::string color;    // rgb, gray, cmyk, index
    std::string encoding; // jpeg, image (Flate and the like), …
};

std::vector<ListedImage> listImages(const fs::path& file)
{
    std::string output;
    EXPECT_EQ(runCommand("pdfimages -list " + shellQuote(file.string()), &output), 0) << output;
    std::vector<ListedImage> images;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        ListedImage image;
        int number = 0, components = 0, bits = 0;
        if (fields >> image.page >> number >> image.type >> image.width >> image.height >> image.color >> components >>
            bits >> image.encoding)
            images.push_back(image);
    }
    return images;
}

FixturePage imagePage(FixtureImage image, double width = 612, double height = 792)
{
    FixturePage page = textPage("caption");
    page.width = width;
    page.height = height;
    page.image = std::move(image);
    return page;
}

struct LevelCase {
    CompressionLevel level;
    int expectedWidth; // of a 600 × 450 photo on a 200 × 150 point page (400 pixels wide at most)
};

class PDFShrinkLevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(PDFShrinkLevelTest, PhotosBecomeJPEGAndForTheScreenFitTheirPage)
{
    TempDir dir;
    FixturePDF fixture;
    fixture.pages = {imagePage(photoImage(600, 450), 200, 150), imagePage(photoImage(300, 200, 1))};
    writePDF(dir / "in.pdf", fixture);

    Compressor::shrinkPDF(dir / "in.pdf", GetParam().level, dir / "out.pdf");

    EXPECT_TRUE(qpdfCheck(dir / "out.pdf"));
    EXPECT_LT(fs::file_size(dir / "out.pdf"), fs::file_size(dir / "in.pdf") / 3);
    const auto images = listImages(dir / "out.pdf");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].color, "rgb");
    EXPECT_EQ(images[0].width, GetParam().expectedWidth);
    EXPECT_EQ(images[0].height, GetParam().expectedWidth * 3 / 4);
    EXPECT_EQ(images[1].encoding, "jpeg"); // small enough for its page at every level
    EXPECT_EQ(images[1].color, "gray");
    EXPECT_EQ(images[1].width, 300);
    EXPECT_NE(pdfText(dir / "out.pdf").find("caption"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Levels, PDFShrinkLevelTest,
                         testing::Values(LevelCase{CompressionLevel::light, 600},
                                         LevelCase{CompressionLevel::balanced, 400},
                                         LevelCase{CompressionLevel::strong, 400}));

TEST(PDFShrink, MasksAndImagesJPEGCannotHoldStayExact)
{
    TempDir dir;
    FixtureImage withAlpha = photoImage(200, 150);
    withAlpha.softMask = photoImage(200, 150, 1).samples;
    FixtureImage stencil{64, 64, 1, "", std::vector<std::uint8_t>(64 * 8, 0x5a), std::nullopt, true, 0};
    FixtureImage cmyk = photoImage(200, 100, 4);
    cmyk.colorSpace = "/DeviceCMYK";
    FixtureImage deep{100, 100, 16, "/DeviceRGB", photoImage(200, 100).samples, std::nullopt, false, 0};
    FixturePDF fixture;
    fixture.pages = {imagePage(withAlpha), imagePage(stencil), imagePage(cmyk), imagePage(deep)};
    writePDF(dir / "in.pdf", fixture);

    Compressor::shrinkPDF(dir / "in.pdf", CompressionLevel::strong, dir / "out.pdf");

    EXPECT_TRUE(qpdfCheck(dir / "out.pdf"));
    const auto images = listImages(dir / "out.pdf");
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[0].type, "image");
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[1].type, "smask");
    EXPECT_EQ(images[1].encoding, "image");
    EXPECT_EQ(images[2].type, "stencil");
    EXPECT_EQ(images[2].encoding, "image");
    EXPECT_EQ(images[3].color, "cmyk");
    EXPECT_EQ(images[3].encoding, "image");
    EXPECT_EQ(images[4].encoding, "image"); // 16 bits per component
}

TEST(PDFShrink, JPEGImagesOfHigherQualityAreReencoded)
{
    TempDir dir;
    FixtureImage photo = photoImage(400, 300);
    photo.jpegQuality = 98;
    FixturePDF fixture;
    fixture.pages = {imagePage(photo)};
    writePDF(dir / "in.pdf", fixture);

    Compressor::shrinkPDF(dir / "in.pdf", CompressionLevel::light, dir / "out.pdf");

    EXPECT_TRUE(qpdfCheck(dir / "out.pdf"));
    EXPECT_LT(fs::file_size(dir / "out.pdf"), fs::file_size(dir / "in.pdf") * 2 / 3);
    const auto images = listImages(dir / "out.pdf");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 400);
}

TEST(PDFShrink, AnImageWhoseJPEGIsLargerKeepsItsData)
{
    TempDir dir;
    FixtureImage flat{256, 256, 8, "/DeviceRGB", std::vector<std::uint8_t>(256 * 256 * 3, 200), std::nullopt, false, 0};
    FixturePDF fixture;
    fixture.pages = {imagePage(flat)};
    writePDF(dir / "in.pdf", fixture);

    Compressor::shrinkPDF(dir / "in.pdf", CompressionLevel::light, dir / "out.pdf");

    const auto images = listImages(dir / "out.pdf");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "image");
}

TEST(PDFShrink, ForTheScreenEachImageFitsItsOwnPage)
{
    TempDir dir;
    FixturePDF fixture;
    fixture.pages = {imagePage(photoImage(500, 250), 100, 50), imagePage(photoImage(500, 250), 400, 200)};
    writePDF(dir / "in.pdf", fixture);

    Compressor::shrinkPDF(dir / "in.pdf", CompressionLevel::balanced, dir / "out.pdf");

    const auto images = listImages(dir / "out.pdf");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 200); // 100 points: 200 pixels
    EXPECT_EQ(images[1].width, 500); // needs up to 800: unchanged
}

// More images than cores, each encoded as soon as it is read: every one comes back encoded, on its own page.
TEST(PDFShrink, EveryImageOfAManyImageDocumentIsEncoded)
{
    TempDir dir;
    FixturePDF fixture;
    constexpr int pages = 24;
    for (int i = 0; i < pages; ++i) {
        FixtureImage photo = photoImage(240 + i, 160, i % 3 == 2 ? 1 : 3);
        if (i % 2)
            photo.jpegQuality = 98;
        fixture.pages.push_back(imagePage(photo, 120, 80)); // 240 pixels wide at most
    }
    writePDF(dir / "in.pdf", fixture);

    Compressor::shrinkPDF(dir / "in.pdf", CompressionLevel::balanced, dir / "out.pdf");

    EXPECT_TRUE(qpdfCheck(dir / "out.pdf"));
    const auto images = listImages(dir / "out.pdf");
    ASSERT_EQ(images.size(), std::size_t(pages));
    for (int i = 0; i < pages; ++i) {
        EXPECT_EQ(images[std::size_t(i)].page, i + 1);
        EXPECT_EQ(images[std::size_t(i)].encoding, "jpeg") << "page " << i + 1;
        EXPECT_EQ(images[std::size_t(i)].width, 240) << "page " << i + 1;
    }
}

TEST(PDFShrink, FailuresGiveTheirSentenceAndLeaveNoFile)
{
    TempDir dir;
    writeLockedPDF(dir / "locked.pdf");
    writeFile(dir / "random.pdf", std::string(5000, '\x99'));
    const struct {
        const char* file;
        const char* sentence;
    } cases[] = {{"locked.pdf", "This PDF is password protected"},
                 {"random.pdf", "Couldn't open this PDF"},
                 {"missing.pdf", "Couldn't open this PDF"}};
    for (const auto& c : cases) {
        try {
            Compressor::shrinkPDF(dir / c.file, CompressionLevel::balanced, dir / "out.pdf");
            ADD_FAILURE() << "no error for " << c.file;
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.message(), c.sentence);
        }
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    }
}

} // namespace
