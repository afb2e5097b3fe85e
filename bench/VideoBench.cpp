// The media export and the mute tool against the ffmpeg program doing the same work with the same settings.
// Each run happens in a child process of its own, so that its wall time and peak memory are its own.
#include "Bench.h"

#include "Capabilities.h"
#include "OutputFormat.h"
#include "VideoConverter.h"
#include "VideoTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace morphlane::bench;

namespace {

struct Measure {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

/// Waits for `child` and measures it from `started`.
Measure finish(pid_t child, std::chrono::steady_clock::time_point started)
{
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return {};
    Measure measure;
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    measure.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

/// Runs `work` in a forked child.
Measure inChild(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        try {
            work();
            ::_exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "morphlane: %s\n", error.what());
            ::_exit(1);
        }
    }
    return finish(child, started);
}

/// Runs a program with `arguments` (no shell), its output thrown away.
Measure program(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int result = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return {};
    return finish(child, started);
}

/// The fastest of `runs` runs; the peak memory is the largest seen.
Measure best(int runs, const std::function<Measure()>& once)
{
    Measure result;
    for (int i = 0; i < runs; ++i) {
        const Measure measure = once();
        if (!measure.ok)
            return measure;
        const double peak = std::max(result.peakMiB, measure.peakMiB);
        if (!result.ok || measure.seconds < result.seconds)
            result = measure;
        result.peakMiB = peak;
    }
    return result;
}

/// The table shows times only; the peak memory of both sides goes into the row's text.
Row row(const std::string& work, const std::string& peer, const Measure& ours, const Measure& theirs)
{
    if (!ours.ok)
        throw std::runtime_error("the engine failed: " + work);
    if (!theirs.ok)
        throw std::runtime_error("ffmpeg failed: " + peer);
    char memory[96];
    std::snprintf(memory, sizeof memory, " (peak memory %.0f MiB; ffmpeg %.0f MiB)", ours.peakMiB, theirs.peakMiB);
    return {work + memory, peer, ours.seconds, theirs.seconds};
}

std::vector<Row> run(const fs::path& dir)
{
    const auto ffmpeg = morphlane::Capabilities::ffmpeg();
    if (!ffmpeg)
        return {{"media export and mute", "ffmpeg", 0, 0}};
    // MORPHLANE_BENCH_VIDEO_SECONDS shortens the clip for a quick look; the table in README.md uses 60.
    const char* length = std::getenv("MORPHLANE_BENCH_VIDEO_SECONDS");
    const std::string seconds = length && *length ? length : "60";
    const fs::path source = dir / "clip.mov";
    // A phone-like clip: 1080p at 30 frames a second in H.264 with AAC stereo sound.
    const Measure made = program({ffmpeg->string(),
                                  "-nostdin",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc2=s=1920x1080:r=30:d=" + seconds,
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=f=440:d=" + seconds + ":sample_rate=48000",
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
                                  source.string()});
    if (!made.ok)
        throw std::runtime_error("could not make the 1080p clip");

    std::vector<Row> rows;
    const fs::path ours = dir / "export.mp4";
    const fs::path theirs = dir / "ffmpeg.mp4";
    const Measure exportRun = best(3, [&] {
        fs::remove(ours);
        return inChild([&] {
            morphlane::VideoConverter::exportMedia(source, morphlane::OutputFormat::mp4,
                                                   morphlane::ExportPreset::highestQuality, ours, {});
        });
    });
    const Measure ffmpegExport = best(3, [&] {
        return program({ffmpeg->string(), "-nostdin", "-y", "-i", source.string(), "-c:v", "libx264", "-crf", "18",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart",
                        theirs.string()});
    });
    rows.push_back(row(seconds + " s 1080p MOV to MP4, H.264 CRF 18 + AAC 256k", "ffmpeg -c:v libx264 -crf 18 …",
                       exportRun, ffmpegExport));

    const fs::path muted = dir / "muted";
    const Measure muteRun = best(5, [&] {
        fs::remove_all(muted);
        fs::create_directories(muted);
        return inChild([&] {
            morphlane::ConvertOptions options;
            options.outputDir = muted;
            morphlane::VideoTools::mute(source, options, {});
        });
    });
    const Measure ffmpegMute = best(5, [&] {
        return program({ffmpeg->string(), "-nostdin", "-y", "-i", source.string(), "-an", "-c:v", "copy",
                        (dir / "ffmpeg muted.mov").string()});
    });
    rows.push_back(row("muting the same clip (video copied)", "ffmpeg -an -c:v copy", muteRun, ffmpegMute));
    return rows;
}

const bool registered = registerBenchmark({"video", run});

} // namespace
