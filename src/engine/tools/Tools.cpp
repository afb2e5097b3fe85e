#include "engine/Tools.h"

#include "engine/ConvertError.h"
#include "engine/ImageTools.h"
#include "engine/PDFTools.h"
#include "engine/VideoTools.h"

#include <cmath>

namespace morphlane::Tools {

std::optional<PixelSize> outputSize(const Tool& tool, PixelSize source)
{
    const double w = source.width;
    const double h = source.height;
    if (const auto* target = std::get_if<ResizeTarget>(&tool.value())) {
        const auto side = longSide(*target);
        const double f = side ? std::min(1.0, *side / std::max(w, h)) : 0.5;
        return PixelSize{std::round(w * f), std::round(h * f)}; // std::round: halves away from zero
    }
    if (const auto* op = std::get_if<RotateOp>(&tool.value()))
        return swapsSides(*op) ? PixelSize{h, w} : PixelSize{w, h};
    if (const auto* aspect = std::get_if<CropAspect>(&tool.value())) {
        const auto r = ratio(*aspect);
        if (!r)
            return std::nullopt;
        if (h < w / *r)
            return PixelSize{std::floor(*r * h), std::floor(h)};
        return PixelSize{std::floor(w), std::floor(w / *r)};
    }
    return std::nullopt;
}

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
