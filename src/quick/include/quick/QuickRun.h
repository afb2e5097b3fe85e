#pragma once

#include "app/Usage.h"
#include "engine/ConvertOptions.h"
#include "engine/Converter.h"
#include "engine/FileItem.h"
#include "quick/QuickChoice.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morphlane::QuickRun {

/// What one step of a run gave: the written files, or the sentence of the error that stopped it.
struct Outcome {
    std::vector<std::filesystem::path> results;
    std::optional<std::string> error;
};

/// Converts, shrinks or edits one file with `choice` (a format, shrink or a tool; never a group or a merge).
/// A tool that does not fit the file's kind fails with "This tool doesn't work on this file". Never throws:
/// every error becomes the outcome's sentence. Synchronous; call it off the GUI thread.
Outcome work(const QuickChoice& choice, const FileItem& file, const ConvertOptions& options, const Progress& progress);

/// Merges `files` into one PDF: images for "combine images", PDFs for "merge PDFs". Never throws.
Outcome merge(const QuickChoice& choice, const std::vector<std::filesystem::path>& files,
              const ConvertOptions& options);

/// The action counted for one successful step: crop, resize, rotate, mute, shrink, merge, or the file's kind
/// for a format; nothing for a format on an unsupported file.
std::optional<UsageAction> usageAction(const QuickChoice& choice, FileKind kind);

} // namespace morphlane::QuickRun
