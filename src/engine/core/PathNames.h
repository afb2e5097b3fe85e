#pragma once

// The parts of a file name the writers derive their result names from, and the removal of a failed result.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace morphlane {

/// The last extension without its point, in lower case ("JPG" → "jpg"); empty when there is none.
inline std::string lowerExtension(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

/// The file name without its last extension, case kept ("Report.final.docx" → "Report.final").
inline std::string baseName(const std::filesystem::path& file)
{
    return file.stem().string();
}

/// Where results go: the chosen output folder, else the source's own folder.
inline std::filesystem::path outputFolder(const std::filesystem::path& source,
                                          const std::optional<std::filesystem::path>& outputDir)
{
    return outputDir.value_or(source.parent_path());
}

/// The name a result wants before the naming rule is applied: `dir/base.ext`, or `dir/base` without an extension.
inline std::filesystem::path wantedName(const std::filesystem::path& dir, const std::string& base,
                                        const std::string& ext)
{
    return dir / (ext.empty() ? base : base + "." + ext);
}

/// Removes a partial result after a failure; nothing there, or a file that cannot be removed, is let be: the
/// failure itself is what the caller reports.
inline void removeQuietly(const std::filesystem::path& file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace morphlane
