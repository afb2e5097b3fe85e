// The media export and the mute tool against the ffmpeg program doing the same work with the same settings.
// Each run is a process of its own (the engine's in morphlane_media_engine), so that its wall time and peak
// memory are its own.
#include "Bench.h"
#include "Measure.h"

#include "engine/Capabilities.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane::bench;

namespace {

std::vector<Row> run(const fs::path& dir)
{
    const auto ffmpeg = morphlane::Capabilities::ffmpeg();
    if (!ffmpeg)
        return {{"media export and mute", "ffmpeg", 0, 0}};
    // MORPHLANE_BENCH_VIDEO_SECONDS shortens the clip for a quick look; the table in README.md uses 60.
    const char* length = std::getenv("MORPHLANE_BENCH_VIDEO_SECONDS");
    const std::string seconds = length && *length ? length : "60";
    // A phone-like clip: 1080p at 30 frames a second in H.264 with AAC stereo sound.
    const auto makeClip = [&](const fs::path& clip, const std::string& length) {
        const Measure made = measure({ffmpeg->string(),
                                      "-nostdin",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc2=s=1920x1080:r=30:d=" + length,
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=f=440:d=" + length + ":sample_rate=48000",
                                      "-ac",
                                      "2",
                                      "-c:v",
                                      "libx264",
                                      "-preset",
                                      "veryfast",
                                      "-crf",
                                      "20",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-c:a",
                                      "aac",
                                      "-b:a",
                                      "192k",
                                      "-shortest",
                                      clip.string()});
        if (!made.ok())
            throw std::runtime_error("could not make the 1080p clip");
    };
    const fs::path source = dir / "clip.mov";
    makeClip(source, seconds);

    std::vector<Row> rows;
    const fs::path ours = dir / "export.mp4";
    const fs::path theirs = dir / "ffmpeg.mp4";
    const std::string engine = besideThisProgram("morphlane_media_engine");
    const auto [exportRun, ffmpegExport] = sideBySide(
        3,
        [&] {
            fs::remove(ours);
            return measure({engine, "export-mp4", source.string(), ours.string()});
        },
        [&] {
            return measure({ffmpeg->string(), "-nostdin", "-y", "-i", source.string(), "-c:v", "libx264", "-crf", "18",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart",
                            theirs.string()});
        });
    rows.push_back(row(seconds + " s 1080p MOV to MP4, H.264 CRF 18 + AAC 256k", "ffmpeg -c:v libx264 -crf 18 …",
                       exportRun, ffmpegExport));

    // Muting, taking turns with ffmpeg: the same clip, and a 2 s one where starting the program weighs more.
    const fs::path shortClip = dir / "short.mov";
    makeClip(shortClip, "2");
    const fs::path muted = dir / "muted";
    const auto muteRow = [&](const std::string& work, const fs::path& clip) {
        const auto [muteRun, ffmpegMute] = sideBySide(
            5,
            [&] {
                fs::remove_all(muted);
                fs::create_directories(muted);
                return measure({engine, "mute", clip.string(), muted.string()});
            },
            [&] {
                return measure({ffmpeg->string(), "-nostdin", "-y", "-i", clip.string(), "-an", "-c:v", "copy",
                                (dir / "ffmpeg muted.mov").string()});
            });
        rows.push_back(row(work, "ffmpeg -an -c:v copy", muteRun, ffmpegMute));
    };
    muteRow("muting the same clip (video copied)", source);
    muteRow("muting a 2 s 1080p MOV (video copied)", shortClip);
    return rows;
}

const bool registered = registerBenchmark({"video", run});

} // namespace
