// The audio re-encoder against the ffmpeg program encoding the same WAV to AAC at the same bit rate, and the
// re-encoder's peak memory on a short and a long file.
#include "Bench.h"
#include "Measure.h"

#include "engine/AudioConverter.h"
#include "engine/Capabilities.h"
#include "engine/OutputFormat.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane::bench;

namespace {

constexpr double quality = 0.85; // AAC at 291,200 bit/s

/// A 44.1 kHz stereo 16-bit WAV of `minutes` of pink noise (a different noise on each side).
void makeWav(const fs::path& ffmpeg, const fs::path& file, int minutes)
{
    const std::string noise = "anoisesrc=c=pink:r=44100:a=0.3:d=" + std::to_string(minutes * 60);
    const Measure made =
        measure({ffmpeg.string(), "-nostdin", "-y", "-filter_complex",
                 noise + ":s=1[a];" + noise + ":s=2[b];[a][b]amerge=inputs=2", "-c:a", "pcm_s16le", file.string()});
    if (!made.ok())
        throw std::runtime_error("could not make the " + std::to_string(minutes) + "-minute WAV");
}

Measure ours(const fs::path& wav, const fs::path& out)
{
    fs::remove(out);
    return measure(
        {besideThisProgram("morphlane_media_engine"), "m4a", std::to_string(quality), wav.string(), out.string()});
}

Measure theirs(const fs::path& ffmpeg, const fs::path& wav, const fs::path& out)
{
    const std::string bitRate = std::to_string(morphlane::AudioConverter::aacBitRate(quality, 2));
    return measure(
        {ffmpeg.string(), "-nostdin", "-y", "-i", wav.string(), "-c:a", "aac", "-b:a", bitRate, out.string()});
}

std::vector<Row> run(const fs::path& dir)
{
    const auto ffmpeg = morphlane::Capabilities::ffmpeg();
    if (!ffmpeg)
        return {{"audio re-encoding", "ffmpeg", 0, 0}};
    const std::string peer = "ffmpeg -c:a aac -b:a 291200";
    std::vector<Row> rows;

    const fs::path ten = dir / "10 min.wav";
    makeWav(*ffmpeg, ten, 10);
    rows.push_back(row("10-min 44.1 kHz stereo WAV to M4A, AAC 291.2 kb/s, best of 3", peer,
                       best(3, [&] { return ours(ten, dir / "ours.m4a"); }),
                       best(3, [&] { return theirs(*ffmpeg, ten, dir / "ffmpeg.m4a"); })));
    fs::remove(ten);

    // Memory against length: one run each on 1 and 60 minutes.
    for (const int minutes : {1, 60}) {
        const fs::path wav = dir / (std::to_string(minutes) + " min.wav");
        makeWav(*ffmpeg, wav, minutes);
        rows.push_back(row(std::to_string(minutes) + "-min WAV to M4A, one run", peer, ours(wav, dir / "ours.m4a"),
                           theirs(*ffmpeg, wav, dir / "ffmpeg.m4a")));
        fs::remove(wav);
    }
    return rows;
}

const bool registered = registerBenchmark({"audio", run});

} // namespace
