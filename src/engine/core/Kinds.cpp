#include "core/Kinds.h"

#include "engine/ConvertError.h"

#include <dlfcn.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace morphlane::kinds {
namespace {

// The modules lie beside this library, in the build tree as in an installation (<libdir>/morphlane).
fs::path moduleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) == 0 || !info.dli_fname)
        return {};
    return fs::path(info.dli_fname).parent_path();
}

template <typename Table> const Table& load(const char* file, const char* entry, const char* kind)
{
    const fs::path path = moduleFolder() / file;
    // Never closed: its code is in use until the process ends. RTLD_LOCAL keeps its symbols out of everyone's
    // way; it reaches this library's by its own dependency on it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const Table* table = nullptr;
    if (handle)
        if (void* function = dlsym(handle, entry))
            table = reinterpret_cast<const Table* (*)()>(function)();
    if (!table) {
        std::fprintf(stderr, "morphlane: cannot load %s: %s\n", path.c_str(), handle ? entry : dlerror());
        throw ConvertError(std::string("This installation of Morphlane is missing its support for ") + kind + ".");
    }
    return *table;
}

} // namespace

const ImageKind& image()
{
    static const ImageKind& table = load<ImageKind>("libmorphlane-image.so", "morphlane_image_kind", "images");
    return table;
}

const PDFKind& pdf()
{
    static const PDFKind& table = load<PDFKind>("libmorphlane-pdf.so", "morphlane_pdf_kind", "PDFs");
    return table;
}

const PDFPagesKind& pdfPages()
{
    static const PDFPagesKind& table =
        load<PDFPagesKind>("libmorphlane-pdfpages.so", "morphlane_pdfpages_kind", "PDFs");
    return table;
}

const MediaKind& media()
{
    static const MediaKind& table = load<MediaKind>("libmorphlane-media.so", "morphlane_media_kind", "audio and video");
    return table;
}

const DocumentKind& document()
{
    static const DocumentKind& table =
        load<DocumentKind>("libmorphlane-document.so", "morphlane_document_kind", "documents");
    return table;
}

} // namespace morphlane::kinds

// The public functions of the kinds, each a call into its module.
namespace morphlane {
using namespace kinds;

fs::path ImageConverter::convert(const fs::path& source, OutputFormat target, double quality,
                                 std::optional<int> maxSide, bool keepMetadata, const fs::path& out)
{
    return image().convert(source, target, quality, maxSide, keepMetadata, out);
}

fs::path ImageConverter::makePDF(const std::vector<fs::path>& images, const fs::path& out)
{
    return image().makePDF(images, out);
}

fs::path ImageConverter::encodePixels(const std::uint8_t* pixels, int width, int height, int bands, std::size_t stride,
                                      OutputFormat target, double quality, const fs::path& out)
{
    return image().encodePixels(pixels, width, height, bands, stride, target, quality, out);
}

std::optional<PixelSize> Tools::uprightSize(const fs::path& file)
{
    // Nothing, as for a file libvips cannot read, when the module cannot be loaded.
    try {
        return image().uprightSize(file);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

fs::path ImageTools::apply(const fs::path& file, const Tool& tool, const ConvertOptions& options)
{
    return image().applyTool(file, tool, options);
}

std::string ImageTools::outputExtension(const std::string& ext)
{
    // JPEG and PNG are written by every build (every picture is offered both), so the hint of a tool over a photo
    // or a screenshot is answered without loading libvips.
    if (aliases(OutputFormat::jpeg).count(ext) != 0 || aliases(OutputFormat::png).count(ext) != 0)
        return ext;
    return image().toolExtension(ext);
}

fs::path Compressor::shrinkPDF(const fs::path& source, CompressionLevel level, const fs::path& out)
{
    return pdf().shrinkPDF(source, level, out);
}

std::vector<fs::path> PDFConverter::convert(const fs::path& source, OutputFormat target, double quality,
                                            const fs::path& dir, const std::string& base, const Progress& progress)
{
    return pdfPages().convert(source, target, quality, dir, base, progress);
}

fs::path PDFTools::rotate(const fs::path& file, RotateOp op, const ConvertOptions& options)
{
    return pdf().rotate(file, op, options);
}

fs::path Converter::mergePDFs(const std::vector<fs::path>& pdfs, const ConvertOptions& options)
{
    return pdf().merge(pdfs, options);
}

fs::path AudioConverter::convert(const fs::path& source, OutputFormat target, double quality, const fs::path& out,
                                 const Progress& progress)
{
    return media().convertAudio(source, target, quality, out, progress);
}

long long AudioConverter::aacBitRate(double quality, int channels)
{
    return media().aacBitRate(quality, channels);
}

fs::path VideoConverter::exportMedia(const fs::path& source, OutputFormat target, ExportPreset preset,
                                     const fs::path& out, const Progress& progress)
{
    return media().exportMedia(source, target, preset, out, progress);
}

std::vector<std::string> FFmpeg::arguments(OutputFormat target, double quality)
{
    return media().ffmpegArguments(target, quality);
}

std::vector<std::string> FFmpeg::h264(double bitrate)
{
    return media().h264(bitrate);
}

fs::path FFmpeg::run(const fs::path& input, const std::vector<std::string>& formatArguments, const fs::path& out,
                     const Progress& progress)
{
    return media().runFFmpeg(input, formatArguments, out, progress);
}

fs::path VideoTools::mute(const fs::path& file, const ConvertOptions& options, const Progress& progress)
{
    return media().mute(file, options, progress);
}

fs::path DocumentConverter::convert(const fs::path& source, OutputFormat target, const fs::path& out)
{
    return document().convert(source, target, out);
}

std::optional<ThumbnailImage> renderThumbnail(const fs::path& file, FileKind kind, int maxPixels)
{
    if (maxPixels < 1)
        return std::nullopt;
    // Previews are best effort: whatever goes wrong (a module that cannot be loaded too) leaves the caller's
    // placeholder in place.
    try {
        switch (kind) {
        case FileKind::image: return image().thumbnail(file, maxPixels);
        case FileKind::pdf: return pdfPages().thumbnail(file, maxPixels);
        case FileKind::video: return media().thumbnail(file, maxPixels);
        case FileKind::document:
        case FileKind::audio:
        case FileKind::unsupported: break;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace morphlane
