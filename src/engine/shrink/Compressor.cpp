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

/// Writes the smaller copy for `kind` as a new file named after `base` (videos in an "mp4" container unless
/// they are QuickTime movies) and returns its name. Every writer publishes a finished file only, so a failure
/// leaves nothing behind.
fs::path writeSmaller(const fs::path& source, FileKind kind, const ConvertOptions& options, const Progress& progress,
                      const fs::path& dir, const std::string& base, const std::string& ext)
{
    const LevelSettings settings = settingsFor(options.compression);
    switch (kind) {
    case FileKind::image: {
        const std::optional<OutputFormat> format = imageFormat(ext);
        if (!format)
            throw ConvertError("Can't shrink this image type");
        return ImageConverter::convert(source, *format, settings.imageQuality, settings.imageMaxSide,
                                       !options.stripMetadata, wantedName(dir, base, ext));
    }
    case FileKind::pdf: return shrinkPDF(source, options.compression, wantedName(dir, base, ext));
    case FileKind::video:
        if (Capabilities::nativeAVExts().count(ext)) {
            const OutputFormat container = ext == "mov" ? OutputFormat::mov : OutputFormat::mp4;
            return VideoConverter::exportMedia(source, container, settings.videoPreset,
                                               wantedName(dir, base, fileExtension(container)), progress);
        }
        return FFmpeg::run(source, ffmpegArguments(options.compression), wantedName(dir, base, "mp4"), progress);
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
    const fs::path out = writeSmaller(source, kind, options, progress, dir, base, ext);
    // Keep the copy only when it saves at least 3 % (whole bytes); the file at `out` is the one just written.
    if (fileSize(out) < fileSize(source) * 97 / 100)
        return out;
    removeQuietly(out);
    throw ConvertError("Already as small as it gets");
}

} // namespace morphlane::Compressor
