#include "engine/Converter.h"

#include "core/PathNames.h"
#include "engine/AudioConverter.h"
#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"
#include "engine/FFmpeg.h"
#include "engine/ImageConverter.h"
#include "engine/PDFConverter.h"
#include "engine/VideoConverter.h"

namespace fs = std::filesystem;

namespace morphlane::Converter {

std::vector<fs::path> convert(const fs::path& source, FileKind kind, OutputFormat target, const ConvertOptions& options,
                              const Progress& progress)
{
    const fs::path dir = outputFolder(source, options.outputDir);
    const std::string base = baseName(source);
    const std::string ext = lowerExtension(source);

    switch (kind) {
    case FileKind::image: {
        const fs::path out = wantedName(dir, base, fileExtension(target));
        if (target == OutputFormat::pdf)
            return {ImageConverter::makePDF({source}, out)};
        return {ImageConverter::convert(source, target, options.quality, std::nullopt, !options.stripMetadata, out)};
    }
    case FileKind::pdf: return PDFConverter::convert(source, target, options.quality, dir, base, progress);
    case FileKind::document:
        // Runs itself on the GUI thread and waits.
        return {DocumentConverter::convert(source, target, wantedName(dir, base, fileExtension(target)))};
    case FileKind::audio:
    case FileKind::video: {
        // Every route leaves nothing behind when it fails.
        const fs::path out = wantedName(dir, base, fileExtension(target));
        if (Capabilities::needsFFmpeg(kind, ext, target))
            return {FFmpeg::run(source, FFmpeg::arguments(target, options.quality), out, progress)};
        if (kind == FileKind::audio)
            return {AudioConverter::convert(source, target, options.quality, out, progress)};
        return {VideoConverter::exportMedia(
            source, target, target == OutputFormat::m4a ? ExportPreset::appleM4A : ExportPreset::highestQuality, out,
            progress)};
    }
    case FileKind::unsupported: break;
    }
    throw ConvertError("This file type isn't supported");
}

} // namespace morphlane::Converter
