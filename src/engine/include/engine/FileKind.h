#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace morphlane {

/// An sRGB colour, opacity 1.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Rgb&) const = default;
};

/// What a file is. The raw values equal the case names.
enum class FileKind { image, pdf, document, audio, video, unsupported };

inline constexpr std::array<FileKind, 6> allFileKinds = {FileKind::image, FileKind::pdf,   FileKind::document,
                                                         FileKind::audio, FileKind::video, FileKind::unsupported};

/// The raw value ("image", "pdf", …).
std::string_view rawValue(FileKind kind);

/// The kind whose raw value is `raw`, or nothing for any other text.
std::optional<FileKind> fileKindFromRaw(std::string_view raw);

/// The colour that stands for a kind.
Rgb tint(FileKind kind);

/// The lower-case extensions `detectFileKind` places from its own lists before it asks the type catalogue (Word
/// and Markdown documents, audio and video containers).
const std::set<std::string>& listedExtensions();

/// Classifies a file by its name only (the file is not opened). Never fails: names the type catalogue
/// cannot place are `unsupported`. Thread-safe.
FileKind detectFileKind(const std::filesystem::path& file);

} // namespace morphlane
