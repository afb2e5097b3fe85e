#include "engine/VideoTools.h"
#include "ImageFixtures.h"
#include "MediaFixtures.h"
#include "PDFFixtures.h"
#include "TestSupport.h"
#include "engine/Capabilities.h"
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

const std::string picture = "-f lavfi -i testsrc=s=320x240:d=1:r=15 -f lavfi -i sine=d=1 -shortest ";
const std::string h264 = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p ";

std::string muteError(const fs::path& file, const ConvertOptions& options = {})
{
    try {
        VideoTools::mute(file, options, {});
    } catch (const ConvertError& error) {
        return error.message();
    }
    return "no error";
}

class VideoMute : public testing::Test {
protected:
    void TearDown() override { Capabilities::clearFFmpegOverrideForTesting(); }
    TempDir dir;
};

struct MuteCase {
    const char* name;
    const char* source;
    const char* fixture; ///< the codec arguments of the fixture
    const char* result;
    const char* brand; ///< the major brand of an MP4-family result; empty for other containers
    const char* videoCodec;
    bool needsFFmpeg;
};

class MuteTable : public VideoMute, public testing::WithParamInterface<MuteCase> {};

TEST_P(MuteTable, DropsEverySoundAndCopiesThePicture)
{
    const MuteCase& c = GetParam();
    if (c.needsFFmpeg && !Capabilities::ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + c.fixture, dir / c.source));
    const Probe source = probe(dir / c.source, true);
    ASSERT_EQ(source.count("audio"), 1);

    const fs::path out = VideoTools::mute(dir / c.source, {}, {});
    EXPECT_EQ(out, dir / c.result);
    const Probe probed = probe(out, true);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.majorBrand, c.brand);
    EXPECT_EQ(probed.count("audio"), 0);
    ASSERT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.first("video")->codec, c.videoCodec);
    EXPECT_EQ(probed.first("video")->frames, source.first("video")->frames) << "the picture is copied whole";
    EXPECT_NEAR(probed.duration, 1.0, 0.1);
    EXPECT_TRUE(fs::exists(dir / c.source)) << "the source stays";
}

INSTANTIATE_TEST_SUITE_P(
    VideoTools, MuteTable,
    testing::Values(MuteCase{"MovStaysQuickTime", "clip.MOV", "-c:v libx264 -preset ultrafast -c:a pcm_s16le -f mov",
                             "clip (muted).mov", "qt  ", "h264", false},
                    MuteCase{"M4vBecomesMP4", "clip.m4v", "-c:v libx264 -preset ultrafast -c:a aac -f mp4",
                             "clip (muted).mp4", "isom", "h264", false},
                    MuteCase{"ThreeGPBecomesMP4", "clip.3gp", "-c:v mpeg4 -c:a aac -ar 16000 -ac 1", "clip (muted).mp4",
                             "isom", "mpeg4", false},
                    MuteCase{"WebmThroughFFmpeg", "clip.webm", "-c:v libvpx -deadline realtime -c:a libopus",
                             "clip (muted).webm", "", "vp8", true},
                    MuteCase{"MkvKeepsItsExtension", "clip.MKV", "-c:v libx264 -preset ultrafast -c:a aac -f matroska",
                             "clip (muted).mkv", "", "h264", true}),
    [](const testing::TestParamInfo<MuteCase>& info) { return std::string(info.param.name); });

TEST_F(VideoMute, NamesAreNeverTakenTwiceAndTheOutputFolderIsUsed)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + h264 + "-c:a aac", dir / "clip.mov"));
    EXPECT_EQ(VideoTools::mute(dir / "clip.mov", {}, {}), dir / "clip (muted).mov");
    EXPECT_EQ(VideoTools::mute(dir / "clip.mov", {}, {}), dir / "clip (muted) 2.mov");

    fs::create_directory(dir / "out");
    ConvertOptions options;
    options.outputDir = dir / "out";
    EXPECT_EQ(VideoTools::mute(dir / "clip.mov", options, {}), dir / "out" / "clip (muted).mov");
}

TEST_F(VideoMute, ARelativeNameThatLooksLikeAURLIsReadAsAFile)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + h264 + "-c:a aac", dir / "http:clip.mov"));
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    std::string error;
    fs::path out;
    try {
        out = VideoTools::mute("http:clip.mov", {}, {});
    } catch (const std::exception& e) {
        error = e.what();
    }
    fs::current_path(previous);
    ASSERT_EQ(error, "");
    EXPECT_EQ(out, fs::path("http:clip (muted).mov"));
    const Probe probed = probe(dir / "http:clip (muted).mov");
    EXPECT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.count("audio"), 0);
}

TEST_F(VideoMute, APortraitClipKeepsItsRotation)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + h264 + "-c:a aac", dir / "flat.mov"));
    ASSERT_NO_FATAL_FAILURE(remuxWithRotation(dir / "flat.mov", dir / "IMG_0001.mov", -90));

    const double turned = probe(dir / "IMG_0001.mov").first("video")->rotation;
    ASSERT_NE(turned, 0);
    const Probe probed = probe(VideoTools::mute(dir / "IMG_0001.mov", {}, {}));
    ASSERT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.first("video")->rotation, turned);
    EXPECT_EQ(probed.count("audio"), 0);
}

TEST_F(VideoMute, OnlyTheFirstVideoStreamIsKept)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia("-f lavfi -i testsrc=s=320x240:d=1:r=15 -f lavfi -i testsrc2=s=160x120:d=1:r=15 "
                                      "-f lavfi -i sine=d=1 -map 0 -map 1 -map 2 " +
                                          h264 + "-c:a aac",
                                      dir / "two.mp4"));
    const Probe probed = probe(VideoTools::mute(dir / "two.mp4", {}, {}));
    ASSERT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.first("video")->width, 320);
    EXPECT_EQ(probed.count("audio"), 0);
}

TEST_F(VideoMute, ProgressIsReportedAtOnceAndNotAfterTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + h264 + "-c:a aac", dir / "clip.mp4"));
    std::mutex mutex;
    std::vector<double> reports;
    VideoTools::mute(dir / "clip.mp4", {}, [&](double fraction) {
        std::lock_guard lock(mutex);
        reports.push_back(fraction);
    });
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex);
        count = reports.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    std::lock_guard lock(mutex);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(reports.size(), count) << "a report after the mute ended";
    for (double fraction : reports) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    }
}

TEST_F(VideoMute, SoundOnlyMoviesHaveNoVideo)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia("-f lavfi -i sine=d=1 -c:a aac", dir / "voice.mp4"));
    EXPECT_EQ(muteError(dir / "voice.mp4"), "No video in this file");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"voice.mp4"});
}

TEST_F(VideoMute, UnreadableFilesFailWithoutOutput)
{
    ASSERT_NO_FATAL_FAILURE(
        makeMedia("-f lavfi -i testsrc=s=320x240:d=1:r=15 -c:v libx264 -preset ultrafast", dir / "whole.mp4"));
    ASSERT_FALSE(movieHeaderFirst(dir / "whole.mp4"));
    writeTruncated(dir / "whole.mp4", dir / "truncated.mp4", 0.5);
    writeNoise(dir / "noise.mov", 777);
    fs::remove(dir / "whole.mp4");

    for (const char* name : {"truncated.mp4", "noise.mov"}) {
        const std::string error = muteError(dir / name);
        EXPECT_NE(error, "no error") << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"noise.mov", "truncated.mp4"}));
}

TEST_F(VideoMute, APictureStreamThatDoesNotDecodeIsNotCopied)
{
    // An intact movie whose picture packets are all zeros: the container reads, not one picture decodes.
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + h264 + "-c:a aac", dir / "whole.mp4"));
    std::string bytes = readFile(dir / "whole.mp4");
    const std::size_t mdat = bytes.find("mdat");
    ASSERT_NE(mdat, std::string::npos);
    const auto size = static_cast<std::size_t>(
        (static_cast<unsigned char>(bytes[mdat - 4]) << 24) | (static_cast<unsigned char>(bytes[mdat - 3]) << 16) |
        (static_cast<unsigned char>(bytes[mdat - 2]) << 8) | static_cast<unsigned char>(bytes[mdat - 1]));
    ASSERT_LE(mdat - 4 + size, bytes.size());
    std::fill(bytes.begin() + static_cast<long>(mdat + 4), bytes.begin() + static_cast<long>(mdat - 4 + size), '\0');
    writeFile(dir / "zeros.mp4", bytes);
    fs::remove(dir / "whole.mp4");
    std::vector<std::string> names = {"zeros.mp4"};
    if (Capabilities::ffmpeg()) { // the same packets in a container of the ffmpeg route
        ASSERT_NO_FATAL_FAILURE(
            makeMedia("-i " + shellQuote((dir / "zeros.mp4").string()) + " -c copy", dir / "zeros.mkv"));
        names.insert(names.begin(), "zeros.mkv");
    }
    for (const std::string& name : names)
        EXPECT_EQ(muteError(dir / name), "Couldn't read this video") << name;
    EXPECT_EQ(fileNames(dir.path()), names);
}

TEST_F(VideoMute, TheFFmpegRouteNeedsFFmpegAndLeavesNothingWhenItFails)
{
    ASSERT_NO_FATAL_FAILURE(
        makeMedia(picture + "-c:v libx264 -preset ultrafast -c:a aac -f matroska", dir / "clip.mkv"));
    Capabilities::overrideFFmpegForTesting(std::nullopt);
    EXPECT_EQ(muteError(dir / "clip.mkv"), "ffmpeg isn't installed (install the ffmpeg package)");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"clip.mkv"});

    // A file ffmpeg cannot read makes the run fail; nothing is left beside it.
    Capabilities::clearFFmpegOverrideForTesting();
    if (!Capabilities::ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    writeFile(dir / "broken.avi", "RIFF\x10\0\0\0AVI LIST");
    EXPECT_NE(muteError(dir / "broken.avi"), "no error");
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"broken.avi", "clip.mkv"}));
}

TEST_F(VideoMute, NativeRouteWorksWithoutFFmpeg)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(picture + h264 + "-c:a aac", dir / "clip.mp4"));
    Capabilities::overrideFFmpegForTesting(std::nullopt);
    const Probe probed = probe(VideoTools::mute(dir / "clip.mp4", {}, {}));
    EXPECT_EQ(probed.count("video"), 1);
    EXPECT_EQ(probed.count("audio"), 0);
}

} // namespace
