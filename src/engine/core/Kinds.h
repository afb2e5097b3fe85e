#pragma once

// The engine's heavy kinds live in shared modules of their own, loaded the first time a run needs them: images on
// libvips, PDFs on qpdf, PDF pages on poppler, audio and video on FFmpeg, documents on Qt's text system. Each
// module hands the engine one table of its entry points; the public functions of those kinds
// (ImageConverter::convert, PDFTools::rotate, ...) are defined in this library as calls through the table, so a
// program that never converts a video never loads FFmpeg, and a PDF-only run never loads libvips.
//
// Inside a module every symbol but its table function is local: the module's own calls stay in the module, and its
// calls into another kind come back here and load that kind.

#include "engine/AudioConverter.h"
#include "engine/Compressor.h"
#include "engine/Converter.h"
#include "engine/DocumentConverter.h"
#include "engine/FFmpeg.h"
#include "engine/ImageConverter.h"
#include "engine/ImageTools.h"
#include "engine/PDFConverter.h"
#include "engine/PDFTools.h"
#include "engine/Thumbnails.h"
#include "engine/Tools.h"
#include "engine/VideoConverter.h"
#include "engine/VideoTools.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace morphlane::kinds {

using Thumbnailer = std::optional<ThumbnailImage> (*)(const std::filesystem::path& file, int maxPixels);

/// libvips (and qpdf, for image pages in PDFs).
struct ImageKind {
    decltype(&ImageConverter::convert) convert;
    decltype(&ImageConverter::makePDF) makePDF;
    decltype(&ImageConverter::encodePixels) encodePixels;
    Thumbnailer thumbnail;
    /// The MIME types libvips can write (Capabilities::writableImageTypes).
    std::set<std::string> (*writableTypes)();
    decltype(&Tools::uprightSize) uprightSize;
    decltype(&ImageTools::apply) applyTool;
    decltype(&ImageTools::outputExtension) toolExtension;
};

/// qpdf and libjpeg (which qpdf loads anyway): merging, turning and shrinking, which never need poppler's
/// libraries (about thirty more shared objects) nor libvips (about a hundred).
struct PDFKind {
    decltype(&PDFTools::rotate) rotate;
    decltype(&Converter::mergePDFs) merge;
    decltype(&Compressor::shrinkPDF) shrinkPDF;
};

/// poppler: pages drawn and their text read.
struct PDFPagesKind {
    decltype(&PDFConverter::convert) convert;
    Thumbnailer thumbnail;
};

/// The FFmpeg libraries and the ffmpeg program.
struct MediaKind {
    decltype(&AudioConverter::convert) convertAudio;
    decltype(&AudioConverter::aacBitRate) aacBitRate;
    decltype(&VideoConverter::exportMedia) exportMedia;
    decltype(&FFmpeg::arguments) ffmpegArguments;
    decltype(&FFmpeg::h264) h264;
    decltype(&FFmpeg::run) runFFmpeg;
    decltype(&VideoTools::mute) mute;
    Thumbnailer thumbnail;
};

/// Documents on Qt's text system, libzip and libgsf.
struct DocumentKind {
    decltype(&DocumentConverter::convert) convert;
};

/// Each kind's table, its module loaded on the first call (thread-safe). Throws ConvertError when the module
/// cannot be loaded.
const ImageKind& image();
const PDFKind& pdf();
const PDFPagesKind& pdfPages();
const MediaKind& media();
const DocumentKind& document();

} // namespace morphlane::kinds

// The one exported function of each module.
extern "C" {
const morphlane::kinds::ImageKind* morphlane_image_kind();
const morphlane::kinds::PDFKind* morphlane_pdf_kind();
const morphlane::kinds::PDFPagesKind* morphlane_pdfpages_kind();
const morphlane::kinds::MediaKind* morphlane_media_kind();
const morphlane::kinds::DocumentKind* morphlane_document_kind();
}
