// Broken and hostile image files: every operation ends with one of its sentences or with a readable result,
// never with a crash, a hang or a half-written file.
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "engine/ImageConverter.h"
#include "engine/ImageTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace fs = std::filesystem;
using namespace morphlane;
using namespace morphlane::test;

namespace {

struct BadFile {
    const char* name;
    std::function<std::string()> bytes;
    bool mayComplete; // a damaged but partly readable picture may still be converted
};

std::string validJpeg()
{
    TempDir dir;
    writeMarkedJpeg(dir / "ok.jpg", 256, 256);
    return readFile(dir / "ok.jpg");
}

std::string validPng()
{
    TempDir dir;
    save(markedPicture(256, 256), dir / "ok.png");
    return readFile(dir / "ok.png");
}

const std::vector<BadFile>& badFiles()
{
    static const std::vector<BadFile> files = {
        {"empty.jpg", [] { return std::string(); }, false},
        {"text.jpg", [] { return std::string("This is a shopping list, not a picture.\n"); }, false},
        {"truncated.jpg",
         [] {
             const auto b = validJpeg();
             return b.substr(0, b.size() / 3);
         },
         true},
        {"corrupt.png",
         [] {
             auto b = validPng();
             for (std::size_t i = 60; i < b.size(); i += 7)
                 b[i] = char(b[i] ^ 0x5A);
             return b;
         },
         true},
        {"huge.png", [] { return pngClaiming(100000, 100000); }, false},
        {"large.png", [] { return pngClaiming(20000, 20000); }, false}, // a scan's size, but no data
    };
    return files;
}

struct Operation {
    const char* name;
    std::set<std::string> sentences;
    std::function<void(const fs::path& source, const fs::path& dir)> run;
};

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = {
        {"convert to PNG",
         {"Couldn't read this image", "Couldn't decode this image", "Failed to save PNG"},
         [](const fs::path& source, const fs::path& dir) {
             ImageConverter::convert(source, OutputFormat::png, 0.8, std::nullopt, true, dir / "out.png");
         }},
        {"shrink to JPG",
         {"Couldn't read this image", "Couldn't decode this image", "Failed to save JPG"},
         [](const fs::path& source, const fs::path& dir) {
             ImageConverter::convert(source, OutputFormat::jpeg, 0.6, 512, false, dir / "out.jpg");
         }},
        {"rotate",
         {"Couldn't read this image", "Couldn't decode this image", "Failed to save PNG", "Failed to save JPG"},
         [](const fs::path& source, const fs::path&) {
             ImageTools::apply(source, Tool::rotate(RotateOp::right), ConvertOptions{});
         }},
        {"resize to half",
         {"Couldn't read this image", "Couldn't decode this image", "Failed to save PNG", "Failed to save JPG"},
         [](const fs::path& source, const fs::path&) {
             ImageTools::apply(source, Tool::resize(ResizeTarget::half), ConvertOptions{});
         }},
        {"trim",
         {"Couldn't read this image", "Couldn't decode this image", "Nothing to trim", "No plain borders to trim"},
         [](const fs::path& source, const fs::path&) {
             ImageTools::apply(source, Tool::crop(CropAspect::automatic), ConvertOptions{});
         }},
        {"make PDF",
         {}, // filled in per file: "Couldn't read " + name
         [](const fs::path& source, const fs::path& dir) { ImageConverter::makePDF({source}, dir / "out.pdf"); }},
    };
    return ops;
}

TEST(ImageBadInput, EndsInASentenceOrAReadableResultAndNeverLeavesPartialFiles)
{
    for (const BadFile& bad : badFiles()) {
        for (const Operation& op : operations()) {
            SCOPED_TRACE(std::string(bad.name) + ": " + op.name);
            TempDir dir;
            const fs::path source = dir / bad.name;
            writeFile(source, bad.bytes());
            std::string sentence;
            try {
                op.run(source, dir.path());
            } catch (const ConvertError& error) {
                sentence = error.message();
            }
            const auto names = fileNames(dir.path());
            if (sentence.empty()) {
                EXPECT_TRUE(bad.mayComplete) << "completed";
                ASSERT_EQ(names.size(), 2u);
                const fs::path result = dir / (names[0] == bad.name ? names[1] : names[0]);
                if (result.extension() != ".pdf") {
                    EXPECT_GT(load(result).width(), 0);
                }
                continue;
            }
            auto allowed = op.sentences;
            allowed.insert(std::string("Couldn't read ") + bad.name);
            EXPECT_TRUE(allowed.count(sentence)) << sentence;
            EXPECT_EQ(names, std::vector<std::string>{bad.name});
            EXPECT_EQ(readFile(source), bad.bytes()); // the source is never touched
        }
    }
}

} // namespace
