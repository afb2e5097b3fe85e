#pragma once

#include "engine/ConvertOptions.h"
#include "engine/Tool.h"

#include <filesystem>

namespace morphlane::PDFTools {

/// Turns every page of a PDF by `op` (↺ 90°, ↻ 90° or 180°; rotations inherited from the page tree count) and
/// writes "<base> (rotated).pdf" into options.outputDir or beside the source; the source is never touched.
/// Returns the written file. Throws ConvertError "Couldn't open this PDF", "This PDF is password protected",
/// "PDFs can't be flipped" (for RotateOp::flip, checked after the first two) or "Failed to save PDF".
/// Synchronous, any thread.
std::filesystem::path rotate(const std::filesystem::path& file, RotateOp op, const ConvertOptions& options);

} // namespace morphlane::PDFTools
