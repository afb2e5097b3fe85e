// The in-process audio re-encoder: containers, codecs, kept rate and channels, exact samples through the block
// buffer, progress per block, empty files and refused targets.
#include "engine/AudioConverter.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;

namespace {

/// The samples of `file` decoded by the ffmpeg program as interleaved 16-bit little-endian.
std::string pcm16(const fs::path& file)
{
    std::string bytes;
    const int status = test::runCommand("ffmpeg -hide_banner -nostdin -loglevel error -i " +
                                            test::shellQuote(file.string()) + " -f s16le - 2>/dev/null",
                                        &bytes);
    EXPECT_EQ(status, 0) << "cannot decode " << file;
    return bytes;
}

/// A RIFF WAVE file of 16-bit PCM with no sample frames at all.
std::string emptyWav(int rate, int channels)
{
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    return "RIFF" + le(36, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(channels, 2) + le(rate, 4) +
           le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" + le(0, 4);
}

struct FormatCase {
    const char* name;
    std::string fixture; // ffmpeg arguments making the source
    std::string sourceName;
    OutputFormat target;
    std::string formatName; // ffprobe's format name of the result
    std::string codec;
    int rate;
    int channels;
};

class AudioFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(AudioFormats, KeepRateAndChannelsInTheTargetCodec)
{
    const FormatCase& c = GetParam();
    TempDir dir;
    const fs::path source = dir / c.sourceName;
    test::makeMedia(c.fixture, source);
    const fs::path out = dir / ("out." + fileExtension(c.target));
    AudioConverter::convert(source, c.target, 0.5, out, nullptr);

    const test::Probe result = test::probe(out);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.formatName, c.formatName);
    ASSERT_EQ(result.count("audio"), 1);
    EXPECT_EQ(result.streams.size(), 1u);
    const test::ProbedStream& audio = *result.first("audio");
    EXPECT_EQ(audio.codec, c.codec);
    EXPECT_EQ(audio.sampleRate, c.rate);
    EXPECT_EQ(audio.channels, c.channels);
    EXPECT_NEAR(result.duration, test::probe(source).duration, 0.05);
    if (c.target == OutputFormat::m4a) {
        EXPECT_EQ(result.majorBrand, "M4A ");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AudioFormats,
    testing::Values(
        FormatCase{"StereoWavToM4A", "-f lavfi -i sine=f=440:d=2:r=44100 -ac 2", "tone.wav", OutputFormat::m4a,
                   "mov,mp4,m4a,3gp,3g2,mj2", "aac", 44100, 2},
        FormatCase{"MonoWavToM4A", "-f lavfi -i sine=f=300:d=1.5:r=22050", "mono.wav", OutputFormat::m4a,
                   "mov,mp4,m4a,3gp,3g2,mj2", "aac", 22050, 1},
        FormatCase{"M4AToAiff", "-f lavfi -i sine=f=500:d=1:r=48000 -ac 2 -c:a aac", "song.m4a", OutputFormat::aiff,
                   "aiff", "pcm_s16be", 48000, 2},
        FormatCase{"M4AToWav", "-f lavfi -i sine=f=500:d=1:r=48000 -ac 2 -c:a aac", "song.m4a", OutputFormat::wav,
                   "wav", "pcm_s16le", 48000, 2},
        FormatCase{"AlacCafToWav", "-f lavfi -i sine=f=440:d=1:r=44100 -c:a alac", "loop.caf", OutputFormat::wav, "wav",
                   "pcm_s16le", 44100, 1},
        FormatCase{"Mp3ToCaf", "-f lavfi -i sine=f=600:d=1:r=32000 -c:a libmp3lame", "voice.mp3", OutputFormat::caf,
                   "caf", "pcm_s16le", 32000, 1},
        FormatCase{"SurroundFlacToM4A",
                   "-f lavfi -i sine=f=700:d=1:r=48000 -af 'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a flac",
                   "surround.flac", OutputFormat::m4a, "mov,mp4,m4a,3gp,3g2,mj2", "aac", 48000, 6},
        FormatCase{"VideoSoundTrackToWav", "-f lavfi -i testsrc=d=1:s=64x48 -f lavfi -i sine=d=1:r=44100 -shortest",
                   "clip.mp4", OutputFormat::wav, "wav", "pcm_s16le", 44100, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioConverter, PcmSamplesPassThroughTheBlocksUnchanged)
{
    // 150,001 frames: two full blocks and a remainder, interleaved stereo.
    TempDir dir;
    const fs::path source = dir / "long.wav";
    test::makeMedia("-f lavfi -i sine=f=440:r=44100 -f lavfi -i sine=f=660:r=44100 -filter_complex "
                    "'amerge=inputs=2,atrim=end_sample=150001' -c:a pcm_s16le",
                    source);
    for (OutputFormat target : {OutputFormat::aiff, OutputFormat::caf, OutputFormat::wav}) {
        const fs::path out = dir / ("copy." + fileExtension(target));
        AudioConverter::convert(source, target, 0.5, out, nullptr);
        const std::string samples = pcm16(out);
        EXPECT_EQ(samples.size(), 150001u * 2 * 2) << rawValue(target);
        EXPECT_TRUE(samples == pcm16(source)) << rawValue(target);
    }
}

TEST(AudioConverter, FloatPlanarSourceConvertsLikeTheFFmpegProgram)
{
    TempDir dir;
    const fs::path source = dir / "song.m4a";
    test::makeMedia("-f lavfi -i sine=f=523:d=3:r=44100 -ac 2 -c:a aac -b:a 128k", source);
    const fs::path out = dir / "song.wav";
    AudioConverter::convert(source, OutputFormat::wav, 0.5, out, nullptr);
    const std::string expected = pcm16(source);
    ASSERT_GT(expected.size(), 0u);
    EXPECT_TRUE(pcm16(out) == expected);
}

TEST(AudioConverter, ReportsProgressAfterEachBlock)
{
    TempDir dir;
    const fs::path source = dir / "tone.wav";
    test::makeMedia("-f lavfi -i sine=r=44100 -af atrim=end_sample=150000 -c:a pcm_s16le", source);
    test::ProgressLog reports;
    AudioConverter::convert(source, OutputFormat::m4a, 0.3, dir / "tone.m4a", reports.callback());
    EXPECT_THAT(reports.values, testing::ElementsAre(65536.0 / 150000, 131072.0 / 150000, 1.0));
    EXPECT_NEAR(test::probe(dir / "tone.m4a").duration, 150000.0 / 44100, 0.05);
}

TEST(AudioConverter, AacBitRateFollowsQualityAndCapsMono)
{
    EXPECT_EQ(AudioConverter::aacBitRate(0.85, 2), 291200);
    EXPECT_EQ(AudioConverter::aacBitRate(0.85, 1), 160000);
    EXPECT_EQ(AudioConverter::aacBitRate(0.1, 1), 147200);
    EXPECT_EQ(AudioConverter::aacBitRate(0, 2), 128000);
    EXPECT_EQ(AudioConverter::aacBitRate(1, 6), 320000);
}

TEST(AudioConverter, EmptyFileGivesAValidEmptyOutputAndNoProgress)
{
    TempDir dir;
    const fs::path source = dir / "silence.wav";
    test::writeFile(source, emptyWav(44100, 2));
    for (OutputFormat target : {OutputFormat::wav, OutputFormat::aiff, OutputFormat::caf, OutputFormat::m4a}) {
        const fs::path out = dir / ("empty." + fileExtension(target));
        test::ProgressLog reports;
        AudioConverter::convert(source, target, 0.5, out, reports.callback());
        EXPECT_TRUE(reports.values.empty()) << rawValue(target);
        const test::Probe result = test::probe(out, true);
        ASSERT_TRUE(result.ok) << rawValue(target);
        EXPECT_EQ(result.duration, 0) << rawValue(target);
        if (target == OutputFormat::m4a) {
            // The MPEG-4 writer leaves out a track without samples: a readable movie with nothing in it.
            EXPECT_EQ(result.majorBrand, "M4A ");
            EXPECT_TRUE(result.streams.empty());
        } else {
            ASSERT_EQ(result.count("audio"), 1) << rawValue(target);
            EXPECT_TRUE(pcm16(out).empty()) << rawValue(target);
        }
    }
}

TEST(AudioConverter, RefusesTargetsThatNeedFFmpegBeforeWriting)
{
    TempDir dir;
    const fs::path source = dir / "tone.wav";
    test::makeMedia("-f lavfi -i sine=d=0.2", source);
    for (OutputFormat target : {OutputFormat::flac, OutputFormat::opus, OutputFormat::mp3, OutputFormat::mp4}) {
        const fs::path out = dir / ("x." + fileExtension(target));
        try {
            AudioConverter::convert(source, target, 0.5, out, nullptr);
            ADD_FAILURE() << rawValue(target) << " should be refused";
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "Can't convert audio to " + label(target) + " without ffmpeg");
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

/// A WAV file whose header gives `channels` and `rate` over a second of silence.
std::string wavWithHeader(std::uint16_t channels, std::uint32_t rate)
{
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const std::string data(2000, '\0');
    const std::string format =
        le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2);
    const std::string body =
        "WAVEfmt " + le(16, 4) + format + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(AudioConverter, UnreadableSourcesFailWithOneSentenceForEveryTarget)
{
    TempDir dir;
    std::string noise(30000, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1664525 + 1013904223;
        c = static_cast<char>(x >> 24);
    }
    test::writeFile(dir / "noise.mp3", noise);
    test::writeFile(dir / "empty.mp3", "");
    test::writeFile(dir / "no-channels.wav", wavWithHeader(0, 44100)); // the decoder refuses to open
    test::writeFile(dir / "no-rate.wav", wavWithHeader(2, 0));         // the container refuses it
    for (OutputFormat target : {OutputFormat::m4a, OutputFormat::wav, OutputFormat::aiff, OutputFormat::caf}) {
        for (const char* file : {"noise.mp3", "empty.mp3", "no-channels.wav", "no-rate.wav", "missing.wav"}) {
            // A file that is not there is the system's to say; whatever the library says of the others is not
            // for the user.
            const std::string sentence =
                std::string(file) == "missing.wav" ? "No such file or directory" : "Couldn't read this audio file";
            const fs::path out = dir / ("out." + fileExtension(target));
            try {
                AudioConverter::convert(dir / file, target, 0.5, out, nullptr);
                ADD_FAILURE() << file << " should not convert to " << rawValue(target);
            } catch (const ConvertError& error) {
                EXPECT_EQ(std::string(error.what()), sentence) << file << " to " << rawValue(target);
            }
            EXPECT_FALSE(fs::exists(out)) << file;
        }
    }
}

} // namespace
