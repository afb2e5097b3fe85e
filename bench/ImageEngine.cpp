// morphlane_image_engine OP IN OUTDIR: one image operation of the engine, as `morphlane_bench images` times it.
// A program of its own so that its memory is the image work's: it links the image code of the engine and
// nothing of the PDF, document or media sides, as the vips command line links libvips alone.
#include "engine/ConvertOptions.h"
#include "engine/ImageConverter.h"
#include "engine/ImageTools.h"
#include "engine/OutputFormat.h"
#include "engine/Tool.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace morphlane;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: morphlane_image_engine jpeg-to-png|png-to-jpg|heic-to-jpg|resize-2048|crop-1x1 "
                             "IN OUTDIR\n");
        return 2;
    }
    const std::string op = argv[1];
    const fs::path in = argv[2];
    const fs::path outDir = argv[3];
    try {
        ConvertOptions options;
        options.quality = 0.85;
        options.outputDir = outDir;
        if (op == "jpeg-to-png")
            ImageConverter::convert(in, OutputFormat::png, 0.85, std::nullopt, true, outDir / "out.png");
        else if (op == "png-to-jpg" || op == "heic-to-jpg")
            ImageConverter::convert(in, OutputFormat::jpeg, 0.85, std::nullopt, true, outDir / "out.jpg");
        else if (op == "resize-2048")
            ImageTools::apply(in, Tool::resize(ResizeTarget::large), options);
        else if (op == "crop-1x1")
            ImageTools::apply(in, Tool::crop(CropAspect::square), options);
        else
            return 2;
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
