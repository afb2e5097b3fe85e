#include "TestSupport.h"
#include "engine/ConvertError.h"
#include "engine/ConvertOptions.h"
#include "engine/FileItem.h"
#include "engine/FileKind.h"
#include "engine/OutputFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

TEST(FileItem, IdentifiersAreVersionFourUUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = FileItem::newID();
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t at = 0; at < id.size(); ++at) {
            if (at == 8 || at == 13 || at == 18 || at == 23)
                EXPECT_EQ(id[at], '-') << id;
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[at])) || (id[at] >= 'A' && id[at] <= 'F')) << id;
        }
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(FileItem, MakeAllGivesEachFileWhatMakeGivesIt)
{
    // Extensions repeated in other cases, of other kinds, unknown, missing and absent, and a file that is gone.
    TempDir dir;
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"a.png", 10}, {"b.PNG", 20}, {"c.pdf", 30},  {"d.png", 40}, {"e.mp4", 50},
        {"f.xyz", 60}, {"noext", 70}, {"g.jpeg", 80}, {"h.pdf", 90}, {"i.mp3", 100},
    };
    std::vector<std::filesystem::path> urls;
    for (const auto& [name, bytes] : files) {
        writeFile(dir / name, std::string(bytes, 'x'));
        urls.push_back(dir / name);
    }
    urls.push_back(dir / "gone.png");

    const std::vector<FileItem> all = FileItem::makeAll(urls);
    ASSERT_EQ(all.size(), urls.size());
    std::set<std::string> ids;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const FileItem alone = FileItem::make(urls[i]);
        SCOPED_TRACE(urls[i].filename().string());
        EXPECT_EQ(all[i].url, urls[i]);
        EXPECT_EQ(all[i].kind, alone.kind);
        EXPECT_EQ(all[i].size, alone.size);
        EXPECT_EQ(all[i].targets, alone.targets);
        EXPECT_EQ(all[i].target, alone.target);
        ids.insert(all[i].id);
    }
    EXPECT_EQ(ids.size(), urls.size()) << "every item has an identifier of its own";
    EXPECT_EQ(all[1].size, 20);
    EXPECT_EQ(all[3].kind, FileKind::image);
    EXPECT_EQ(all.back().size, 0);
    EXPECT_TRUE(FileItem::makeAll({}).empty());
}

} // namespace
