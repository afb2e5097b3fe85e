#pragma once

#include "engine/ConvertOptions.h"
#include "engine/Tool.h"

#include <filesystem>
#include <string>

namespace morphlane::ImageTools {

/// Runs `tool` on the image `file`: decodes it upright at full resolution, crops, trims, resizes, turns or
/// mirrors it, and writes the result as a new file "<name> (<tool suffix>).<ext>" beside the source (or into
/// `options.outputDir`), in the source's own format where it can be written, otherwise PNG. Keeps the
/// source's properties (made upright) unless `options.stripMetadata`; writes lossy formats at quality 0.92.
/// Returns the written file. Throws ConvertError ("Couldn't read this image", "Couldn't decode this image",
/// "Mute is for videos", the tool's own refusals, "Can't write X on this computer", "Failed to save X",
/// "Failed to save X: <why>" when the format cannot hold the result, "There isn't enough memory to crop an
/// image this large." when a tool that keeps the whole picture (crop, trim, rotate, flip) would need more
/// memory than the machine has to give); nothing is written when it throws. Never touches the source.
/// Synchronous, any thread.
std::filesystem::path apply(const std::filesystem::path& file, const Tool& tool, const ConvertOptions& options);

/// The extension `apply` gives the result for a source whose lower-case extension is `ext`: `ext` itself when
/// this machine writes a format that claims it, else "png". Pure once the writable formats are known.
std::string outputExtension(const std::string& ext);

} // namespace morphlane::ImageTools
