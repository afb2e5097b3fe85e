#pragma once

#include "engine/FileKind.h"
#include "engine/OutputFormat.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morphlane::Capabilities {

/// The formats offered for a file of `kind` whose lower-cased extension is `ext`, in offer order. A file is
/// never offered its own format. Thread-safe.
std::vector<OutputFormat> targets(FileKind kind, const std::string& ext);

/// The preselected format among `offered`, or nothing for an empty offer.
std::optional<OutputFormat> defaultTarget(FileKind kind, const std::vector<OutputFormat>& offered);

/// Whether an audio or video conversion must run through the external ffmpeg program.
bool needsFFmpeg(FileKind kind, const std::string& ext, OutputFormat target);

/// Where ffmpeg is: the application's own libexec/morphlane/ffmpeg, /usr/local/bin/ffmpeg, /usr/bin/ffmpeg,
/// the first that is an executable file. Looked up once per process (thread-safe) and kept.
const std::optional<std::filesystem::path>& ffmpeg();

/// The image MIME types the image library can encode in this process (found once, kept).
const std::set<std::string>& writableImageTypes();

/// Whether this process can encode `format` as an image (its MIME type is among writableImageTypes()).
bool canWriteImage(OutputFormat format);

/// The lower-case extensions the media framework route handles without ffmpeg.
const std::set<std::string>& nativeAVExts();

/// Test seam, not a user setting: from now on `ffmpeg()` answers `path` (a path = "found there",
/// nothing = "missing") until `clearFFmpegOverrideForTesting()` goes back to the real lookup.
void overrideFFmpegForTesting(std::optional<std::filesystem::path> path);
void clearFFmpegOverrideForTesting();

} // namespace morphlane::Capabilities
