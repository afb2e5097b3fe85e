#include "engine/Compressor.h"

#include "core/PathNames.h"
#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/FFmpeg.h"
#include "engine/ImageConverter.h"
#include "engine/VideoConverter.h"

#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace morphlane::Compressor {
namespace {

struct LevelSettings {
    double imageQuality;
    std::optional<int> imageMaxSide;
    ExportPreset videoPreset;
};

LevelSettings settingsFor(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::light: return {0.8, std::nullopt, ExportPreset::hevcHighestQuality};
    case CompressionLevel::balanced: return {0.65, 3200, ExportPreset::hevc1920x1080};
    case CompressionLevel::strong: break;
    }
    return {0.5, 2048, ExportPreset::preset1280x720};
}

/// Writes the smaller copy for `kind` at `out`; the video routes may first move `out` to an "mp4" name. Leaves
/// nothing at `out` on failure: the image and PDF writers publish a finished file only (and never take a name
/// that is in use), the video writers write straight to `out` and what they wrote is removed here.
void writeSmaller(const fs::path& source, FileKind kind, const ConvertOptions& options, const Progress& progress,
                  const fs::path& dir, const std::string& base, const std::string& ext, fs::path& out)
{
    const LevelSettings settings = settingsFor(options.compression);
    switch (kind) {
    case FileKind::image: {
        const std::optional<OutputFormat> format = imageFormat(ext);
        if (!format)
            throw ConvertError("Can't shrink this image type");
        ImageConverter::convert(source, *format, settings.imageQuality, settings.imageMaxSide, !options.stripMetadata,
                                out);
        return;
    }
    case FileKind::pdf: shrinkPDF(source, options.compression, out); return;
    case FileKind::video:
        try {
            if (Capabilities::nativeAVExts().count(ext)) {
                const OutputFormat container = ext == "mov" ? OutputFormat::mov : OutputFormat::mp4;
                if (container == OutputFormat::mp4)
                    out = Converter::uniqueURL(dir, base, "mp4");
                VideoConverter::exportMedia(source, container, settings.videoPreset, out, progress);
            } else {
                out = Converter::uniqueURL(dir, base, "mp4");
                FFmpeg::run(source, ffmpegArguments(options.compression), out, progress);
            }
        } catch (...) {
            removeQuietly(out);
            throw;
        }
        return;
    case FileKind::document:
    case FileKind::audio:
    case FileKind::unsupported: break;
    }
    throw ConvertError("Can't shrink this file type");
}

} // namespace

std::optional<OutputFormat> imageFormat(const std::string& ext)
{
    static constexpr std::array candidates = {OutputFormat::jpeg, OutputFormat::heic, OutputFormat::png,
                                              OutputFormat::webp, OutputFormat::tiff};
    for (OutputFormat format : candidates) {
        if (aliases(format).count(ext) && Capabilities::canWriteImage(format))
            return format;
    }
    return std::nullopt;
}

bool canShrink(const fs::path& file, FileKind kind)
{
    const std::string ext = lowerExtension(file);
    switch (kind) {
    case FileKind::image: return imageFormat(ext).has_value();
    case FileKind::pdf: return true;
    case FileKind::video: return Capabilities::nativeAVExts().count(ext) || Capabilities::ffmpeg().has_value();
    case FileKind::document:
    case FileKind::audio:
    case FileKind::unsupported: break;
    }
    return false;
}

std::vector<std::string> ffmpegArguments(CompressionLevel level)
{
    std::vector<std::string> args;
    switch (level) {
    case CompressionLevel::light: args = FFmpeg::h264(6); break;
    case CompressionLevel::balanced:
        args = FFmpeg::h264(3.5);
        args.insert(args.end(), {"-vf", "scale='min(1920,iw)':-2"});
        break;
    case CompressionLevel::strong:
        args = FFmpeg::h264(2);
        args.insert(args.end(), {"-vf", "scale='min(1280,iw)':-2"});
        break;
    }
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"});
    return args;
}

std::int64_t fileSize(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

fs::path shrink(const fs::path& source, FileKind kind, const ConvertOptions& options, const Progress& progress)
{
    const fs::path dir = outputFolder(source, options.outputDir);
    const std::string base = baseName(source) + " (smaller)";
    const std::string ext = lowerExtension(source);
    fs::path out = Converter::uniqueURL(dir, base, ext);
    writeSmaller(source, kind, options, progress, dir, base, ext, out);
    // Keep the copy only when it saves at least 3 % (whole bytes); the file at `out` is the one just written.
    if (fileSize(out) < fileSize(source) * 97 / 100)
        return out;
    removeQuietly(out);
    throw ConvertError("Already as small as it gets");
}

} // namespace morphlane::Compressor
