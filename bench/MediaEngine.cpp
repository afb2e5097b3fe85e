// morphlane_media_engine: one piece of the engine's media work, as `morphlane_bench audio` and `video` time it.
//   morphlane_media_engine export-mp4 IN OUT   the media export at the highest quality
//   morphlane_media_engine mute IN OUTDIR      the mute tool
//   morphlane_media_engine m4a QUALITY IN OUT  the audio re-encoder
// A program of its own so that its memory is the work's: it links the media code of the engine only.
#include "engine/AudioConverter.h"
#include "engine/ConvertOptions.h"
#include "engine/OutputFormat.h"
#include "engine/VideoConverter.h"
#include "engine/VideoTools.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace morphlane;

int main(int argc, char** argv)
{
    const std::string op = argc > 1 ? argv[1] : "";
    try {
        if (op == "export-mp4" && argc == 4) {
            VideoConverter::exportMedia(argv[2], OutputFormat::mp4, ExportPreset::highestQuality, argv[3], {});
        } else if (op == "mute" && argc == 4) {
            ConvertOptions options;
            options.outputDir = argv[3];
            VideoTools::mute(argv[2], options, {});
        } else if (op == "m4a" && argc == 5) {
            AudioConverter::convert(argv[3], OutputFormat::m4a, std::atof(argv[2]), argv[4], nullptr);
        } else {
            std::fprintf(stderr, "usage: morphlane_media_engine export-mp4 IN OUT | mute IN OUTDIR | "
                                 "m4a QUALITY IN OUT\n");
            return 2;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
