#pragma once

#include "engine/ConvertOptions.h"
#include "engine/FileKind.h"
#include "engine/OutputFormat.h"
#include "engine/Progress.h"

#include <filesystem>
#include <string>
#include <vector>

namespace morphlane {

namespace Converter {

/// The one naming rule of every writer: `dir/base.ext`, or when anything is there (a file, a folder, a symbolic
/// link, even one whose target is gone) `dir/base 2.ext`, `dir/base 3.ext`, … An empty `ext` adds no point.
/// Creates and reserves nothing; never fails. writeNewFile applies it when the result takes its name.
std::filesystem::path uniqueURL(const std::filesystem::path& dir, const std::string& base, const std::string& ext);

/// Turns one source file into one target format, writing beside the source (or into options.outputDir).
/// Returns the written paths. Throws ConvertError or the library's own error. Synchronous, any thread.
std::vector<std::filesystem::path> convert(const std::filesystem::path& source, FileKind kind, OutputFormat target,
                                           const ConvertOptions& options, const Progress& progress);

/// One PDF page per image, in the order given; writes "Combined Images.pdf". Throws ConvertError.
std::filesystem::path mergeImagesToPDF(const std::vector<std::filesystem::path>& images, const ConvertOptions& options);

/// The pages of every PDF, the files in the file manager's name order; writes "Combined PDFs.pdf".
std::filesystem::path mergePDFs(const std::vector<std::filesystem::path>& pdfs, const ConvertOptions& options);

} // namespace Converter
} // namespace morphlane
