#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace morphlane::test {

/// Writes a media fixture with the ffmpeg program: `ffmpegArgs` are inserted before the output path
/// (for example "-f lavfi -i sine=d=1"). Fails the calling test when ffmpeg does not succeed.
void makeMedia(const std::string& ffmpegArgs, const std::filesystem::path& out);

/// Collects the progress reports of an engine call, from any thread.
struct ProgressLog {
    std::mutex lock;
    std::vector<double> values;

    std::function<void(double)> callback()
    {
        return [this](double value) {
            const std::lock_guard guard(lock);
            values.push_back(value);
        };
    }
};

/// What ffprobe reports about one stream.
struct ProbedStream {
    std::string type;  ///< "audio", "video", …
    std::string codec; ///< "aac", "pcm_s16le", "h264", …
    std::string sampleFormat;
    int sampleRate = 0;
    int channels = 0;
    long long bitRate = 0;
    int width = 0;
    int height = 0;
    long long frames = -1; ///< counted packets, -1 when not counted
    std::string codecTag;  ///< "avc1", "hvc1", …
    double rotation = 0;   ///< of the display matrix, degrees; 0 without one
};

/// What ffprobe reports about a file; `ok` is false when ffprobe cannot read it.
struct Probe {
    bool ok = false;
    std::string formatName; ///< "mov,mp4,m4a,3gp,3g2,mj2", "wav", …
    std::string majorBrand; ///< the MP4 family's major brand ("M4A ", "isom", "qt  "), empty otherwise
    double duration = 0;    ///< seconds
    std::vector<ProbedStream> streams;

    int count(const std::string& type) const;
    const ProbedStream* first(const std::string& type) const;
};

/// Probes `file` with ffprobe (packets counted when `countPackets`).
Probe probe(const std::filesystem::path& file, bool countPackets = false);

/// Copies the movie `source` into `out` unchanged but for a display matrix turning its first video stream by
/// `degrees`, as phones record upright clips.
void remuxWithRotation(const std::filesystem::path& source, const std::filesystem::path& out, double degrees);

/// Writes 64 KiB of pseudo-random bytes (the same for the same `seed`): a file no demuxer should accept.
void writeNoise(const std::filesystem::path& out, unsigned seed);

/// Whether an MP4-family file puts its movie header ("moov") before its media data ("mdat"), as streaming wants.
bool movieHeaderFirst(const std::filesystem::path& file);

} // namespace morphlane::test
