#pragma once

#include "engine/ConvertOptions.h"
#include "engine/Progress.h"

#include <filesystem>

namespace morphlane::VideoTools {

/// Writes a copy of the video without its sound, "<base> (muted).<ext>", into options.outputDir or beside the
/// source (only outputDir is read). Sources the media framework reads (Capabilities::nativeAVExts) are copied in
/// process: the first video stream with its rotation, no sound, in a QuickTime movie for mov and MPEG-4
/// otherwise, progress polled every 150 ms. Other extensions go through the ffmpeg program ("-an" "-c:v" "copy")
/// and keep their extension. A failed mute leaves no file. Throws ConvertError "No video in this file",
/// "Couldn't read this video", "Can't export this video", the library's error text or "Export failed", or the
/// ffmpeg runner's errors. Returns the written file. Synchronous, any thread.
std::filesystem::path mute(const std::filesystem::path& file, const ConvertOptions& options, const Progress& progress);

} // namespace morphlane::VideoTools
