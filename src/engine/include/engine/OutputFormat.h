#pragma once

#include "engine/FileKind.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace morphlane {

/// The 24 formats the engine knows, in their significant order (the order of `allOutputFormats`).
enum class OutputFormat {
    png,
    jpeg,
    heic,
    tiff,
    bmp,
    gif,
    webp,
    pdf,
    docx,
    rtf,
    odt,
    html,
    txt,
    mp3,
    m4a,
    wav,
    aiff,
    flac,
    opus,
    caf,
    mp4,
    mov,
    webm,
    mkv,
};

inline constexpr std::array<OutputFormat, 24> allOutputFormats = {
    OutputFormat::png, OutputFormat::jpeg, OutputFormat::heic, OutputFormat::tiff, OutputFormat::bmp,
    OutputFormat::gif, OutputFormat::webp, OutputFormat::pdf,  OutputFormat::docx, OutputFormat::rtf,
    OutputFormat::odt, OutputFormat::html, OutputFormat::txt,  OutputFormat::mp3,  OutputFormat::m4a,
    OutputFormat::wav, OutputFormat::aiff, OutputFormat::flac, OutputFormat::opus, OutputFormat::caf,
    OutputFormat::mp4, OutputFormat::mov,  OutputFormat::webm, OutputFormat::mkv,
};

/// The raw value, equal to the case name ("jpeg", not "jpg").
std::string_view rawValue(OutputFormat format);

/// The format whose raw value is `raw`, or nothing for any other text.
std::optional<OutputFormat> outputFormatFromRaw(std::string_view raw);

/// The lower-case file extensions that count as this format.
const std::set<std::string>& aliases(OutputFormat format);

/// The extension written for a result: "jpg" for jpeg, otherwise the raw value.
std::string fileExtension(OutputFormat format);

/// The text users read: "JPG" for jpeg, "Opus" for opus, otherwise the raw value in capitals.
std::string label(OutputFormat format);

/// The format's colour.
Rgb color(OutputFormat format);

/// The MIME type the format is encoded as when it is an image ("image/png", …); nothing for the other
/// seventeen formats.
std::optional<std::string> imageMimeType(OutputFormat format);

} // namespace morphlane
