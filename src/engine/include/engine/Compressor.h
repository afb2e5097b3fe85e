#pragma once

#include "engine/ConvertOptions.h"
#include "engine/FileKind.h"
#include "engine/OutputFormat.h"
#include "engine/Progress.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morphlane::Compressor {

/// Writes a smaller copy "<base> (smaller).<ext>" of an image, PDF or video at options.compression. A result
/// that does not save at least 3 % is removed ("Already as small as it gets"); every failure removes the
/// output before it is reported. Returns the written file. Synchronous, any thread.
std::filesystem::path shrink(const std::filesystem::path& source, FileKind kind, const ConvertOptions& options,
                             const Progress& progress);

/// The format an image with the lower-case extension `ext` is shrunk into, or nothing.
std::optional<OutputFormat> imageFormat(const std::string& ext);

/// Whether "Shrink" applies to the file.
bool canShrink(const std::filesystem::path& file, FileKind kind);

/// Rewrites a PDF with its images saved as JPEG (and, above light, scaled for the screen). Throws
/// ConvertError "Couldn't open this PDF", "This PDF is password protected", "Failed to save PDF".
std::filesystem::path shrinkPDF(const std::filesystem::path& source, CompressionLevel level,
                                const std::filesystem::path& out);

/// The ffmpeg format arguments of a video shrink at `level`.
std::vector<std::string> ffmpegArguments(CompressionLevel level);

/// The file's size in bytes; 0 when it cannot be read.
std::int64_t fileSize(const std::filesystem::path& file);

} // namespace morphlane::Compressor
