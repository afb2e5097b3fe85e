#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "engine/ConvertOptions.h"
#include "engine/FileItem.h"
#include "engine/FileKind.h"
#include "engine/OutputFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using namespace morphlane;
using morphlane::test::TempDir;
using morphlane::test::writeFile;

namespace {

struct KindCase {
    const char* name;
    FileKind kind;
};

class FileKindDetect : public testing::TestWithParam<KindCase> {};

TEST_P(FileKindDetect, ClassifiesByName)
{
    EXPECT_EQ(detectFileKind(GetParam().name), GetParam().kind) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileKindDetect,
    testing::Values(
        KindCase{"Photo.JPG", FileKind::image}, KindCase{"a.png", FileKind::image}, KindCase{"a.heic", FileKind::image},
        KindCase{"a.webp", FileKind::image}, KindCase{"a.tiff", FileKind::image}, KindCase{"scan.pdf", FileKind::pdf},
        KindCase{"SCAN.PDF", FileKind::pdf}, KindCase{"notes.md", FileKind::document},
        KindCase{"Letter.doc", FileKind::document}, KindCase{"a.docx", FileKind::document},
        KindCase{"a.odt", FileKind::document}, KindCase{"a.rtf", FileKind::document},
        KindCase{"a.txt", FileKind::document}, KindCase{"a.html", FileKind::document},
        KindCase{"clip.ts", FileKind::video}, KindCase{"movie.mkv", FileKind::video},
        KindCase{"a.mp4", FileKind::video}, KindCase{"a.mov", FileKind::video}, KindCase{"voice.opus", FileKind::audio},
        KindCase{"song.ogg", FileKind::audio}, KindCase{"track.flac", FileKind::audio},
        KindCase{"a.aac", FileKind::audio}, KindCase{"a.mp3", FileKind::audio}, KindCase{"a.wav", FileKind::audio},
        // Types the desktop's MIME catalogue has no name for.
        KindCase{"Loop.CAF", FileKind::audio}, KindCase{"notes.text", FileKind::document},
        KindCase{"Saved Page.webarchive", FileKind::document}, KindCase{"thing.qqqzzz", FileKind::unsupported},
        KindCase{"noextension", FileKind::unsupported}, KindCase{"archive.zip", FileKind::unsupported}),
    [](const testing::TestParamInfo<KindCase>& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(FileKind, RawValuesRoundTrip)
{
    for (FileKind kind : allFileKinds)
        EXPECT_EQ(fileKindFromRaw(rawValue(kind)), kind);
    EXPECT_FALSE(fileKindFromRaw("Image").has_value());
    EXPECT_FALSE(fileKindFromRaw("").has_value());
    EXPECT_EQ(tint(FileKind::pdf), (Rgb{0.96, 0.33, 0.36}));
}

TEST(OutputFormat, ExtensionsLabelsAndTypes)
{
    EXPECT_EQ(fileExtension(OutputFormat::jpeg), "jpg");
    EXPECT_EQ(rawValue(OutputFormat::jpeg), "jpeg");
    EXPECT_EQ(label(OutputFormat::jpeg), "JPG");
    EXPECT_EQ(label(OutputFormat::opus), "Opus");
    EXPECT_EQ(label(OutputFormat::webp), "WEBP");
    EXPECT_EQ(label(OutputFormat::docx), "DOCX");
    EXPECT_TRUE(aliases(OutputFormat::jpeg).contains("jpe"));
    EXPECT_TRUE(aliases(OutputFormat::jpeg).contains("jpeg"));
    EXPECT_TRUE(aliases(OutputFormat::aiff).contains("aifc"));

    std::set<OutputFormat> withImageType;
    for (OutputFormat f : allOutputFormats) {
        EXPECT_EQ(outputFormatFromRaw(rawValue(f)), f);
        if (imageMimeType(f))
            withImageType.insert(f);
        if (f != OutputFormat::jpeg && f != OutputFormat::opus) {
            std::string upper(rawValue(f));
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            EXPECT_EQ(label(f), upper);
            EXPECT_EQ(fileExtension(f), rawValue(f));
        }
    }
    EXPECT_EQ(withImageType,
              (std::set<OutputFormat>{OutputFormat::png, OutputFormat::jpeg, OutputFormat::heic, OutputFormat::tiff,
                                      OutputFormat::bmp, OutputFormat::gif, OutputFormat::webp}));
    EXPECT_EQ(imageMimeType(OutputFormat::heic), "image/heic");
    EXPECT_FALSE(outputFormatFromRaw("jpg").has_value());
}

TEST(ConvertOptions, CompressionLevelRawValues)
{
    EXPECT_EQ(compressionLevelFromRaw("strong"), CompressionLevel::strong);
    EXPECT_FALSE(compressionLevelFromRaw("Strong").has_value());
    EXPECT_EQ(rawValue(CompressionLevel::light), "light");
}

TEST(ConvertError, WhatIsTheSentence)
{
    const ConvertError error("Couldn't read Photo.jpg");
    EXPECT_STREQ(error.what(), "Couldn't read Photo.jpg");
    EXPECT_EQ(error.message(), "Couldn't read Photo.jpg");
}

TEST(FileItemExpand, FolderGivesVisibleRegularFilesRecursively)
{
    TempDir dir;
    writeFile(dir / "a.png", "x");
    writeFile(dir / ".hidden.png", "x");
    fs::create_directories(dir / "sub");
    writeFile(dir / "sub" / "b.pdf", "x");
    fs::create_directories(dir / ".secret");
    writeFile(dir / ".secret" / "c.png", "x");
    fs::create_symlink(dir / "a.png", dir / "link.png");
    fs::create_directory_symlink(dir / "sub", dir / "sublink");

    std::vector<fs::path> files = FileItem::expand(dir.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<fs::path>{dir / "a.png", dir / "sub" / "b.pdf"}));
}

TEST(FileItemExpand, FilesAndMissingPaths)
{
    TempDir dir;
    writeFile(dir / ".hidden.png", "x");
    EXPECT_EQ(FileItem::expand(dir / ".hidden.png"), (std::vector<fs::path>{dir / ".hidden.png"}));
    EXPECT_TRUE(FileItem::expand(dir / "missing.png").empty());
    EXPECT_TRUE(FileItem::expand(dir.path()).size() == 0);
}

TEST(FileItem, MakeReadsKindSizeAndOffer)
{
    TempDir dir;
    writeFile(dir / "Photo.PNG", std::string(1234, 'x'));
    const FileItem item = FileItem::make(dir / "Photo.PNG");
    EXPECT_EQ(item.kind, FileKind::image);
    EXPECT_EQ(item.size, 1234);
    EXPECT_EQ(item.targets, (std::vector<OutputFormat>{OutputFormat::jpeg, OutputFormat::pdf}));
    EXPECT_EQ(item.target, OutputFormat::jpeg);
    EXPECT_EQ(item.id.size(), 36u);
    EXPECT_NE(item.id, FileItem::make(dir / "Photo.PNG").id);

    EXPECT_EQ(FileItem::make(dir / "gone.png").size, 0);
}

} // namespace
