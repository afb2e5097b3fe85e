#pragma once

#include "engine/OutputFormat.h"
#include "engine/Progress.h"

#include <filesystem>
#include <string>
#include <vector>

namespace morphlane::FFmpeg {

/// The format arguments of a conversion to `target` at `quality` (0 to 1).
std::vector<std::string> arguments(OutputFormat target, double quality);

/// The H.264 encoder arguments for `bitrate` Mbit/s: "-c:v" "libx264" "-b:v" "<n>k" "-pix_fmt" "yuv420p".
std::vector<std::string> h264(double bitrate);

/// Runs the ffmpeg program (Capabilities::ffmpeg()) on `input` with `formatArguments`, writing `out`, and
/// reports progress from its progress stream. Never deletes the output: callers remove a partial result.
/// Throws ConvertError "ffmpeg isn't installed (install the ffmpeg package)", the last line ffmpeg logged,
/// or "ffmpeg failed"; a failure to start the process throws std::system_error. Synchronous, any thread.
void run(const std::filesystem::path& input, const std::vector<std::string>& formatArguments,
         const std::filesystem::path& out, const Progress& progress);

} // namespace morphlane::FFmpeg
