// Large pictures: what streams takes any size a header may claim, what keeps the whole picture is limited by the
// memory it would hold, a format's own size limit is named in its sentence, and a header claiming absurd sizes
// is refused before anything is decoded.
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "engine/Compressor.h"
#include "engine/ConvertError.h"
#include "engine/ImageConverter.h"
#include "engine/ImageTools.h"
#include "image/ImageConverterDetail.h"
#include "image/ImageLimits.h"
#include "tools/ImageToolsDetail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;
using vips::VImage;

namespace {

constexpr int bigSide = 20000; // 400 MP, beyond the old 16384 × 16384 refusal

// The size a file's header gives, without decoding its pixels.
std::pair<int, int> headerSize(const fs::path& file)
{
    const VImage image = VImage::new_from_file(file.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    return {image.width(), image.height()};
}

// Bytes of a file's whole 8-bit picture, as its header describes it.
std::uint64_t wholePicture(const fs::path& file)
{
    const VImage image = VImage::new_from_file(file.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    return std::uint64_t(image.width()) * std::uint64_t(image.height()) * std::uint64_t(image.bands());
}

// A GIF of a few bytes whose screen and only frame claim `width` × `height` pixels.
std::string gifClaiming(unsigned width, unsigned height)
{
    const auto le16 = [](unsigned v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
    std::string gif = "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00", 3);
    gif += std::string("\x00\x00\x00\xff\xff\xff", 6); // two colours
    gif += "," + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
    gif += std::string("\x02\x02\x4c\x01\x00", 5) + ";"; // a few pixels of data
    return gif;
}

class LargeImage : public ::testing::Test {
protected:
    // One grey 20000 × 20000 PNG for the whole suite, streamed to disk at the fastest compression.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        s_big = s_dir->path() / "map.png";
        VImage::black(bigSide, bigSide)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
            .pngsave(s_big.c_str(),
                     VImage::option()->set("compression", 1)->set("filter", VIPS_FOREIGN_PNG_FILTER_NONE));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline fs::path s_big;
};

TEST_F(LargeImage, StreamingOperationsTakeA20000By20000Png)
{
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& out)> run;
        std::pair<int, int> size;
    };
    ConvertOptions balanced;
    balanced.compression = CompressionLevel::balanced;
    const std::vector<Case> cases = {
        {"convert to JPG",
         [](const fs::path& out) {
             ImageConverter::convert(s_big, OutputFormat::jpeg, 0.8, std::nullopt, true, out / "map.jpg");
             return out / "map.jpg";
         },
         {bigSide, bigSide}},
        {"resize to 2048",
         [](const fs::path& out) {
             ConvertOptions options;
             options.outputDir = out;
             return ImageTools::apply(s_big, Tool::resize(ResizeTarget::large), options);
         },
         {2048, 2048}},
        {"shrink (balanced)",
         [&](const fs::path& out) {
             ConvertOptions options = balanced;
             options.outputDir = out;
             return Compressor::shrink(s_big, FileKind::image, options, nullptr);
         },
         {3200, 3200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        fs::path result;
        EXPECT_EQ(errorOf([&] { result = c.run(out.path()); }), "");
        ASSERT_TRUE(fs::exists(result));
        EXPECT_EQ(headerSize(result), c.size);
    }
}

TEST_F(LargeImage, ToolsThatKeepTheWholePictureAreRefusedAboveTheMemoryBudget)
{
    TempDir dir;
    const fs::path photo = dir / "photo.png";
    save(markedPicture(300, 200), photo);
    const fs::path scan = dir / "scan.png";
    save(squareOnWhite(300, 40), scan);

    struct Case {
        Tool tool;
        fs::path source;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {Tool::crop(CropAspect::square), photo, "There isn't enough memory to crop an image this large."},
        {Tool::crop(CropAspect::automatic), scan, "There isn't enough memory to trim an image this large."},
        {Tool::rotate(RotateOp::right), photo, "There isn't enough memory to rotate an image this large."},
        {Tool::rotate(RotateOp::flip), photo, "There isn't enough memory to flip an image this large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const std::uint64_t picture = wholePicture(c.source);
        {
            TempDir out;
            ConvertOptions options;
            options.outputDir = out.path();
            EXPECT_EQ(errorOf([&] { ImageTools::apply(c.source, c.tool, options, picture - 1); }), c.sentence);
            EXPECT_TRUE(fs::is_empty(out.path()));
            EXPECT_EQ(errorOf([&] { ImageTools::apply(c.source, c.tool, options, picture); }), "");
            EXPECT_EQ(fileNames(out.path()).size(), 1u);
        }
        // The 20000 × 20000 picture is refused from its header, before a byte of it is decoded.
        TempDir out;
        ConvertOptions options;
        options.outputDir = out.path();
        EXPECT_EQ(errorOf([&] { ImageTools::apply(s_big, c.tool, options, wholePicture(s_big) - 1); }), c.sentence);
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
    // A resize streams: a budget far below the picture is enough.
    TempDir out;
    ConvertOptions options;
    options.outputDir = out.path();
    EXPECT_EQ(errorOf([&] { ImageTools::apply(s_big, Tool::resize(ResizeTarget::hd), options, 64u << 20); }), "");
}

TEST_F(LargeImage, FormatsWithTheirOwnLimitsSaySoInTheSentence)
{
    TempDir dir;
    EXPECT_EQ(
        errorOf([&] { ImageConverter::convert(s_big, OutputFormat::webp, 0.8, std::nullopt, true, dir / "map.webp"); }),
        "Failed to save WEBP: WebP images can be at most 16383 pixels wide and high.");
    const fs::path strip = dir / "strip.png";
    VImage::black(70000, 4).pngsave(strip.c_str());
    EXPECT_EQ(errorOf([&] {
                  ImageConverter::convert(strip, OutputFormat::jpeg, 0.8, std::nullopt, true, dir / "strip.jpg");
              }),
              "Failed to save JPG: JPEG images can be at most 65500 pixels wide and high.");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"strip.png"});

    // Both sides of each limit; the encoders that take the whole picture count it against the budget.
    struct Case {
        OutputFormat format;
        int width;
        int height;
        std::uint64_t budget;
        const char* sentence; // "" when it can be saved
    };
    const std::uint64_t plenty = std::uint64_t(1) << 40;
    const std::vector<Case> cases = {
        {OutputFormat::webp, 16383, 16383, plenty, ""},
        {OutputFormat::webp, 16384, 100, plenty,
         "Failed to save WEBP: WebP images can be at most 16383 pixels wide and high."},
        {OutputFormat::webp, 100, 16384, plenty,
         "Failed to save WEBP: WebP images can be at most 16383 pixels wide and high."},
        {OutputFormat::jpeg, 65500, 65500, 0, ""},
        {OutputFormat::jpeg, 65501, 10, 0,
         "Failed to save JPG: JPEG images can be at most 65500 pixels wide and high."},
        {OutputFormat::gif, 65535, 1, plenty, ""},
        {OutputFormat::gif, 1, 65536, plenty,
         "Failed to save GIF: GIF images can be at most 65535 pixels wide and high."},
        {OutputFormat::png, 100000, 100000, 0, ""},
        {OutputFormat::tiff, 100000, 100000, 0, ""},
        {OutputFormat::heic, 1000, 1000, 4000000, ""},
        {OutputFormat::heic, 1000, 1000, 3999999,
         "Failed to save HEIC: There isn't enough memory for an image this large."},
        {OutputFormat::gif, 1000, 1000, 3999999,
         "Failed to save GIF: There isn't enough memory for an image this large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(label(c.format) + " " + std::to_string(c.width) + "×" + std::to_string(c.height));
        EXPECT_EQ(errorOf([&] { ImageConverter::ensureSavable(c.format, c.width, c.height, c.budget); }), c.sentence);
    }

    // The encoder's count reaches a conversion's sentence, and nothing is written.
    TempDir out;
    const fs::path photo = out / "photo.png";
    save(markedPicture(300, 200), photo);
    EXPECT_EQ(errorOf([&] {
                  ImageConverter::convert(photo, OutputFormat::gif, 0.8, std::nullopt, true, out / "photo.gif",
                                          300 * 200 * 4 - 1);
              }),
              "Failed to save GIF: There isn't enough memory for an image this large.");
    EXPECT_EQ(fileNames(out.path()), std::vector<std::string>{"photo.png"});
}

TEST_F(LargeImage, HeadersClaimingMoreThanCanBeHeldAreRefusedBeforeDecoding)
{
    TempDir dir;
    const fs::path huge = dir / "huge.png";
    writeFile(huge, pngClaiming(100000, 100000));
    // A GIF's decoder keeps the whole frame: 60000 × 60000 claimed by 30 bytes would take 14 GB.
    const fs::path gif = dir / "claim.gif";
    writeFile(gif, gifClaiming(60000, 60000));
    const std::uint64_t budget = std::uint64_t(4) << 30;

    struct Case {
        const char* name;
        std::function<void()> run;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {"PNG of 100000 × 100000 to JPG",
         [&] { ImageConverter::convert(huge, OutputFormat::jpeg, 0.8, std::nullopt, true, dir / "a.jpg", budget); },
         "Couldn't decode this image"},
        {"PNG of 100000 × 100000 resized",
         [&] { ImageTools::apply(huge, Tool::resize(ResizeTarget::hd), ConvertOptions{}, budget); },
         "Couldn't decode this image"},
        {"PNG of 100000 × 100000 cropped",
         [&] { ImageTools::apply(huge, Tool::crop(CropAspect::square), ConvertOptions{}, budget); },
         "Couldn't decode this image"},
        {"GIF of 60000 × 60000 to PNG",
         [&] { ImageConverter::convert(gif, OutputFormat::png, 0.8, std::nullopt, true, dir / "b.png", budget); },
         "There isn't enough memory to open an image this large."},
        {"GIF of 60000 × 60000 resized",
         [&] { ImageTools::apply(gif, Tool::resize(ResizeTarget::hd), ConvertOptions{}, budget); },
         "There isn't enough memory to open an image this large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.run), c.sentence);
    }
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"claim.gif", "huge.png"}));
}

TEST(LargeImageDecoders, OnlyThoseThatKeepTheWholePictureCountItAgainstTheBudget)
{
    TempDir dir;
    const VImage picture = markedPicture(300, 200);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        bool keepsWholePicture;
    };
    const std::vector<Case> cases = {
        {"plain.png", [&](const fs::path& f) { picture.pngsave(f.c_str()); }, false},
        {"plain.jpg", [&](const fs::path& f) { picture.jpegsave(f.c_str()); }, false},
        {"interlaced.png",
         [&](const fs::path& f) { picture.pngsave(f.c_str(), VImage::option()->set("interlace", true)); }, true},
        {"progressive.jpg",
         [&](const fs::path& f) { picture.jpegsave(f.c_str(), VImage::option()->set("interlace", true)); }, true},
        {"frame.gif", [&](const fs::path& f) { picture.gifsave(f.c_str()); }, true},
        {"photo.webp", [&](const fs::path& f) { picture.webpsave(f.c_str()); }, true},
    };
    const std::uint64_t whole = 300 * 200 * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir / c.name;
        c.write(source);
        const fs::path out = dir / (std::string(c.name) + ".png");
        EXPECT_EQ(errorOf([&] {
                      ImageConverter::convert(source, OutputFormat::png, 0.8, std::nullopt, true, out, whole - 1);
                  }),
                  c.keepsWholePicture ? "There isn't enough memory to open an image this large." : "");
        EXPECT_EQ(fs::exists(out), !c.keepsWholePicture);
        fs::remove(out);
        EXPECT_EQ(
            errorOf([&] { ImageConverter::convert(source, OutputFormat::png, 0.8, std::nullopt, true, out, whole); }),
            "");
    }
}

TEST(MemoryBudget, IsHalfOfWhatTheMachineHadAvailable)
{
    const std::uint64_t budget = ImageConverter::memoryBudget();
    EXPECT_GT(budget, std::uint64_t(64) << 20);
    EXPECT_LT(budget, std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(ImageConverter::memoryBudget(), budget); // read once
}

} // namespace
