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

/// Runs the ffmpeg program (Capabilities::ffmpeg()) on `input` with `formatArguments`, writing the new file
/// `out` or the next free name (see writeNewFile: ffmpeg writes a hidden temporary in the container `out`'s
/// extension names), and reports progress from its progress stream. Returns the name taken; a failed run
/// leaves nothing at any name. The program is killed if this process ends first.
/// Throws ConvertError "ffmpeg isn't installed (install the ffmpeg package)", the last line ffmpeg logged
/// (paths replaced by the names of the source and the result), "ffmpeg failed", or writeNewFile's sentence; a
/// failure to start the process throws std::system_error. Synchronous, any thread.
std::filesystem::path run(const std::filesystem::path& input, const std::vector<std::string>& formatArguments,
                          const std::filesystem::path& out, const Progress& progress);

} // namespace morphlane::FFmpeg
