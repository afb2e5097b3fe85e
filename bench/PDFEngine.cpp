// morphlane_pdf_engine: one piece of the engine's PDF work, as `morphlane_bench pdf` times it.
//   morphlane_pdf_engine pages IN OUTDIR        every page to a PNG at 144 dpi
//   morphlane_pdf_engine merge OUTDIR IN…       the PDFs merged into OUTDIR/Combined PDFs.pdf
//   morphlane_pdf_engine rotate IN OUTDIR       every page turned a quarter to the right
//   morphlane_pdf_engine shrink IN OUT          the PDF shrunk at the balanced level, written as OUT
//   morphlane_pdf_engine start                  nothing: what starting the program costs
// A program of its own so that its memory is the work's: it links the PDF code of the engine only.
#include "engine/Compressor.h"
#include "engine/ConvertOptions.h"
#include "engine/Converter.h"
#include "engine/OutputFormat.h"
#include "engine/PDFConverter.h"
#include "engine/PDFTools.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane;

int main(int argc, char** argv)
{
    const std::string op = argc > 1 ? argv[1] : "";
    try {
        ConvertOptions options;
        if (op == "start" && argc == 2) {
        } else if (op == "pages" && argc == 4) {
            PDFConverter::convert(argv[2], OutputFormat::png, 0.8, argv[3], fs::path(argv[2]).stem().string(), {});
        } else if (op == "merge" && argc >= 4) {
            options.outputDir = argv[2];
            Converter::mergePDFs(std::vector<fs::path>(argv + 3, argv + argc), options);
        } else if (op == "rotate" && argc == 4) {
            options.outputDir = argv[3];
            PDFTools::rotate(argv[2], RotateOp::right, options);
        } else if (op == "shrink" && argc == 4) {
            // The PDF writer alone: Compressor::shrink would link the video shrinking (and FFmpeg) into the driver.
            Compressor::shrinkPDF(argv[2], CompressionLevel::balanced, argv[3]);
        } else {
            std::fprintf(stderr, "usage: morphlane_pdf_engine pages IN OUTDIR | merge OUTDIR IN… | rotate IN OUTDIR | "
                                 "shrink IN OUT | start\n");
            return 2;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
