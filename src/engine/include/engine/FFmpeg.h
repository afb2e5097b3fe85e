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
/// A run whose arguments leave the picture out ("-vn") first checks that the source has sound to give. ffmpeg's own
/// log never reaches the user (its last line goes to standard error); a failure throws ConvertError with what the
/// source lacks: "This video has no sound", "This file has no sound" (no sound stream, or one without data),
/// "No video in this file" (a run that needs a picture), "Couldn't read this video", "Couldn't read this audio
/// file" (a stream this FFmpeg cannot decode, an AIFF with samples of zero bits), "Couldn't read this file";
/// else "Export failed". Also "ffmpeg isn't installed (install the ffmpeg package)", "ffmpeg failed" (a run that
/// wrote nothing), or writeNewFile's sentence; a failure to start the process throws std::system_error.
/// Synchronous, any thread.
std::filesystem::path run(const std::filesystem::path& input, const std::vector<std::string>& formatArguments,
                          const std::filesystem::path& out, const Progress& progress);

} // namespace morphlane::FFmpeg
