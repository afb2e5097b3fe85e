// The conversion entry point: result names and folders, the route each kind and target takes with ffmpeg
// found or missing, and that failed audio and video conversions leave nothing behind.
#include "ImageFixtures.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "engine/Capabilities.h"
#include "engine/Converter.h"
#include "engine/ImageConverter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;
using testing::ElementsAre;

namespace {

ConvertOptions options(double quality = 0.5)
{
    ConvertOptions o;
    o.quality = quality;
    return o;
}

std::vector<fs::path> convert(const fs::path& source, FileKind kind, OutputFormat target,
                              const ConvertOptions& o = options(), const Progress& progress = nullptr)
{
    return Converter::convert(source, kind, target, o, progress);
}

class FFmpegOverride {
public:
    explicit FFmpegOverride(std::optional<fs::path> path) { Capabilities::overrideFFmpegForTesting(std::move(path)); }
    ~FFmpegOverride() { Capabilities::clearFFmpegOverrideForTesting(); }
    FFmpegOverride(const FFmpegOverride&) = delete;
    FFmpegOverride& operator=(const FFmpegOverride&) = delete;
};

TEST(ConvertDispatch, UnsupportedFilesAreRefusedWithoutWriting)
{
    TempDir dir;
    test::writeFile(dir / "thing.xyz", "?");
    EXPECT_EQ(test::errorOf([&] { convert(dir / "thing.xyz", FileKind::unsupported, OutputFormat::pdf); }),
              "This file type isn't supported");
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("thing.xyz"));
}

TEST(ConvertDispatch, ImageResultNames)
{
    TempDir dir;
    test::save(test::markedPicture(60, 40), dir / "Photo.PNG");
    test::writeFile(dir / "Photo.jpg", "taken");
    test::writeFile(dir / "Photo 2.jpg", "taken");
    EXPECT_THAT(convert(dir / "Photo.PNG", FileKind::image, OutputFormat::jpeg), ElementsAre(dir / "Photo 3.jpg"));
    EXPECT_EQ(test::load(dir / "Photo 3.jpg").get_string("vips-loader"), std::string("jpegload"));
    EXPECT_EQ(test::readFile(dir / "Photo.jpg"), "taken");

    fs::copy_file(dir / "Photo.PNG", dir / "shot.final.png");
    fs::copy_file(dir / "Photo.PNG", dir / "scan");
    EXPECT_THAT(convert(dir / "shot.final.png", FileKind::image, OutputFormat::jpeg),
                ElementsAre(dir / "shot.final.jpg"));
    EXPECT_THAT(convert(dir / "scan", FileKind::image, OutputFormat::png), ElementsAre(dir / "scan.png"));
    EXPECT_THAT(convert(dir / "Photo.PNG", FileKind::image, OutputFormat::pdf), ElementsAre(dir / "Photo.pdf"));
    EXPECT_EQ(test::readFile(dir / "Photo.pdf").substr(0, 5), "%PDF-");
}

TEST(ConvertDispatch, OutputFolder)
{
    TempDir dir;
    fs::create_directory(dir / "out");
    test::save(test::markedPicture(60, 40), dir / "pic.png");
    ConvertOptions o = options();
    o.outputDir = dir / "out";
    EXPECT_THAT(convert(dir / "pic.png", FileKind::image, OutputFormat::jpeg, o), ElementsAre(dir / "out" / "pic.jpg"));

    // A chosen folder that was deleted: the writer's error, and the folder is not made again.
    test::makeMedia("-f lavfi -i sine=d=0.3", dir / "tone.wav");
    o.outputDir = dir / "gone";
    EXPECT_ANY_THROW(convert(dir / "pic.png", FileKind::image, OutputFormat::jpeg, o));
    EXPECT_ANY_THROW(convert(dir / "tone.wav", FileKind::audio, OutputFormat::m4a, o));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("out", "pic.png", "tone.wav"));
}

TEST(ConvertDispatch, PdfAndDocumentRoutes)
{
    TempDir dir;
    test::save(test::markedPicture(60, 40), dir / "pic.png");
    ImageConverter::makePDF({dir / "pic.png"}, dir / "one.pdf");
    test::ProgressLog reports;
    EXPECT_THAT(Converter::convert(dir / "one.pdf", FileKind::pdf, OutputFormat::png, options(), reports.callback()),
                ElementsAre(dir / "one.png"));
    EXPECT_FALSE(reports.values.empty());

    test::writeFile(dir / "notes.txt", "Hello from a plain text file.\n");
    EXPECT_THAT(convert(dir / "notes.txt", FileKind::document, OutputFormat::pdf), ElementsAre(dir / "notes.pdf"));
    EXPECT_EQ(test::readFile(dir / "notes.pdf").substr(0, 5), "%PDF-");
}

// Which route a conversion takes: with a stand-in ffmpeg that always fails, an ffmpeg route fails with its
// sentence and leaves nothing, while the in-process routes succeed without it.
struct RouteCase {
    const char* name;
    const char* source;
    FileKind kind;
    OutputFormat target;
    bool viaFFmpeg;
    const char* codec; // of the first stream of an in-process result
};

class ConvertRoutes : public testing::TestWithParam<RouteCase> {
protected:
    static void SetUpTestSuite()
    {
        fixtures = new TempDir;
        test::makeMedia("-f lavfi -i sine=d=0.5 -ac 2", *fixtures / "tone.wav");
        test::makeMedia("-f lavfi -i sine=d=0.5 -c:a libmp3lame", *fixtures / "tone.mp3");
        test::makeMedia("-f lavfi -i testsrc=d=0.5:s=160x120 -f lavfi -i sine=d=0.5 -c:v libx264 -c:a aac -f mov",
                        *fixtures / "clip.mov");
        test::makeMedia("-f lavfi -i sine=d=0.5 -c:a aac -f mp4", *fixtures / "sound-only.mp4");
    }
    static void TearDownTestSuite()
    {
        delete fixtures;
        fixtures = nullptr;
    }
    static TempDir* fixtures;
};

TempDir* ConvertRoutes::fixtures = nullptr;

TEST_P(ConvertRoutes, FFmpegOnlyWhereNeeded)
{
    const RouteCase& c = GetParam();
    TempDir dir;
    const fs::path source = dir / c.source;
    if (fs::exists(*fixtures / c.source))
        fs::copy_file(*fixtures / c.source, source);
    else
        test::writeFile(source, "not read by the stand-in");
    const fs::path fake = dir / "ffmpeg";
    test::writeFile(fake, "#!/bin/sh\nfor out; do :; done\necho partial > \"$out\"\ntouch \"$(dirname \"$0\")/ran\"\n"
                          "echo 'ffmpeg route' >&2\nexit 1\n");
    fs::permissions(fake, fs::perms::owner_all);
    FFmpegOverride found(fake);

    const std::string base = fs::path(c.source).stem().string();
    const fs::path expected = dir / (base + "." + fileExtension(c.target));
    if (c.viaFFmpeg) {
        // ffmpeg's words stay in the log: a real source it failed on gives the generic sentence.
        EXPECT_THAT(test::errorOf([&] { convert(source, c.kind, c.target); }),
                    testing::AnyOf("Export failed", "Couldn't read this file"));
        EXPECT_TRUE(fs::exists(dir / "ran")) << "ffmpeg was run";
        EXPECT_FALSE(fs::exists(expected)) << "the partial result is removed";
        return;
    }
    test::ProgressLog reports;
    EXPECT_THAT(convert(source, c.kind, c.target, options(), reports.callback()), ElementsAre(expected));
    const test::Probe result = test::probe(expected);
    ASSERT_TRUE(result.ok);
    ASSERT_FALSE(result.streams.empty());
    EXPECT_EQ(result.streams.front().codec, c.codec);
    EXPECT_NEAR(result.duration, 0.5, 0.1);
    EXPECT_FALSE(reports.values.empty());
    if (c.target == OutputFormat::m4a) {
        EXPECT_EQ(result.majorBrand, "M4A ");
        EXPECT_EQ(result.count("video"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConvertRoutes,
    testing::Values(RouteCase{"WavToM4A", "tone.wav", FileKind::audio, OutputFormat::m4a, false, "aac"},
                    RouteCase{"Mp3ToWav", "tone.mp3", FileKind::audio, OutputFormat::wav, false, "pcm_s16le"},
                    RouteCase{"WavToMp3", "tone.wav", FileKind::audio, OutputFormat::mp3, true, ""},
                    RouteCase{"OggToM4A", "tone.ogg", FileKind::audio, OutputFormat::m4a, true, ""},
                    RouteCase{"OggToWav", "tone.ogg", FileKind::audio, OutputFormat::wav, true, ""},
                    RouteCase{"MovToMp4", "clip.mov", FileKind::video, OutputFormat::mp4, false, "h264"},
                    RouteCase{"MovToM4A", "clip.mov", FileKind::video, OutputFormat::m4a, false, "aac"},
                    RouteCase{"SoundOnlyMp4ToM4A", "sound-only.mp4", FileKind::video, OutputFormat::m4a, false, "aac"},
                    RouteCase{"MovToGif", "clip.mov", FileKind::video, OutputFormat::gif, true, ""},
                    RouteCase{"MovToMp3", "clip.mov", FileKind::video, OutputFormat::mp3, true, ""},
                    RouteCase{"MkvToMp4", "clip.mkv", FileKind::video, OutputFormat::mp4, true, ""},
                    RouteCase{"WebmToMov", "clip.webm", FileKind::video, OutputFormat::mov, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertDispatch, WithoutFFmpegItsRoutesFailAndLeaveNothing)
{
    TempDir dir;
    test::makeMedia("-f lavfi -i sine=d=0.3", dir / "tone.wav");
    FFmpegOverride missing(std::nullopt);
    EXPECT_EQ(test::errorOf([&] { convert(dir / "tone.wav", FileKind::audio, OutputFormat::mp3); }),
              "ffmpeg isn't installed (install the ffmpeg package)");
    EXPECT_THAT(convert(dir / "tone.wav", FileKind::audio, OutputFormat::m4a), ElementsAre(dir / "tone.m4a"));
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("tone.m4a", "tone.wav"));
}

TEST(ConvertDispatch, RealFFmpegForContainersTheLibrariesDoNotRoute)
{
    TempDir dir;
    test::makeMedia("-f lavfi -i testsrc=d=0.5:s=160x120 -f lavfi -i sine=d=0.5 -c:v ffv1 -c:a flac", dir / "clip.mkv");
    test::makeMedia("-f lavfi -i sine=d=0.5 -c:a libopus", dir / "talk.webm"); // a webm with sound only
    FFmpegOverride real(fs::path("/usr/bin/ffmpeg"));

    EXPECT_THAT(convert(dir / "clip.mkv", FileKind::video, OutputFormat::mp4), ElementsAre(dir / "clip.mp4"));
    const test::Probe mp4 = test::probe(dir / "clip.mp4");
    ASSERT_EQ(mp4.count("video"), 1);
    EXPECT_EQ(mp4.first("video")->codec, "h264");
    ASSERT_EQ(mp4.count("audio"), 1);
    EXPECT_EQ(mp4.first("audio")->codec, "aac");

    EXPECT_THAT(convert(dir / "talk.webm", FileKind::video, OutputFormat::mp3), ElementsAre(dir / "talk.mp3"));
    const test::Probe mp3 = test::probe(dir / "talk.mp3");
    EXPECT_EQ(mp3.count("video"), 0);
    ASSERT_EQ(mp3.count("audio"), 1);
    EXPECT_EQ(mp3.first("audio")->codec, "mp3");
}

TEST(ConvertDispatch, BadMediaFailsWithoutLeavingFiles)
{
    TempDir dir;
    std::string noise(40000, '\0');
    unsigned x = 7;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    test::writeFile(dir / "noise.mp3", noise);
    test::writeFile(dir / "noise.mov", noise);
    test::makeMedia("-f lavfi -i testsrc=d=0.5:s=160x120 -c:v libx264 -f mp4", dir / "whole.mp4");
    const std::string whole = test::readFile(dir / "whole.mp4");
    // The index of an MP4 written without "faststart" is at its end: cut it off.
    test::writeFile(dir / "truncated.mp4", whole.substr(0, whole.rfind("moov") - 4));
    fs::remove(dir / "whole.mp4");
    const std::vector<std::string> before = test::fileNames(dir.path());

    for (const bool found : {true, false}) {
        FFmpegOverride ffmpeg(found ? std::optional<fs::path>("/usr/bin/ffmpeg") : std::nullopt);
        const std::pair<const char*, OutputFormat> cases[] = {{"noise.mp3", OutputFormat::m4a},
                                                              {"noise.mp3", OutputFormat::wav},
                                                              {"noise.mov", OutputFormat::mp4},
                                                              {"truncated.mp4", OutputFormat::mov},
                                                              {"truncated.mp4", OutputFormat::gif}};
        for (const auto& [file, target] : cases) {
            const FileKind kind = std::string(file).ends_with("mp3") ? FileKind::audio : FileKind::video;
            const std::string error = test::errorOf([&] { convert(dir / file, kind, target); });
            EXPECT_FALSE(error.empty()) << file << " to " << rawValue(target);
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
        EXPECT_EQ(test::fileNames(dir.path()), before) << (found ? "with" : "without") << " ffmpeg";
    }
}

TEST(ConvertDispatch, EmptyAudioConvertsToAnEmptyFile)
{
    TempDir dir;
    test::makeMedia("-f lavfi -i sine -t 0 -c:a pcm_s16le", dir / "nothing.wav");
    EXPECT_THAT(convert(dir / "nothing.wav", FileKind::audio, OutputFormat::aiff), ElementsAre(dir / "nothing.aiff"));
    EXPECT_EQ(test::probe(dir / "nothing.aiff").duration, 0);
}

} // namespace
