#include "Tool.h"

#include "ConvertError.h"
#include "ImageTools.h"
#include "PDFTools.h"
#include "VideoTools.h"

namespace morphlane::Tools {

std::filesystem::path run(const std::filesystem::path& file, FileKind kind, const Tool& tool,
                          const ConvertOptions& options, const Progress& progress)
{
    if (kind == FileKind::image)
        return ImageTools::apply(file, tool, options);
    if (kind == FileKind::pdf)
        if (const auto* op = std::get_if<RotateOp>(&tool.value()))
            return PDFTools::rotate(file, *op, options);
    if (kind == FileKind::video && std::holds_alternative<Tool::Mute>(tool.value()))
        return VideoTools::mute(file, options, progress ? progress : Progress([](double) {}));
    throw ConvertError("This tool doesn't work on this file");
}

} // namespace morphlane::Tools
