#include "engine/VideoConverter.h"
#include "MediaFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

namespace {

/// A one-second 320×240 test picture at 15 frames a second with a sine tone, H.264 and PCM in a QuickTime movie.
void makeClip(const fs::path& out, const std::string& size = "320x240", const std::string& seconds = "1")
{
    makeMedia("-f lavfi -i testsrc=s=" + size + ":d=" + seconds + ":r=15 -f lavfi -i sine=d=" + seconds +
                  ":sample_rate=44100 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le -shortest",
              out);
}

std::string exportError(const fs::path& source, OutputFormat target, ExportPreset preset, const fs::path& out)
{
    try {
        VideoConverter::exportMedia(source, target, preset, out, {});
    } catch (const ConvertError& error) {
        return error.message();
    }
    return "no error";
}

struct PresetCase {
    const char* name;
    ExportPreset preset;
    OutputFormat target;
    const char* brand;      ///< the container's major brand
    const char* videoCodec; ///< nothing: sound only
    const char* videoTag;
};

class ExportPresets : public testing::TestWithParam<PresetCase> {};

TEST_P(ExportPresets, ContainerCodecsAndStreams)
{
    const PresetCase& c = GetParam();
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(makeClip(dir / "clip.mov"));
    const fs::path out = dir / "result.out";
    VideoConverter::exportMedia(dir / "clip.mov", c.target, c.preset, out, {});

    const Probe probed = probe(out);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.majorBrand, c.brand);
    EXPECT_NEAR(probed.duration, 1.0, 0.15);
    EXPECT_TRUE(movieHeaderFirst(out)) << "not optimised for streaming";
    ASSERT_EQ(probed.count("audio"), 1);
    if (c.preset == ExportPreset::passthrough) {
        EXPECT_EQ(probed.first("audio")->codec, "pcm_s16le");
    } else {
        EXPECT_EQ(probed.first("audio")->codec, "aac");
        EXPECT_EQ(probed.first("audio")->sampleRate, 44100);
    }
    if (!c.videoCodec) {
        EXPECT_EQ(probed.count("video"), 0);
        return;
    }
    ASSERT_EQ(probed.count("video"), 1);
    const ProbedStream& video = *probed.first("video");
    EXPECT_EQ(video.codec, c.videoCodec);
    EXPECT_EQ(video.codecTag, c.videoTag);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
}

INSTANTIATE_TEST_SUITE_P(
    VideoConverter, ExportPresets,
    testing::Values(
        PresetCase{"HighestQualityToMP4", ExportPreset::highestQuality, OutputFormat::mp4, "isom", "h264", "avc1"},
        PresetCase{"HighestQualityToMOV", ExportPreset::highestQuality, OutputFormat::mov, "qt  ", "h264", "avc1"},
        PresetCase{"AppleM4AIsSoundOnly", ExportPreset::appleM4A, OutputFormat::m4a, "M4A ", nullptr, nullptr},
        PresetCase{"OtherTargetsGetTheM4AContainer", ExportPreset::highestQuality, OutputFormat::wav, "M4A ", nullptr,
                   nullptr},
        PresetCase{"HEVCIsTaggedHvc1", ExportPreset::hevcHighestQuality, OutputFormat::mp4, "isom", "hevc", "hvc1"},
        PresetCase{"HEVC1080NeverEnlarges", ExportPreset::hevc1920x1080, OutputFormat::mov, "qt  ", "hevc", "hvc1"},
        PresetCase{"H264At720NeverEnlarges", ExportPreset::preset1280x720, OutputFormat::mp4, "isom", "h264", "avc1"},
        PresetCase{"PassthroughCopiesTheStreams", ExportPreset::passthrough, OutputFormat::mov, "qt  ", "h264",
                   "avc1"}),
    [](const testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

struct FitCase {
    const char* name;
    ExportPreset preset;
    const char* source;
    int width;
    int height;
};

class ExportFit : public testing::TestWithParam<FitCase> {};

// Large pictures shrink into the preset's box turned like the picture; every result has even sides.
TEST_P(ExportFit, ScalesIntoTheBoxWithEvenSides)
{
    const FitCase& c = GetParam();
    TempDir dir;
    // PNG frames: any size, and a pixel format the export has to convert.
    makeMedia(std::string("-f lavfi -i testsrc=s=") + c.source + ":d=0.2:r=10 -c:v png", dir / "big.mov");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const fs::path out = dir / "fitted.mp4";
    VideoConverter::exportMedia(dir / "big.mov", OutputFormat::mp4, c.preset, out, {});
    const Probe probed = probe(out);
    ASSERT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.first("video")->width, c.width);
    EXPECT_EQ(probed.first("video")->height, c.height);
    EXPECT_EQ(probed.count("audio"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    VideoConverter, ExportFit,
    testing::Values(FitCase{"WideInto720", ExportPreset::preset1280x720, "2000x1000", 1280, 640},
                    FitCase{"PortraitInto720", ExportPreset::preset1280x720, "1000x2000", 640, 1280},
                    FitCase{"WideInto1080", ExportPreset::hevc1920x1080, "2400x1200", 1920, 960},
                    FitCase{"OddSidesMadeEven", ExportPreset::highestQuality, "321x241", 320, 240},
                    FitCase{"OddResultMadeEven", ExportPreset::preset1280x720, "1500x1001", 1078, 720}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(VideoConverter, KeepsTheRotationOfAPortraitClip)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(makeClip(dir / "flat.mov"));
    ASSERT_NO_FATAL_FAILURE(remuxWithRotation(dir / "flat.mov", dir / "phone.mov", -90));
    const double turned = probe(dir / "phone.mov").first("video")->rotation;
    ASSERT_NE(turned, 0);

    // (MPEG-4 cannot hold the PCM sound that passthrough copies, so that case writes a QuickTime movie.)
    for (ExportPreset preset : {ExportPreset::highestQuality, ExportPreset::hevc1920x1080, ExportPreset::passthrough}) {
        const OutputFormat target = preset == ExportPreset::passthrough ? OutputFormat::mov : OutputFormat::mp4;
        const fs::path out = dir / ("turned " + std::to_string(static_cast<int>(preset)));
        VideoConverter::exportMedia(dir / "phone.mov", target, preset, out, {});
        const Probe probed = probe(out);
        ASSERT_EQ(probed.count("video"), 1);
        EXPECT_EQ(probed.first("video")->rotation, turned) << "preset " << static_cast<int>(preset);
        EXPECT_EQ(probed.first("video")->width, 320);
    }
}

TEST(VideoConverter, SoundOnlySourcesAndOddSoundFormats)
{
    TempDir dir;
    // Mono at 22.05 kHz, unsigned 8-bit: the AAC encoder gets the same rate and channels.
    makeMedia("-f lavfi -i sine=d=1:sample_rate=22050 -c:a pcm_u8", dir / "voice.mov");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    VideoConverter::exportMedia(dir / "voice.mov", OutputFormat::mp4, ExportPreset::highestQuality, dir / "voice.mp4",
                                {});
    const Probe probed = probe(dir / "voice.mp4");
    ASSERT_EQ(probed.count("audio"), 1);
    EXPECT_EQ(probed.count("video"), 0);
    EXPECT_EQ(probed.first("audio")->codec, "aac");
    EXPECT_EQ(probed.first("audio")->sampleRate, 22050);
    EXPECT_EQ(probed.first("audio")->channels, 1);
    EXPECT_NEAR(probed.duration, 1.0, 0.1);
}

TEST(VideoConverter, ProgressIsPolledAndStopsWithTheExport)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(makeClip(dir / "clip.mov", "640x480", "2"));
    std::mutex mutex;
    std::vector<std::pair<std::chrono::steady_clock::time_point, double>> reports;
    VideoConverter::exportMedia(dir / "clip.mov", OutputFormat::mp4, ExportPreset::hevcHighestQuality, dir / "clip.mp4",
                                [&](double fraction) {
                                    std::lock_guard lock(mutex);
                                    reports.emplace_back(std::chrono::steady_clock::now(), fraction);
                                });
    const auto ended = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(450));

    std::lock_guard lock(mutex);
    ASSERT_FALSE(reports.empty());
    // The first report comes before the work: the encoders are still being set up.
    EXPECT_EQ(reports.front().second, 0.0);
    EXPECT_LE(reports.back().first, ended) << "a report after the export ended";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].second, 0.0);
        EXPECT_LE(reports[i].second, 1.0);
        if (i > 0) {
            EXPECT_GE(reports[i].second, reports[i - 1].second);
            EXPECT_GE(reports[i].first - reports[i - 1].first, std::chrono::milliseconds(190));
        }
    }
}

TEST(VideoConverter, UnusableSourcesWriteNothing)
{
    TempDir dir;
    // An MP4 whose movie header sits at its end, cut in half: the header is gone.
    makeMedia("-f lavfi -i testsrc=s=320x240:d=1:r=15 -c:v libx264 -preset ultrafast", dir / "whole.mp4");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_FALSE(movieHeaderFirst(dir / "whole.mp4"));
    writeTruncated(dir / "whole.mp4", dir / "truncated.mp4", 0.5);
    writeNoise(dir / "noise.mov", 12345);
    writeFile(dir / "empty.mov", "");
    makeMedia("-f lavfi -i testsrc=s=320x240:d=0.5:r=15 -c:v libx264 -preset ultrafast", dir / "silent.mov");
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    struct Case {
        const char* source;
        ExportPreset preset;
    };
    for (const Case& c :
         {Case{"truncated.mp4", ExportPreset::highestQuality}, Case{"noise.mov", ExportPreset::highestQuality},
          Case{"noise.mov", ExportPreset::passthrough}, Case{"empty.mov", ExportPreset::appleM4A},
          Case{"missing.mov", ExportPreset::highestQuality}, Case{"silent.mov", ExportPreset::appleM4A}}) {
        const fs::path out = dir / "out.m4a";
        EXPECT_EQ(exportError(dir / c.source, OutputFormat::m4a, c.preset, out), "Can't export this video") << c.source;
        EXPECT_FALSE(fs::exists(out)) << c.source;
    }
}

TEST(VideoConverter, AMissingOutputFolderIsNamed)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(makeClip(dir / "clip.mov"));
    EXPECT_EQ(exportError(dir / "clip.mov", OutputFormat::mp4, ExportPreset::highestQuality, dir / "gone" / "clip.mp4"),
              "The folder \u201Cgone\u201D no longer exists.");
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

} // namespace
