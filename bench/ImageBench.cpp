// `morphlane_bench images`: the engine's image work against the vips command line and ImageMagick's convert,
// each doing the same work with the same encoder settings, every run a separate process.
#include "Bench.h"
#include "Measure.h"

#include "image/VipsRuntime.h"

#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vips::VImage;

namespace morphlane::bench {
namespace {

// A photo-like picture: smooth colour fields (Perlin noise) with fine grain on top.
VImage photoLike(int width, int height)
{
    std::vector<VImage> bands;
    for (int seed = 1; seed <= 3; ++seed)
        bands.push_back(VImage::perlin(width, height,
                                       VImage::option()->set("cell_size", 300)->set("uchar", true)->set("seed", seed)));
    const VImage grain = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 6)) - 128;
    return (VImage::bandjoin(bands) + grain)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

struct Fixtures {
    fs::path photo; // 6000 × 4000 JPEG
    fs::path alpha; // 4000 × 3000 PNG with alpha
    fs::path heic;  // 4032 × 3024 HEIC
};

// A 20000 × 20000 (400 MP) photo-like PNG, as a large scan or map; streamed to disk at the fastest compression.
fs::path makeLargeFixture(const fs::path& dir)
{
    const fs::path map = dir / "map.png";
    if (!fs::exists(map))
        photoLike(20000, 20000).pngsave(map.c_str(), VImage::option()->set("compression", 1));
    return map;
}

Fixtures makeFixtures(const fs::path& dir)
{
    Fixtures f{dir / "photo.jpg", dir / "alpha.png", dir / "photo.heic"};
    if (!fs::exists(f.photo))
        photoLike(6000, 4000).jpegsave(f.photo.c_str(), VImage::option()->set("Q", 90));
    if (!fs::exists(f.alpha)) {
        const VImage xy = VImage::xyz(4000, 3000) - std::vector<double>{2000, 1500};
        const VImage distance = (xy[0] * xy[0] + xy[1] * xy[1]).pow(0.5);
        const VImage alpha = (255 - distance / 6).cast(VIPS_FORMAT_UCHAR); // opaque centre fading out
        photoLike(4000, 3000).bandjoin(alpha).pngsave(f.alpha.c_str());
    }
    if (!fs::exists(f.heic))
        photoLike(4032, 3024).heifsave(f.heic.c_str(), VImage::option()->set("Q", 80));
    return f;
}

struct Operation {
    std::string name;
    std::string engine; // the operation's name for morphlane_image_engine
    fs::path input;
    std::vector<std::string> vips; // OUT stands for the output folder
    std::vector<std::string> convert;
};

// ImageMagick is called by its own path so that no other program of that name stands in for it.
const std::string im = "/usr/bin/convert";

std::vector<Operation> operationsOn(const Fixtures& f)
{
    return {
        {"JPEG → PNG (6000×4000)",
         "jpeg-to-png",
         f.photo,
         {"vips", "copy", f.photo, "OUT/out.png"},
         {im, f.photo, "-define", "png:compression-level=6", "OUT/out.png"}},
        {"PNG → JPG (4000×3000, alpha)",
         "png-to-jpg",
         f.alpha,
         {"vips", "flatten", f.alpha, "OUT/out.jpg[Q=85]", "--background", "255 255 255"},
         {im, f.alpha, "-background", "white", "-flatten", "-quality", "85", "OUT/out.jpg"}},
        {"HEIC → JPG (4032×3024)",
         "heic-to-jpg",
         f.heic,
         {"vips", "copy", f.heic, "OUT/out.jpg[Q=85]"},
         {im, f.heic, "-quality", "85", "OUT/out.jpg"}},
        {"resize to 2048 long side",
         "resize-2048",
         f.photo,
         {"vipsthumbnail", f.photo, "--size", "2048", "-o", "OUT/out.jpg[Q=92]"},
         {im, f.photo, "-resize", "2048x2048", "-quality", "92", "OUT/out.jpg"}},
        {"crop 1:1 (attention)",
         "crop-1x1",
         f.photo,
         {"vips", "smartcrop", f.photo, "OUT/out.jpg[Q=92]", "4000", "4000", "--interesting", "attention"},
         {im, f.photo, "-gravity", "center", "-crop", "4000x4000+0+0", "+repage", "-quality", "92", "OUT/out.jpg"}},
    };
}

// The 400 MP rows: the same engine calls as the small ones. ImageMagick is left out: Debian's policy for it
// refuses pictures over 16K pixels a side.
std::vector<Operation> largeOperations(const fs::path& map)
{
    return {
        {"PNG → JPG (20000×20000, 400 MP)", "png-to-jpg", map, {"vips", "copy", map, "OUT/out.jpg[Q=85]"}, {}},
        {"resize 20000×20000 PNG to 2048 long side",
         "resize-2048",
         map,
         {"vipsthumbnail", map, "--size", "2048", "-o", "OUT/out.jpg[Q=92]"},
         {}},
    };
}

std::vector<std::string> withOutput(std::vector<std::string> argv, const fs::path& outDir)
{
    for (std::string& arg : argv) {
        const auto at = arg.find("OUT");
        if (at != std::string::npos)
            arg.replace(at, 3, outDir.string());
    }
    return argv;
}

struct Result {
    double seconds = 0; // median
    double peakMiB = 0; // largest
    bool failed = false;
};

Result timeRuns(const std::vector<std::string>& argv, const fs::path& work, int runs)
{
    std::vector<double> times;
    Result result;
    for (int i = 0; i < runs; ++i) {
        const fs::path outDir = work / ("run" + std::to_string(i));
        fs::remove_all(outDir);
        fs::create_directories(outDir);
        const Measure m = measure(withOutput(argv, outDir));
        result.failed = result.failed || !m.ok() || fs::is_empty(outDir);
        times.push_back(m.seconds);
        result.peakMiB = std::max(result.peakMiB, m.peakMiB);
        fs::remove_all(outDir);
    }
    std::sort(times.begin(), times.end());
    result.seconds = times[times.size() / 2];
    return result;
}

std::string cell(const Result& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s, %.0f MiB%s", r.seconds, r.peakMiB, r.failed ? " (failed)" : "");
    return text;
}

} // namespace

int imageBench(const std::vector<std::string>& args)
{
    fs::path dir = fs::temp_directory_path() / "morphlane-bench-images";
    int runs = 3;
    bool large = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--large")
            large = true;
        else if (args[i] == "--dir" && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, std::atoi(args[++i].c_str()));
        else {
            std::fprintf(stderr, "usage: morphlane_bench images [--large] [--dir D] [--runs N]\n");
            return 2;
        }
    }
    fs::create_directories(dir);
    ensureVips();
    std::fprintf(stderr, "fixtures in %s\n", dir.c_str());

    const std::vector<Operation> operations =
        large ? largeOperations(makeLargeFixture(dir)) : operationsOn(makeFixtures(dir));

    // The engine's side runs in a small program of its own, linked with the image code only (see README.md).
    const std::string engineProgram = besideThisProgram("morphlane_image_engine");
    const fs::path work = dir / "work";
    std::printf("| operation | Morphlane engine | vips CLI | ImageMagick convert | engine / vips |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Operation& op : operations) {
        const Result engine = timeRuns({engineProgram, op.engine, op.input.string(), "OUT"}, work, runs);
        const Result vipsCli = timeRuns(op.vips, work, runs);
        const std::string magick = op.convert.empty() ? std::string("—") : cell(timeRuns(op.convert, work, runs));
        std::printf("| %s | %s | %s | %s | %.2f× time, %.2f× memory |\n", op.name.c_str(), cell(engine).c_str(),
                    cell(vipsCli).c_str(), magick.c_str(), engine.seconds / vipsCli.seconds,
                    engine.peakMiB / std::max(1.0 / 1024, vipsCli.peakMiB));
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return 0;
}

} // namespace morphlane::bench
