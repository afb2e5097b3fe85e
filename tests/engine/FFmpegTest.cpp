// The ffmpeg runner: its command line, progress protocol, failure sentences and process handling, against a
// scripted stand-in for ffmpeg and against the real program.
#include "engine/FFmpeg.h"
#include "ImageFixtures.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/FileKind.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

using Args = std::vector<std::string>;

struct ArgumentCase {
    OutputFormat target;
    double quality;
    Args expected;
};

class FFmpegArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(FFmpegArguments, MatchTheFormatTable)
{
    EXPECT_EQ(FFmpeg::arguments(GetParam().target, GetParam().quality), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FFmpegArguments,
    testing::Values(
        ArgumentCase{OutputFormat::mp3, 0.85, {"-vn", "-c:a", "libmp3lame", "-q:a", "1"}},
        ArgumentCase{OutputFormat::mp3, 0, {"-vn", "-c:a", "libmp3lame", "-q:a", "9"}},
        ArgumentCase{OutputFormat::mp3, 1, {"-vn", "-c:a", "libmp3lame", "-q:a", "0"}},
        ArgumentCase{OutputFormat::mp3, 1.5, {"-vn", "-c:a", "libmp3lame", "-q:a", "0"}},
        ArgumentCase{OutputFormat::m4a, 0.85, {"-vn", "-c:a", "aac", "-b:a", "291k"}},
        ArgumentCase{OutputFormat::m4a, 0, {"-vn", "-c:a", "aac", "-b:a", "128k"}},
        ArgumentCase{OutputFormat::opus, 0.85, {"-vn", "-c:a", "libopus", "-b:a", "172k"}},
        ArgumentCase{OutputFormat::wav, 0.5, {"-vn", "-c:a", "pcm_s16le"}},
        ArgumentCase{OutputFormat::caf, 0.5, {"-vn", "-c:a", "pcm_s16le"}},
        ArgumentCase{OutputFormat::aiff, 0.5, {"-vn", "-c:a", "pcm_s16be"}},
        ArgumentCase{OutputFormat::flac, 0.5, {"-vn", "-c:a", "flac"}},
        ArgumentCase{OutputFormat::gif,
                     0.5,
                     {"-vf",
                      "fps=15,scale='min(640,iw)':-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse",
                      "-loop", "0"}},
        ArgumentCase{OutputFormat::mp4,
                     0.85,
                     {"-c:v", "libx264", "-b:v", "10800k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
                      "-movflags", "+faststart"}},
        ArgumentCase{OutputFormat::mov,
                     0,
                     {"-c:v", "libx264", "-b:v", "4000k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"}},
        ArgumentCase{OutputFormat::mkv,
                     1,
                     {"-c:v", "libx264", "-b:v", "12000k", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"}},
        ArgumentCase{OutputFormat::webm, 0.85, {}}, ArgumentCase{OutputFormat::png, 0.85, {}},
        ArgumentCase{OutputFormat::docx, 0.85, {}}));

TEST(FFmpegH264, WholeKilobitsOfTheRate)
{
    EXPECT_THAT(FFmpeg::h264(3.5), ElementsAre("-c:v", "libx264", "-b:v", "3500k", "-pix_fmt", "yuv420p"));
    EXPECT_THAT(FFmpeg::h264(6), ElementsAre("-c:v", "libx264", "-b:v", "6000k", "-pix_fmt", "yuv420p"));
    EXPECT_THAT(FFmpeg::h264(2.0004), ElementsAre("-c:v", "libx264", "-b:v", "2000k", "-pix_fmt", "yuv420p"));
}

/// A stand-in for ffmpeg: a shell script installed as "the ffmpeg found" for the test's duration.
class FakeFFmpeg : public testing::Test {
protected:
    /// Installs a stand-in running `body`; unless told otherwise it first writes a few bytes to its output (the
    /// last argument), as a run that gets anywhere does.
    void install(const std::string& body, bool writesOutput = true)
    {
        const fs::path script = dir / "ffmpeg";
        const std::string output = writesOutput ? "for out; do :; done\nprintf result > \"$out\"\n" : "";
        test::writeFile(script, "#!/bin/sh\n" + output + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        Capabilities::overrideFFmpegForTesting(script);
    }
    void TearDown() override { Capabilities::clearFFmpegOverrideForTesting(); }

    void run(const Args& args = {}, Progress progress = nullptr)
    {
        FFmpeg::run(dir / "in.mkv", args, dir / "out.mp4", progress);
    }

    /// The sentence `run` fails with, or "no error".
    std::string failure(const Args& args = {})
    {
        try {
            run(args);
        } catch (const ConvertError& error) {
            return error.what();
        }
        return "no error";
    }

    TempDir dir;
};

TEST_F(FakeFFmpeg, PassesTheFixedFrameAroundTheFormatArguments)
{
    install("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"");
    run({"-vn", "-c:a", "aac", "-b:a", "291k"});
    // No "-y": ffmpeg writes a hidden temporary that is free, in the container the result's name asks for.
    const std::string temporary = dir.path().string() + "/\\.out\\.mp4\\.[0-9]+\\.part\n";
    EXPECT_THAT(test::readFile(dir / "args"),
                testing::MatchesRegex("-hide_banner\n-nostdin\n-i\n" + dir.path().string() +
                                      "/in\\.mkv\n-vn\n-c:a\naac\n-b:a\n291k\n-progress\npipe:1\n-nostats\n-f\nmp4\n" +
                                      temporary));
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("args", "ffmpeg", "out.mp4"));

    // webm: no format arguments at all
    FFmpeg::run(dir / "in.mkv", FFmpeg::arguments(OutputFormat::webm, 0.85), dir / "out.webm", nullptr);
    EXPECT_THAT(test::readFile(dir / "args"),
                testing::MatchesRegex("-hide_banner\n-nostdin\n-i\n" + dir.path().string() +
                                      "/in\\.mkv\n-progress\npipe:1\n-nostats\n-f\nwebm\n" + dir.path().string() +
                                      "/\\.out\\.webm\\.[0-9]+\\.part\n"));
}

TEST_F(FakeFFmpeg, ANameTakenMeanwhileGivesTheNextAndAFailureLeavesNothing)
{
    // The stand-in takes the result's name itself while it runs: its output goes to the next free name.
    install("echo 'someone else' > \"$(dirname \"$0\")/out.mp4\"");
    EXPECT_EQ(FFmpeg::run(dir / "in.mkv", {}, dir / "out.mp4", nullptr), dir / "out 2.mp4");
    EXPECT_EQ(test::readFile(dir / "out.mp4"), "someone else\n");
    EXPECT_EQ(test::readFile(dir / "out 2.mp4"), "result");

    install("echo 'bad input' >&2; exit 1");
    EXPECT_EQ(failure(), "Couldn't read this file");
    install("exit 0", false); // success without a result is none
    EXPECT_EQ(failure(), "ffmpeg failed");
    EXPECT_THAT(test::fileNames(dir.path()), ElementsAre("ffmpeg", "out 2.mp4", "out.mp4"));
}

TEST_F(FakeFFmpeg, RelativePathsAreMadeAbsolute)
{
    install("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const fs::path written = FFmpeg::run("http:in.mkv", {}, "-y.mp4", nullptr);
    fs::current_path(previous);
    EXPECT_EQ(written, fs::path("-y.mp4"));
    EXPECT_THAT(test::readFile(dir / "args"),
                testing::MatchesRegex("-hide_banner\n-nostdin\n-i\n" + dir.path().string() +
                                      "/http:in\\.mkv\n-progress\npipe:1\n-nostats\n-f\nmp4\n" + dir.path().string() +
                                      "/\\.-y\\.mp4\\.[0-9]+\\.part\n"));
}

TEST_F(FakeFFmpeg, ProgressIsOutTimeOverTheFirstDuration)
{
    install("printf 'out_time_us=1000000\\n'\n"
            "sleep 0.6\n"
            "printf '  Duration: 00:00:10.00, start: 0.000000\\n' >&2\n"
            "printf '  Duration: 00:01:23.45, start: 0.000000\\n' >&2\n"
            "sleep 0.6\n"
            "printf 'frame=1\\nout_time_us=2500000\\nout_time_us=N/A\\nout_time_us=-21000\\n'\n"
            "printf 'out_time_us=50'; sleep 0.2; printf '00000\\nprogress=continue\\n'\n"
            "printf 'out_time_us=12000000\\nprogress=end\\n'");
    test::ProgressLog reports;
    run({}, reports.callback());
    EXPECT_THAT(reports.values, ElementsAre(0.25, 0.0, 0.5, 1.0));
}

TEST_F(FakeFFmpeg, DurationFromTheLogInHoursMinutesSeconds)
{
    install("printf 'Input #0\\n  Duration: 00:01:23.45, start: 0.000000\\n' >&2\n"
            "sleep 0.6\n"
            "printf 'out_time_us=8345000\\n'");
    test::ProgressLog reports;
    run({}, reports.callback());
    ASSERT_EQ(reports.values.size(), 1u);
    EXPECT_NEAR(reports.values[0], 0.1, 1e-12);
}

TEST_F(FakeFFmpeg, NoDurationNoProgress)
{
    install("printf '  Duration: N/A, bitrate: N/A\\n' >&2\nsleep 0.2\nprintf 'out_time_us=2500000\\n'");
    test::ProgressLog reports;
    run({}, reports.callback());
    EXPECT_TRUE(reports.values.empty());
}

struct FailureCase {
    const char* name;
    std::string script;
    std::string sentence;
};

class FakeFFmpegFailure : public FakeFFmpeg, public testing::WithParamInterface<FailureCase> {};

// ffmpeg's own lines go to the log only: the user reads what is wrong with the source (here one no library
// can read), however the run ended.
TEST_P(FakeFFmpegFailure, GivesTheSourcesSentenceAndNeverFFmpegsLines)
{
    install(GetParam().script);
    EXPECT_EQ(failure(), GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, FakeFFmpegFailure,
    testing::Values(
        FailureCase{"LastLine",
                    "printf 'Input #0\\nin.mkv: Invalid data found when processing input\\n\\n' >&2; exit 1",
                    "Couldn't read this file"},
        FailureCase{"LastLineWithoutLineFeed", "printf 'one\\ntwo' >&2; exit 2", "Couldn't read this file"},
        FailureCase{"NothingLogged", "exit 1", "Couldn't read this file"},
        FailureCase{"KilledBySignal", "printf 'about to die\\n' >&2; kill -9 $$", "Couldn't read this file"},
        FailureCase{"PipesClosedEarly", "printf 'closing\\n' >&2; exec 1>&- 2>&-; sleep 0.3; exit 3",
                    "Couldn't read this file"},
        FailureCase{"LongLog",
                    "printf 'first line\\n' >&2; i=0; while [ $i -lt 5000 ]; do printf '\\303\\251'; i=$((i+1)); "
                    "done >&2; exit 1",
                    "Couldn't read this file"},
        FailureCase{"ExitZeroIsSuccess", "printf 'warning only\\n' >&2; exit 0", "no error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeFFmpeg, MissingFFmpegFailsBeforeStarting)
{
    Capabilities::overrideFFmpegForTesting(std::nullopt);
    EXPECT_EQ(failure(), "ffmpeg isn't installed (install the ffmpeg package)");
    EXPECT_THAT(test::fileNames(dir.path()), testing::IsEmpty());
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

TEST_F(FakeFFmpeg, LaunchFailureIsTheSystemError)
{
    const fs::path notExecutable = dir / "ffmpeg";
    test::writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
    Capabilities::overrideFFmpegForTesting(notExecutable);
    try {
        run();
        FAIL() << "the launch should fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EACCES);
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child left";
}

TEST_F(FakeFFmpeg, ChildInheritsOnlyTheStandardDescriptors)
{
    const int leaked = ::open((dir / "held").c_str(), O_CREAT | O_WRONLY, 0600); // deliberately not close-on-exec
    ASSERT_GE(leaked, 3);
    install("if [ -e /proc/$$/fd/" + std::to_string(leaked) + " ]; then echo inherited; else echo clean; fi > \"" +
            (dir / "fds").string() + "\"");
    run();
    ::close(leaked);
    EXPECT_EQ(test::readFile(dir / "fds"), "clean\n");
}

TEST_F(FakeFFmpeg, ReturnsWhenTheProcessEndsEvenIfAGrandchildHoldsThePipes)
{
    install("sleep 20 &\necho $! > \"$(dirname \"$0\")/grandchild\"\nprintf 'bye\\n' >&2\nexit 1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure(), "Couldn't read this file");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const pid_t grandchild = std::stoi(test::readFile(dir / "grandchild"));
    ::kill(grandchild, SIGKILL);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "ffmpeg was reaped";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(FakeFFmpeg, LargeOutputOnBothPipesDoesNotBlock)
{
    // More than a pipe buffer on each stream, interleaved.
    install("i=0; while [ $i -lt 3000 ]; do echo \"line $i of the log\" >&2; echo \"progress=continue $i\";"
            " i=$((i+1)); done; echo 'last words' >&2; exit 1");
    EXPECT_EQ(failure(), "Couldn't read this file");
}

// The real program.
class RealFFmpeg : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/bin/ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed";
        Capabilities::overrideFFmpegForTesting(fs::path("/usr/bin/ffmpeg"));
    }
    void TearDown() override { Capabilities::clearFFmpegOverrideForTesting(); }
    TempDir dir;
};

TEST_F(RealFFmpeg, ConvertsAndReportsProgress)
{
    // The realtime filter paces the encode at the clip's own speed, so ffmpeg writes several progress blocks
    // well after its log gave the duration, however fast or busy the machine is.
    const fs::path source = dir / "clip.mkv";
    test::makeMedia("-f lavfi -i testsrc=d=4:s=320x240:r=25 -f lavfi -i sine=d=4 -c:v ffv1 -c:a flac", source);
    test::ProgressLog reports;
    std::vector<std::string> arguments = FFmpeg::arguments(OutputFormat::mp4, 0.5);
    arguments.insert(arguments.end(), {"-vf", "realtime"});
    FFmpeg::run(source, arguments, dir / "clip.mp4", reports.callback());
    const test::Probe result = test::probe(dir / "clip.mp4");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.count("video"), 1);
    ASSERT_EQ(result.count("audio"), 1);
    EXPECT_EQ(result.first("video")->codec, "h264");
    EXPECT_EQ(result.first("audio")->codec, "aac");
    EXPECT_NEAR(result.duration, 4, 0.1);
    ASSERT_FALSE(reports.values.empty());
    for (double value : reports.values) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 1);
    }
    EXPECT_GT(reports.values.back(), 0.9);
}

/// An AIFF of half a second of sound, changed by `edit` (its chunks: identifier and whole chunk bytes).
std::string editedAiff(const fs::path& dir, const std::function<std::string(const std::string&, std::string)>& edit)
{
    const fs::path plain = dir / "plain.aiff";
    test::makeMedia("-f lavfi -i sine=d=0.5 -c:a pcm_s16be", plain);
    const std::string bytes = test::readFile(plain);
    fs::remove(plain);
    const auto bigEndian = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    std::string body;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = bigEndian(at + 4);
        const std::size_t whole = 8 + size + (size & 1);
        body += edit(bytes.substr(at, 4), bytes.substr(at, whole));
        at += whole;
    }
    std::string form = bytes.substr(0, 12);
    const std::uint32_t size = static_cast<std::uint32_t>(body.size() + 4);
    for (int i = 0; i < 4; ++i)
        form[4 + i] = static_cast<char>(size >> (24 - 8 * i));
    return form + body;
}

struct LackCase {
    const char* name;
    std::function<void(const fs::path&)> make; // writes the source
    const char* sourceName;
    std::vector<OutputFormat> targets;
    const char* sentence;
};

class SourceLacks : public RealFFmpeg, public testing::WithParamInterface<LackCase> {};

// A source without what the target needs is refused with one sentence, whichever route converts it (ffmpeg, or
// the in-process re-encoder for M4A and WAV from audio), and nothing is written: no sound file without sound,
// no ffmpeg line on the screen.
TEST_P(SourceLacks, IsRefusedWithItsSentenceAndLeavesNothing)
{
    const LackCase& c = GetParam();
    const fs::path source = dir / c.sourceName;
    c.make(source);
    for (OutputFormat target : c.targets) {
        std::string sentence = "no error";
        try {
            ConvertOptions options;
            options.quality = 0.5;
            Converter::convert(source, detectFileKind(source), target, options, nullptr);
        } catch (const ConvertError& error) {
            sentence = error.what();
        }
        EXPECT_EQ(sentence, c.sentence) << label(target);
        EXPECT_THAT(test::fileNames(dir.path()), ElementsAre(c.sourceName)) << label(target);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceLacks,
    testing::Values(
        LackCase{"VideoWithoutSound",
                 [](const fs::path& f) { test::makeMedia("-f lavfi -i testsrc=d=1:s=64x48 -c:v libx264", f); },
                 "clip.mp4",
                 {OutputFormat::mp3},
                 "This video has no sound"},
        LackCase{"SoundOnlyMovie",
                 [](const fs::path& f) { test::makeMedia("-f lavfi -i sine=d=1 -c:a aac", f); },
                 "song.mp4",
                 {OutputFormat::gif},
                 "No video in this file"},
        LackCase{"AiffWithoutSoundData",
                 [](const fs::path& f) {
                     test::writeFile(f, editedAiff(f.parent_path(), [](const std::string& id, std::string chunk) {
                                         return id == "SSND" ? std::string() : chunk;
                                     }));
                 },
                 "nothing.aiff",
                 {OutputFormat::mp3, OutputFormat::m4a, OutputFormat::wav},
                 "This file has no sound"},
        LackCase{"AiffOfZeroBitSamples",
                 [](const fs::path& f) {
                     test::writeFile(f, editedAiff(f.parent_path(), [](const std::string& id, std::string chunk) {
                                         if (id == "COMM")
                                             chunk[14] = chunk[15] = '\0'; // bits per sample
                                         return chunk;
                                     }));
                 },
                 "zero bits.aiff",
                 {OutputFormat::mp3, OutputFormat::m4a, OutputFormat::wav},
                 "Couldn't read this audio file"},
        LackCase{"PictureOfAnUnknownCodec",
                 [](const fs::path& f) {
                     // An AVI whose picture codec is named by a code no decoder has.
                     test::makeMedia("-f lavfi -i testsrc=d=1:s=64x48 -c:v ffv1", f);
                     std::string bytes = test::readFile(f);
                     for (std::size_t at; (at = bytes.find("FFV1")) != std::string::npos;)
                         bytes.replace(at, 4, "QQQ9");
                     test::writeFile(f, bytes);
                 },
                 "clip.avi",
                 {OutputFormat::mp4, OutputFormat::gif},
                 "Couldn't read this video"},
        LackCase{"Noise",
                 [](const fs::path& f) {
                     std::string bytes(20000, '\0');
                     for (std::size_t i = 0; i < bytes.size(); ++i)
                         bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
                     test::writeFile(f, bytes);
                 },
                 "noise.ogg",
                 {OutputFormat::wav, OutputFormat::mp3},
                 "Couldn't read this file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
