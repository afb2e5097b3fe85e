#pragma once

#include "engine/FileKind.h"
#include "engine/OutputFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morphlane {

/// One selected file as the quick panel holds it. A run reports through the panel's own phase, not per item.
struct FileItem {
    /// Fresh for every item (a random UUID in text form).
    std::string id;
    std::filesystem::path url;
    FileKind kind = FileKind::unsupported;
    /// Size in bytes; 0 when it cannot be read.
    std::int64_t size = 0;
    /// The formats offered for this file, in offer order.
    std::vector<OutputFormat> targets;
    /// The preselected target; nothing when nothing is offered.
    std::optional<OutputFormat> target;

    /// Builds the item for `url`: kind detected, size read, targets and default target from `Capabilities`.
    static FileItem make(const std::filesystem::path& url);
    /// `make` for each of `urls`, in their order.
    static std::vector<FileItem> makeAll(const std::vector<std::filesystem::path>& urls);

    /// Turns one dropped, opened or selected path into the file paths it stands for: nothing when it does
    /// not exist, itself when it is not a folder, otherwise the regular files inside it, recursively, hidden
    /// ones skipped, in the directory's own order. Never fails.
    static std::vector<std::filesystem::path> expand(const std::filesystem::path& url);

    /// A new random UUID in its canonical text form.
    static std::string newID();
};

} // namespace morphlane
