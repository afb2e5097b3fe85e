#include "EventLoopWait.h"
#include "QuickTestSupport.h"
#include "TestSupport.h"
#include "engine/Capabilities.h"
#include "quick/QuickConvertModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <sys/stat.h>

using namespace morphlane;
using namespace morphlane::test;
using Problem = QuickConvertModel::Problem;

namespace {

struct LoadCase {
    const char* name;
    std::vector<std::string> files;
    bool ffmpegFound;
    std::optional<Problem> problem;
    std::vector<std::string> choices;
    int selected;
    std::size_t keptFiles;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuickModelLoad : public testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override { forgetFavorites(); }
    void TearDown() override { Capabilities::clearFFmpegOverrideForTesting(); }
};

TEST_P(QuickModelLoad, BuildsTheSharedChoices)
{
    const LoadCase& c = GetParam();
    Capabilities::overrideFFmpegForTesting(c.ffmpegFound ? std::optional<std::filesystem::path>("/usr/bin/true")
                                                         : std::nullopt);
    TempDir dir;
    std::vector<std::filesystem::path> urls;
    for (const std::string& name : c.files) {
        const auto url = dir / name;
        if (url.extension() == ".jpg" || url.extension() == ".png")
            makeImage(url, 40, 30);
        else if (url.extension() == ".pdf")
            makePDF(url);
        else
            touch(url);
        urls.push_back(url);
    }
    QuickConvertModel model;
    model.load(urls);
    EXPECT_EQ(model.problem(), c.problem);
    EXPECT_EQ(choiceIDs(model), c.choices);
    EXPECT_EQ(model.selected(), c.selected);
    EXPECT_EQ(model.files().size(), c.keptFiles);
    EXPECT_TRUE(std::holds_alternative<QuickConvertModel::Choosing>(model.phase()));
    EXPECT_EQ(model.current().has_value(), !c.choices.empty());
}

const LoadCase loadCases[] = {
    {"TwoImages",
     {"a.jpg", "b.jpg"},
     false,
     std::nullopt,
     {"png", "pdf", "combinedPDF", "shrink", "group.crop", "group.resize", "group.rotate"},
     0,
     2},
    {"OneImage",
     {"a.jpg"},
     false,
     std::nullopt,
     {"png", "pdf", "shrink", "group.crop", "group.resize", "group.rotate"},
     0,
     1},
    // One PDF preselects its default format, PNG, which is not the first entry.
    {"OnePDF", {"a.pdf"}, false, std::nullopt, {"jpeg", "png", "shrink", "group.rotate"}, 1, 1},
    {"TwoPDFs", {"a.pdf", "b.pdf"}, false, std::nullopt, {"jpeg", "png", "mergePDF", "shrink", "group.rotate"}, 0, 2},
    {"PDFWithImage", {"a.pdf", "b.jpg"}, false, std::nullopt, {"png", "shrink"}, 0, 2},
    {"VideosWithoutFFmpeg", {"a.mp4", "b.mp4"}, false, std::nullopt, {"mov", "m4a", "shrink", "mute"}, 0, 2},
    {"VideosWithFFmpeg", {"a.mkv", "b.mkv"}, true, std::nullopt, {"mp4", "mov", "gif", "mp3", "shrink", "mute"}, 0, 2},
    {"ForeignVideosWithoutFFmpeg", {"a.mkv"}, false, Problem::unsupported, {}, 0, 1},
    {"AudioOnlyFormats", {"a.mp3", "b.wav"}, false, std::nullopt, {"m4a"}, 0, 2},
    {"DocumentsOnlyFormats", {"a.rtf", "b.rtf"}, false, std::nullopt, {"pdf", "docx"}, 0, 2},
    {"ImageAndAudioHaveNothingInCommon", {"a.jpg", "b.mp3"}, false, Problem::mixed, {}, 0, 2},
    {"UnsupportedFileIsDropped",
     {"notes.xyz", "a.jpg"},
     false,
     std::nullopt,
     {"png", "pdf", "shrink", "group.crop", "group.resize", "group.rotate"},
     0,
     1},
    {"OnlyUnsupportedKeepsEveryFile", {"a.xyz", "b.xyz"}, false, Problem::unsupported, {}, 0, 2},
    {"EmptyList", {}, false, Problem::unsupported, {}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuickModelLoad, testing::ValuesIn(loadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(QuickModel, AGivenProblemShowsNoRing)
{
    TempDir dir;
    makeImage(dir / "a.jpg", 10, 10);
    QuickConvertModel model;
    model.load({dir / "a.jpg"});
    model.openGroup(ToolGroup::crop);
    model.load({dir / "a.jpg"}, Problem::notAllowed);
    EXPECT_EQ(model.problem(), Problem::notAllowed);
    EXPECT_TRUE(model.choices().empty());
    EXPECT_FALSE(model.subGroup());
    EXPECT_FALSE(model.current());
    EXPECT_EQ(model.files().size(), 1u);
    EXPECT_EQ(model.accent(), (Rgb{1, 1, 1}));
}

TEST(QuickModel, EveryLoadIsANewShowing)
{
    TempDir dir;
    makeImage(dir / "a.jpg", 10, 10);
    QuickConvertModel model;
    QSignalSpy shows(&model, &QuickConvertModel::showIDChanged);
    model.load({dir / "a.jpg"});
    model.setSelected(3);
    model.load({dir / "a.jpg"});
    EXPECT_EQ(model.showID(), 2);
    EXPECT_EQ(shows.count(), 2);
    EXPECT_EQ(model.selected(), 0);
}

TEST(QuickModel, SingleImageKnowsItsUprightSize)
{
    TempDir dir;
    makeImage(dir / "a.jpg", 64, 48);
    makeImage(dir / "b.jpg", 32, 24);
    const auto sizeIs = [](const QuickConvertModel& model, std::optional<PixelSize> size) {
        return waitUntil([&] { return model.imageSize() == size; }, 10000);
    };
    QuickConvertModel model;
    QSignalSpy arrivals(&model, &QuickConvertModel::imageSizeChanged);
    model.load({dir / "a.jpg"});
    ASSERT_TRUE(sizeIs(model, PixelSize{64, 48}));
    EXPECT_EQ(arrivals.count(), 1);

    // Shown again, the image has its size at once; read again, it does not change.
    model.load({dir / "a.jpg"});
    EXPECT_EQ(model.imageSize(), (PixelSize{64, 48}));
    settle(200);
    EXPECT_EQ(arrivals.count(), 1);

    // Several files have none, and an answer still on its way for a file shown before does not count.
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> first;
        std::vector<std::filesystem::path> then;
        std::optional<PixelSize> size;
    };
    const std::vector<Case> cases{
        {"another image", {dir / "a.jpg"}, {dir / "b.jpg"}, PixelSize{32, 24}},
        {"two images", {dir / "b.jpg"}, {dir / "b.jpg", dir / "a.jpg"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickConvertModel fresh;
        fresh.load(c.first);
        fresh.load(c.then);
        EXPECT_TRUE(sizeIs(fresh, c.size));
        settle(300);
        EXPECT_EQ(fresh.imageSize(), c.size);
    }
}

TEST(QuickModel, LoadingNeverWaitsForTheImageFile)
{
    // A named pipe: reading its header waits until something writes, as a file on a hung disk would.
    TempDir dir;
    makeImage(dir / "source.jpg", 20, 10);
    const std::filesystem::path pipe = dir / "photo.jpg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    QFile source(QString::fromStdString((dir / "source.jpg").string()));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The picture comes once the load has returned, or after 3 s (so that a load that waits ends, and fails).
    std::promise<void> loaded;
    std::thread writer([&, loadedFuture = loaded.get_future()] {
        loadedFuture.wait_for(std::chrono::seconds(3));
        std::ofstream out(pipe, std::ios::binary);
        out.write(bytes.constData(), bytes.size());
    });

    QuickConvertModel model;
    QElapsedTimer clock;
    clock.start();
    model.load({pipe});
    EXPECT_LT(clock.elapsed(), 2000) << "the load waited for the file";
    EXPECT_FALSE(model.choices().empty());
    loaded.set_value();
    EXPECT_TRUE(waitUntil([&] { return model.imageSize() == PixelSize{20, 10}; }, 10000));
    writer.join();
}

TEST(QuickModel, AccentFollowsTheSelection)
{
    forgetFavorites();
    TempDir dir;
    makeImage(dir / "a.jpg", 10, 10);
    QuickConvertModel model;
    model.load({dir / "a.jpg"});
    EXPECT_EQ(model.accent(), model.choices()[0].color());
    model.setSelected(2);
    EXPECT_EQ(model.accent(), QuickChoice::shrink().color());
}

// ---- Remembered choices ----

struct FavoriteCase {
    const char* name;
    const char* key;
    const char* stored;
    std::vector<std::string> files;
    std::string expected;
};

void PrintTo(const FavoriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuickModelFavorite : public testing::TestWithParam<FavoriteCase> {};

TEST_P(QuickModelFavorite, PreselectsTheRememberedChoice)
{
    const FavoriteCase& c = GetParam();
    storeSetting(QString::fromUtf8(c.key), QString::fromUtf8(c.stored));
    TempDir dir;
    std::vector<std::filesystem::path> urls;
    for (const std::string& name : c.files) {
        if (name.ends_with(".pdf"))
            makePDF(dir / name);
        else
            makeImage(dir / name, 20, 20);
        urls.push_back(dir / name);
    }
    QuickConvertModel model;
    model.load(urls);
    ASSERT_TRUE(model.current());
    EXPECT_EQ(model.current()->id(), c.expected);
}

const FavoriteCase favoriteCases[] = {
    {"GroupOnTheMainRing", "favorite.image", "group.rotate", {"a.jpg", "b.jpg"}, "group.rotate"},
    {"Format", "favorite.image", "pdf", {"a.jpg"}, "pdf"},
    {"StaleFallsBackToTheDefaultFormat", "favorite.pdf", "mute", {"a.pdf"}, "png"},
    {"StaleWithSeveralFilesFallsBackToTheFirst", "favorite.pdf", "combinedPDF", {"a.pdf", "b.pdf"}, "jpeg"},
    {"MixedKindsIgnoreFavorites", "favorite.pdf", "shrink", {"a.pdf", "b.jpg"}, "png"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuickModelFavorite, testing::ValuesIn(favoriteCases),
                         [](const testing::TestParamInfo<FavoriteCase>& info) { return info.param.name; });

// ---- Tool groups ----

TEST(QuickModelGroups, RotateOffersFlipOnlyForImages)
{
    TempDir dir;
    makeImage(dir / "a.jpg", 10, 10);
    makePDF(dir / "a.pdf");
    QuickConvertModel model;
    model.load({dir / "a.jpg"});
    model.convert(QuickChoice::group(ToolGroup::rotate));
    EXPECT_EQ(model.subGroup(), ToolGroup::rotate);
    std::vector<std::string> labels;
    for (const auto& choice : model.choices())
        labels.push_back(choice.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"\u21BA 90\u00B0", "\u21BB 90\u00B0", "180\u00B0", "Flip"}));

    model.load({dir / "a.pdf"});
    model.openGroup(ToolGroup::rotate);
    EXPECT_EQ(model.choices().size(), 3u);
    EXPECT_TRUE(std::holds_alternative<QuickConvertModel::Choosing>(model.phase()));
}

TEST(QuickModelGroups, ClosingReturnsToTheGroupsEntry)
{
    TempDir dir;
    makeImage(dir / "a.jpg", 10, 10);
    QuickConvertModel model;
    model.load({dir / "a.jpg"});
    const auto main = choiceIDs(model);
    model.openGroup(ToolGroup::resize);
    EXPECT_EQ(choiceIDs(model),
              (std::vector<std::string>{"resize.half size", "resize.1080px", "resize.2048px", "resize.3840px"}));
    model.setSelected(2);
    model.closeGroup();
    EXPECT_FALSE(model.subGroup());
    EXPECT_EQ(choiceIDs(model), main);
    EXPECT_EQ(model.current()->id(), "group.resize");
    model.closeGroup(); // nothing open: nothing happens
    EXPECT_EQ(model.current()->id(), "group.resize");
}

} // namespace
