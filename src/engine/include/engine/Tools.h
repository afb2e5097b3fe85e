#pragma once

#include "engine/ConvertOptions.h"
#include "engine/FileKind.h"
#include "engine/Progress.h"
#include "engine/Tool.h"

#include <filesystem>
#include <optional>

namespace morphlane {

/// A pixel size.
struct PixelSize {
    double width = 0;
    double height = 0;
    bool operator==(const PixelSize&) const = default;
};

namespace Tools {

/// The pixel size the tool's result will have for a source of upright size `source`; nothing for crop auto
/// and mute. Pure.
std::optional<PixelSize> outputSize(const Tool& tool, PixelSize source);

/// The pixel size of an image file as displayed (orientation applied); nothing when it cannot be read.
/// Reads the header only.
std::optional<PixelSize> uprightSize(const std::filesystem::path& file);

/// Runs `tool` on one file by its kind: images take every tool, PDFs the rotate tools, videos mute; any
/// other pairing throws ConvertError "This tool doesn't work on this file". Returns the written file.
std::filesystem::path run(const std::filesystem::path& file, FileKind kind, const Tool& tool,
                          const ConvertOptions& options, const Progress& progress);

} // namespace Tools

} // namespace morphlane
