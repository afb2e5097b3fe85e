#include "core/PathNames.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/ImageConverter.h"

namespace fs = std::filesystem;

namespace morphlane::Converter {

fs::path mergeImagesToPDF(const std::vector<fs::path>& images, const ConvertOptions& options)
{
    if (images.empty())
        throw ConvertError("No images to merge");
    return ImageConverter::makePDF(images, outputFolder(images.front(), options.outputDir) / "Combined Images.pdf");
}

} // namespace morphlane::Converter
