#include "engine/OutputFormat.h"

#include <algorithm>
#include <cctype>

namespace morphlane {
namespace {

struct FormatInfo {
    OutputFormat format;
    std::string_view raw;
    std::set<std::string> aliases;
    Rgb color;
    const char* imageMime; // nullptr: not an image format
};

const std::array<FormatInfo, 24>& table()
{
    static const std::array<FormatInfo, 24> formats = {{
        {OutputFormat::png, "png", {"png"}, {0.22, 0.52, 1.0}, "image/png"},
        {OutputFormat::jpeg, "jpeg", {"jpg", "jpeg", "jpe"}, {1.0, 0.56, 0.18}, "image/jpeg"},
        {OutputFormat::heic, "heic", {"heic", "heif"}, {0.62, 0.38, 1.0}, "image/heic"},
        {OutputFormat::tiff, "tiff", {"tif", "tiff"}, {0.1, 0.72, 0.8}, "image/tiff"},
        {OutputFormat::bmp, "bmp", {"bmp"}, {0.45, 0.55, 0.72}, "image/bmp"},
        {OutputFormat::gif, "gif", {"gif"}, {1.0, 0.33, 0.62}, "image/gif"},
        {OutputFormat::webp, "webp", {"webp"}, {0.12, 0.74, 0.56}, "image/webp"},
        {OutputFormat::pdf, "pdf", {"pdf"}, {0.96, 0.27, 0.3}, nullptr},
        {OutputFormat::docx, "docx", {"docx"}, {0.2, 0.42, 0.95}, nullptr},
        {OutputFormat::rtf, "rtf", {"rtf"}, {0.42, 0.36, 0.95}, nullptr},
        {OutputFormat::odt, "odt", {"odt"}, {0.05, 0.66, 0.85}, nullptr},
        {OutputFormat::html, "html", {"htm", "html"}, {0.95, 0.42, 0.2}, nullptr},
        {OutputFormat::txt, "txt", {"txt", "text"}, {0.52, 0.56, 0.62}, nullptr},
        {OutputFormat::mp3, "mp3", {"mp3"}, {0.16, 0.78, 0.44}, nullptr},
        {OutputFormat::m4a, "m4a", {"m4a"}, {1.0, 0.42, 0.4}, nullptr},
        {OutputFormat::wav, "wav", {"wav"}, {0.98, 0.72, 0.12}, nullptr},
        {OutputFormat::aiff, "aiff", {"aif", "aiff", "aifc"}, {0.55, 0.78, 0.2}, nullptr},
        {OutputFormat::flac, "flac", {"flac"}, {0.1, 0.7, 0.62}, nullptr},
        {OutputFormat::opus, "opus", {"opus"}, {0.7, 0.35, 0.9}, nullptr},
        {OutputFormat::caf, "caf", {"caf"}, {0.78, 0.52, 0.3}, nullptr},
        {OutputFormat::mp4, "mp4", {"mp4"}, {0.45, 0.36, 1.0}, nullptr},
        {OutputFormat::mov, "mov", {"mov"}, {0.2, 0.66, 1.0}, nullptr},
        {OutputFormat::webm, "webm", {"webm"}, {0.1, 0.72, 0.45}, nullptr},
        {OutputFormat::mkv, "mkv", {"mkv"}, {0.36, 0.4, 0.85}, nullptr},
    }};
    return formats;
}

const FormatInfo& info(OutputFormat format)
{
    return table()[static_cast<std::size_t>(format)];
}

} // namespace

std::string_view rawValue(OutputFormat format)
{
    return info(format).raw;
}

std::optional<OutputFormat> outputFormatFromRaw(std::string_view raw)
{
    for (const FormatInfo& f : table())
        if (f.raw == raw)
            return f.format;
    return std::nullopt;
}

const std::set<std::string>& aliases(OutputFormat format)
{
    return info(format).aliases;
}

std::string fileExtension(OutputFormat format)
{
    return format == OutputFormat::jpeg ? std::string("jpg") : std::string(rawValue(format));
}

std::string label(OutputFormat format)
{
    if (format == OutputFormat::jpeg)
        return "JPG";
    if (format == OutputFormat::opus)
        return "Opus";
    std::string text(rawValue(format));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

Rgb color(OutputFormat format)
{
    return info(format).color;
}

std::optional<std::string> imageMimeType(OutputFormat format)
{
    const char* mime = info(format).imageMime;
    if (!mime)
        return std::nullopt;
    return std::string(mime);
}

} // namespace morphlane
