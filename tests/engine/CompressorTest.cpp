// Shrinking: which files can shrink, the level settings, result names, the 3 % rule and that no failed shrink
// leaves a file behind.
#include "engine/Compressor.h"
#include "ImageFixtures.h"
#include "MediaFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/Capabilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;
using testing::ElementsAre;

namespace {

ConvertOptions at(CompressionLevel level)
{
    ConvertOptions options;
    options.quality = 0.5; // not read by shrinking
    options.compression = level;
    return options;
}

/// Installs a stand-in for ffmpeg for the test's duration, or "missing" with an empty body.
class WithFFmpeg {
public:
    WithFFmpeg(const TempDir& dir, const std::string& body)
    {
        const fs::path script = dir / "bin-ffmpeg";
        test::writeFile(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        Capabilities::overrideFFmpegForTesting(script);
    }
    explicit WithFFmpeg(std::optional<fs::path> real) { Capabilities::overrideFFmpegForTesting(std::move(real)); }
    ~WithFFmpeg() { Capabilities::clearFFmpegOverrideForTesting(); }
    WithFFmpeg(const WithFFmpeg&) = delete;
    WithFFmpeg& operator=(const WithFFmpeg&) = delete;
};

/// A fake ffmpeg body that writes `bytes` bytes to its last argument (the output) and exits with `status`.
std::string writesBytes(int bytes, int status = 0, const std::string& lastWords = "")
{
    return "for out; do :; done\nhead -c " + std::to_string(bytes) + " /dev/zero > \"$out\"\n" +
           (lastWords.empty() ? "" : "echo '" + lastWords + "' >&2\n") + "exit " + std::to_string(status);
}

/// A grey noise JPEG at quality 97: every lower quality makes it clearly smaller.
void writeNoisyJpeg(const fs::path& file, int width, int height)
{
    const vips::VImage noise = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 50));
    noise.bandjoin({noise, noise})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .jpegsave(file.c_str(), vips::VImage::option()->set("Q", 97));
}

TEST(CompressorImageFormat, FirstWritableFormatOfTheExtension)
{
    const auto& writable = Capabilities::writableImageTypes();
    const auto ifWritable = [&](OutputFormat format) -> std::optional<OutputFormat> {
        return writable.count(*imageMimeType(format)) ? std::optional(format) : std::nullopt;
    };
    const std::vector<std::pair<std::string, std::optional<OutputFormat>>> cases = {
        {"jpg", ifWritable(OutputFormat::jpeg)},
        {"jpeg", ifWritable(OutputFormat::jpeg)},
        {"jpe", ifWritable(OutputFormat::jpeg)},
        {"heic", ifWritable(OutputFormat::heic)},
        {"heif", ifWritable(OutputFormat::heic)},
        {"png", ifWritable(OutputFormat::png)},
        {"webp", ifWritable(OutputFormat::webp)},
        {"tif", ifWritable(OutputFormat::tiff)},
        {"tiff", ifWritable(OutputFormat::tiff)},
        {"gif", std::nullopt},
        {"bmp", std::nullopt},
        {"JPG", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [ext, expected] : cases)
        EXPECT_EQ(Compressor::imageFormat(ext), expected) << ext;
    EXPECT_EQ(Compressor::imageFormat("jpg"), OutputFormat::jpeg) << "JPEG is always writable here";
}

TEST(CompressorCanShrink, ByKindExtensionAndFFmpeg)
{
    struct Case {
        const char* file;
        FileKind kind;
        bool withFFmpeg;
        bool withoutFFmpeg;
    };
    const Case cases[] = {
        {"a.JPG", FileKind::image, true, true},       {"a.png", FileKind::image, true, true},
        {"a.gif", FileKind::image, false, false},     {"a.bmp", FileKind::image, false, false},
        {"a.pdf", FileKind::pdf, true, true},         {"a.MOV", FileKind::video, true, true},
        {"a.m4v", FileKind::video, true, true},       {"a.mkv", FileKind::video, true, false},
        {"a.webm", FileKind::video, true, false},     {"a.mp3", FileKind::audio, false, false},
        {"a.docx", FileKind::document, false, false}, {"a.xyz", FileKind::unsupported, false, false},
    };
    for (const bool found : {true, false}) {
        WithFFmpeg ffmpeg(found ? std::optional<fs::path>("/usr/bin/ffmpeg") : std::nullopt);
        for (const Case& c : cases)
            EXPECT_EQ(Compressor::canShrink(c.file, c.kind), found ? c.withFFmpeg : c.withoutFFmpeg)
                << c.file << (found ? " with" : " without") << " ffmpeg";
    }
}

TEST(CompressorFFmpegArguments, PerLevel)
{
    EXPECT_THAT(Compressor::ffmpegArguments(CompressionLevel::light),
                ElementsAre("-c:v", "libx264", "-b:v", "6000k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                            "-movflags", "+faststart"));
    EXPECT_THAT(Compressor::ffmpegArguments(CompressionLevel::balanced),
                ElementsAre("-c:v", "libx264", "-b:v", "3500k", "-pix_fmt", "yuv420p", "-vf", "scale='min(1920,iw)':-2",
                            "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"));
    EXPECT_THAT(Compressor::ffmpegArguments(CompressionLevel::strong),
                ElementsAre("-c:v", "libx264", "-b:v", "2000k", "-pix_fmt", "yuv420p", "-vf", "scale='min(1280,iw)':-2",
                            "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"));
}

TEST(CompressorFileSize, BytesOrZero)
{
    TempDir dir;
    test::writeFile(dir / "a.bin", std::string(1000, 'x'));
    EXPECT_EQ(Compressor::fileSize(dir / "a.bin"), 1000);
    EXPECT_EQ(Compressor::fileSize(dir / "missing"), 0);
    EXPECT_EQ(Compressor::fileSize(dir.path()), 0);
}

struct RuleCase {
    int resultBytes;
    bool kept;
};

class CompressorThreePercent : public testing::TestWithParam<RuleCase> {};

TEST_P(CompressorThreePercent, InWholeBytes)
{
    TempDir dir;
    const fs::path source = dir / "clip.mkv";
    test::writeFile(source, std::string(1000, 'v'));
    WithFFmpeg ffmpeg(dir, writesBytes(GetParam().resultBytes));
    const std::string error =
        test::errorOf([&] { Compressor::shrink(source, FileKind::video, at(CompressionLevel::strong), nullptr); });
    if (GetParam().kept) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(Compressor::fileSize(dir / "clip (smaller).mp4"), GetParam().resultBytes);
    } else {
        EXPECT_EQ(error, "Already as small as it gets");
        EXPECT_FALSE(fs::exists(dir / "clip (smaller).mp4"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompressorThreePercent,
                         testing::Values(RuleCase{1, true}, RuleCase{969, true}, RuleCase{970, false},
                                         RuleCase{1000, false}, RuleCase{1500, false}));

TEST(Compressor, FFmpegRouteNamesAndFailures)
{
    TempDir dir;
    const fs::path source = dir / "clip.MKV";
    test::writeFile(source, std::string(1000, 'v'));
    {
        WithFFmpeg ffmpeg(dir, writesBytes(10));
        EXPECT_EQ(Compressor::shrink(source, FileKind::video, at(CompressionLevel::light), nullptr),
                  dir / "clip (smaller).mp4");
        EXPECT_EQ(Compressor::shrink(source, FileKind::video, at(CompressionLevel::light), nullptr),
                  dir / "clip (smaller) 2.mp4");
    }
    {
        WithFFmpeg ffmpeg(dir, writesBytes(300, 1, "Conversion failed!"));
        EXPECT_EQ(
            test::errorOf([&] { Compressor::shrink(source, FileKind::video, at(CompressionLevel::light), nullptr); }),
            "Couldn't read this file"); // ffmpeg's own line is for the log
    }
    {
        WithFFmpeg ffmpeg(std::nullopt);
        EXPECT_EQ(
            test::errorOf([&] { Compressor::shrink(source, FileKind::video, at(CompressionLevel::light), nullptr); }),
            "ffmpeg isn't installed (install the ffmpeg package)");
    }
    EXPECT_THAT(test::fileNames(dir.path()),
                ElementsAre("bin-ffmpeg", "clip (smaller) 2.mp4", "clip (smaller).mp4", "clip.MKV"));
}

TEST(Compressor, RealFFmpegScalesDownAtStrong)
{
    TempDir dir;
    const fs::path source = dir / "clip.mkv";
    test::makeMedia("-f lavfi -i testsrc=d=0.2:s=1440x810:r=25 -f lavfi -i sine=d=0.2 -c:v ffv1 -c:a flac", source);
    WithFFmpeg ffmpeg(fs::path("/usr/bin/ffmpeg"));
    test::ProgressLog reports;
    const fs::path out = Compressor::shrink(source, FileKind::video, at(CompressionLevel::strong), reports.callback());
    EXPECT_EQ(out, dir / "clip (smaller).mp4");
    const test::Probe result = test::probe(out);
    ASSERT_EQ(result.count("video"), 1);
    EXPECT_EQ(result.first("video")->codec, "h264");
    EXPECT_EQ(result.first("video")->width, 1280);
    EXPECT_EQ(result.first("video")->height, 720);
    ASSERT_EQ(result.count("audio"), 1);
    EXPECT_EQ(result.first("audio")->codec, "aac");
}

TEST(Compressor, ImagesKeepTheirFormatAtTheLevelsSettings)
{
    TempDir dir;
    const fs::path source = dir / "IMG_2.JPG";
    writeNoisyJpeg(source, 3400, 300);

    const fs::path balanced = Compressor::shrink(source, FileKind::image, at(CompressionLevel::balanced), nullptr);
    EXPECT_EQ(balanced, dir / "IMG_2 (smaller).jpg");
    vips::VImage image = test::load(balanced);
    EXPECT_EQ(image.width(), 3200);
    EXPECT_EQ(image.get_string("vips-loader"), std::string("jpegload"));

    const fs::path light = Compressor::shrink(source, FileKind::image, at(CompressionLevel::light), nullptr);
    EXPECT_EQ(light, dir / "IMG_2 (smaller) 2.jpg");
    EXPECT_EQ(test::load(light).width(), 3400);
    EXPECT_LT(Compressor::fileSize(balanced), Compressor::fileSize(light));

    const fs::path strong = Compressor::shrink(source, FileKind::image, at(CompressionLevel::strong), nullptr);
    EXPECT_EQ(test::load(strong).width(), 2048);
}

TEST(Compressor, FailuresLeaveNothingBehind)
{
    TempDir dir;
    // A JPEG at a low quality only grows when written again at 0.8.
    const fs::path poor = dir / "poor.jpg";
    test::markedPicture(400, 300).jpegsave(poor.c_str(), vips::VImage::option()->set("Q", 10));
    test::save(test::markedPicture(40, 30), dir / "anim.gif");
    test::writeLockedPDF(dir / "locked.pdf");
    test::writeFile(dir / "song.mp3", "ID3");
    test::writeFile(dir / "notes.docx", "PK");
    test::writeFile(dir / "thing.xyz", "?");
    const std::vector<std::string> before = test::fileNames(dir.path());

    struct Case {
        const char* file;
        FileKind kind;
        const char* sentence;
    };
    const Case cases[] = {
        {"poor.jpg", FileKind::image, "Already as small as it gets"},
        {"anim.gif", FileKind::image, "Can't shrink this image type"},
        {"locked.pdf", FileKind::pdf, "This PDF is password protected"},
        {"song.mp3", FileKind::audio, "Can't shrink this file type"},
        {"notes.docx", FileKind::document, "Can't shrink this file type"},
        {"thing.xyz", FileKind::unsupported, "Can't shrink this file type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            test::errorOf([&] { Compressor::shrink(dir / c.file, c.kind, at(CompressionLevel::light), nullptr); }),
            c.sentence)
            << c.file;
    EXPECT_EQ(test::fileNames(dir.path()), before);
}

// A dangling link takes its name like any entry: the result goes to the next free name and the link (someone
// else's entry) stays where it is, pointing where it pointed.
TEST(Compressor, AnEntryThatTookTheNameIsLeftAlone)
{
    TempDir dir;
    writeNoisyJpeg(dir / "photo.jpg", 300, 200);
    fs::create_symlink(dir / "elsewhere", dir / "photo (smaller).jpg");
    EXPECT_EQ(Compressor::shrink(dir / "photo.jpg", FileKind::image, at(CompressionLevel::light), nullptr),
              dir / "photo (smaller) 2.jpg");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "photo (smaller).jpg")));
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("photo (smaller) 2.jpg", "photo (smaller).jpg", "photo.jpg"));
}

TEST(Compressor, WritesIntoTheOutputFolder)
{
    TempDir dir;
    fs::create_directory(dir / "out");
    writeNoisyJpeg(dir / "photo.jpeg", 300, 200);
    ConvertOptions options = at(CompressionLevel::light);
    options.outputDir = dir / "out";
    EXPECT_EQ(Compressor::shrink(dir / "photo.jpeg", FileKind::image, options, nullptr),
              dir / "out" / "photo (smaller).jpeg");
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("out", "photo.jpeg"));

    options.outputDir = dir / "gone";
    EXPECT_ANY_THROW(Compressor::shrink(dir / "photo.jpeg", FileKind::image, options, nullptr));
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

struct NativeCase {
    const char* name;
    const char* source;
    CompressionLevel level;
    const char* size;
    const char* result;
    const char* brand;
    int width;
    const char* codec;
};

class CompressorNativeVideo : public testing::TestWithParam<NativeCase> {};

TEST_P(CompressorNativeVideo, ExportsWithTheLevelsPreset)
{
    const NativeCase& c = GetParam();
    TempDir dir;
    WithFFmpeg ffmpeg(std::nullopt); // native sources never need it
    const fs::path source = dir / c.source;
    test::makeMedia("-f lavfi -i testsrc=d=0.4:r=25:s=" + std::string(c.size) +
                        " -f lavfi -i sine=d=0.4 -c:v libx264 -qp 0 -c:a aac -f " +
                        std::string(c.brand[0] == 'q' ? "mov" : "mp4"),
                    source);
    test::ProgressLog reports;
    const fs::path out = Compressor::shrink(source, FileKind::video, at(c.level), reports.callback());
    EXPECT_EQ(out, dir / c.result);
    const test::Probe result = test::probe(out);
    EXPECT_EQ(result.majorBrand, c.brand);
    ASSERT_EQ(result.count("video"), 1);
    EXPECT_EQ(result.first("video")->codec, c.codec);
    EXPECT_EQ(result.first("video")->width, c.width);
    EXPECT_EQ(result.count("audio"), 1);
    EXPECT_FALSE(reports.values.empty());
}

INSTANTIATE_TEST_SUITE_P(Presets, CompressorNativeVideo,
                         testing::Values(NativeCase{"MovStaysMov", "clip.MOV", CompressionLevel::strong, "1600x900",
                                                    "clip (smaller).mov", "qt  ", 1280, "h264"},
                                         NativeCase{"M4vBecomesMp4", "clip.m4v", CompressionLevel::balanced, "640x360",
                                                    "clip (smaller).mp4", "isom", 640, "hevc"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
