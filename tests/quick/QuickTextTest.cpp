// What the hint line, the result caption and the problem pill say.
#include "EventLoopWait.h"
#include "HintPill.h"
#include "MessageRow.h"
#include "QuickGeometry.h"
#include "QuickLook.h"
#include "QuickTestSupport.h"
#include "ResultCaption.h"
#include "TestSupport.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Model = QuickConvertModel;

FileItem item(const char* name, FileKind kind)
{
    FileItem file;
    file.url = fs::path("/tmp/quick-hint") / name;
    file.kind = kind;
    return file;
}

struct HintCase {
    std::vector<FileItem> files;
    QuickChoice choice;
    std::optional<PixelSize> size;
    const char* expected;
};

TEST(HintTextTest, PredictsWhatTheChoiceWillWrite)
{
    const PixelSize photo{4032, 3024};
    const auto images = std::vector<FileItem>(4, item("a.png", FileKind::image));
    const HintCase cases[] = {
        {{item("IMG_1.HEIC", FileKind::image)},
         QuickChoice::format(OutputFormat::jpeg),
         photo,
         "IMG_1.jpg · 4032 × 3024"},
        {{item("IMG_2.JPG", FileKind::image)},
         QuickChoice::tool(Tool::crop(CropAspect::wide)),
         photo,
         "IMG_2 (16x9).jpg · 4032 × 2268"},
        {{item("scan.PSD", FileKind::image)},
         QuickChoice::tool(Tool::crop(CropAspect::automatic)),
         photo,
         "scan (trimmed).png · plain borders removed"},
        {{item("photo.png", FileKind::image)},
         QuickChoice::tool(Tool::rotate(RotateOp::left)),
         photo,
         "photo (rotated).png · 3024 × 4032"},
        {{item("photo.png", FileKind::image)},
         QuickChoice::tool(Tool::resize(ResizeTarget::half)),
         std::nullopt,
         "photo (half size).png"},
        {{item("Clip.MOV", FileKind::video)}, QuickChoice::shrink(), std::nullopt, "Clip (smaller).mov"},
        {{item("clip.m4v", FileKind::video)}, QuickChoice::shrink(), std::nullopt, "clip (smaller).mp4"},
        {{item("Photo.JPG", FileKind::image)}, QuickChoice::shrink(), photo, "Photo (smaller).jpg"},
        {{item("talk.mkv", FileKind::video)},
         QuickChoice::tool(Tool::mute()),
         std::nullopt,
         "talk (muted).mkv · no audio"},
        {{item("talk.MP4", FileKind::video)},
         QuickChoice::tool(Tool::mute()),
         std::nullopt,
         "talk (muted).mp4 · no audio"},
        {{item("talk.mov", FileKind::video)},
         QuickChoice::tool(Tool::mute()),
         std::nullopt,
         "talk (muted).mov · no audio"},
        {{item("Deck.pdf", FileKind::pdf)},
         QuickChoice::tool(Tool::rotate(RotateOp::left)),
         std::nullopt,
         "Deck (rotated).pdf · every page"},
        {{item("Report.pdf", FileKind::pdf)},
         QuickChoice::format(OutputFormat::png),
         std::nullopt,
         "Report pages as PNG"},
        {{item("song.flac", FileKind::audio)}, QuickChoice::format(OutputFormat::mp3), std::nullopt, "song.mp3"},
        {{item("photo.png", FileKind::image)}, QuickChoice::format(OutputFormat::jpeg), std::nullopt, "photo.jpg"},
        {images, QuickChoice::format(OutputFormat::jpeg), std::nullopt, "4 files as JPG"},
        {images, QuickChoice::tool(Tool::crop(CropAspect::square)), std::nullopt, "4 files · 1:1"},
        {{images[0], images[1]}, QuickChoice::shrink(), std::nullopt, "2 files as Shrink"},
        {images, QuickChoice::combinedPDF(), std::nullopt, "Combined Images.pdf"},
        {{item("a.pdf", FileKind::pdf), item("b.pdf", FileKind::pdf)},
         QuickChoice::mergePDF(),
         std::nullopt,
         "Combined PDFs.pdf"},
        {images, QuickChoice::group(ToolGroup::crop), std::nullopt, "Crop · 1:1, 4:5, 16:9, 9:16, Auto"},
        {images, QuickChoice::group(ToolGroup::resize), std::nullopt, "Resize · 50%, 1080, 2048, 4K"},
        {{images[0]}, QuickChoice::group(ToolGroup::rotate), photo, "Rotate · ↺ ↻ 180° Flip"},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(HintPill::outputName(c.choice, c.files, c.size), QString::fromUtf8(c.expected));
    }
}

TEST(HintTextTest, SizesAreTruncatedAndLeftOutWhenUnknown)
{
    EXPECT_EQ(HintPill::withSize(QStringLiteral("a.png"), PixelSize{100.9, 50.2}), QStringLiteral("a.png · 100 × 50"));
    EXPECT_EQ(HintPill::withSize(QStringLiteral("a.png"), std::nullopt), QStringLiteral("a.png"));
}

class HintPhaseTest : public testing::Test {
protected:
    void load(int count)
    {
        std::vector<fs::path> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(dir.path() / ("p" + std::to_string(i) + ".png"));
            test::makeImage(files.back(), 8, 6);
        }
        model.load(files);
    }

    test::TempDir dir;
    Model model;
};

TEST_F(HintPhaseTest, RunsCountFilesOrNameTheirVerb)
{
    load(5);
    QuickModelTestAccess::setLastChoice(model, QuickChoice::format(OutputFormat::jpeg));
    QuickModelTestAccess::setPhase(model, Model::Working{0.1});
    for (int step = 0; step <= 5; ++step) {
        QuickModelTestAccess::setStep(model, step);
        EXPECT_EQ(HintPill::text(model), QStringLiteral("%1 of 5").arg(std::min(step + 1, 5)));
    }

    load(1);
    const std::pair<std::optional<QuickChoice>, const char*> verbs[] = {
        {QuickChoice::format(OutputFormat::jpeg), "Converting…"},
        {QuickChoice::shrink(), "Shrinking…"},
        {QuickChoice::tool(Tool::crop(CropAspect::tall)), "Cropping…"},
        {QuickChoice::tool(Tool::resize(ResizeTarget::hd)), "Resizing…"},
        {QuickChoice::tool(Tool::rotate(RotateOp::flip)), "Rotating…"},
        {QuickChoice::tool(Tool::mute()), "Muting…"},
        {std::nullopt, "Converting…"},
    };
    for (const auto& [choice, verb] : verbs) {
        QuickModelTestAccess::setLastChoice(model, choice);
        QuickModelTestAccess::setPhase(model, Model::Working{0.5});
        EXPECT_EQ(HintPill::text(model), QString::fromUtf8(verb));
    }
}

TEST_F(HintPhaseTest, AfterARunTheKeysThenNothing)
{
    load(1);
    ASSERT_TRUE(model.current());
    ASSERT_TRUE(test::waitUntil([&] { return model.imageSize().has_value(); }, 10000));
    EXPECT_EQ(HintPill::text(model), HintPill::outputName(*model.current(), model.files(), model.imageSize()));
    EXPECT_TRUE(HintPill::text(model).endsWith(QStringLiteral(" · 8 × 6")));
    QuickModelTestAccess::setPhase(model, Model::Done{});
    EXPECT_EQ(HintPill::text(model), QStringLiteral("↵ Show    Ctrl+Z Undo"));
    QuickModelTestAccess::setPhase(model, Model::Failed{"No"});
    EXPECT_EQ(HintPill::text(model), QString());
    QuickModelTestAccess::setPhase(model, Model::Undone{});
    EXPECT_EQ(HintPill::text(model), QString());
    model.load({}, Model::Problem::ready);
    EXPECT_EQ(HintPill::text(model), QString());
}

class CaptionTextTest : public testing::Test {
protected:
    fs::path file(const char* name, std::size_t bytes)
    {
        const fs::path path = dir.path() / name;
        test::writeFile(path, std::string(bytes, 'x'));
        return path;
    }
    test::TempDir dir;
};

TEST_F(CaptionTextTest, SavedDetailComparesTheResultsWithAllSources)
{
    struct Case {
        std::vector<fs::path> results;
        std::int64_t sources;
        const char* expected;
    };
    const fs::path half = file("half.jpg", 50000);
    const fs::path ninetyFive = file("95.bin", 95);
    const fs::path a = file("a.png", 400);
    const fs::path b = file("b.png", 475);
    fs::create_directories(dir.path() / "pages");
    const Case cases[] = {
        {{half}, 100000, "Saved · 50 KB · 50% smaller"},
        {{ninetyFive}, 100, "Saved · 95 bytes · 5% smaller"},
        {{ninetyFive}, 99, "Saved · 95 bytes"},            // 4.04 % smaller
        {{a, b}, 1000, "Saved · 875 bytes · 13% smaller"}, // 12.5 % rounds up
        {{half}, 40000, "Saved · 50 KB"},                  // larger than the source
        {{a}, 0, "Saved"},                                 // sources of unknown size
        {{dir.path() / "pages"}, 1000, "Saved"},           // a folder of pages
        {{dir.path() / "missing.png"}, 1000, "Saved"},
        {{a, dir.path() / "pages"}, 1000, "Saved"},
        {{}, 1000, "Saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ResultCaption::savedDetail(c.results, c.sources), QString::fromUtf8(c.expected));
    }
}

TEST_F(CaptionTextTest, TitleNamesOneResultOrCountsThem)
{
    EXPECT_EQ(ResultCaption::title({dir.path() / "Photo (smaller).jpg"}), QStringLiteral("Photo (smaller).jpg"));
    EXPECT_EQ(ResultCaption::title({"/a", "/b", "/c"}), QStringLiteral("3 files saved"));
    EXPECT_EQ(ResultCaption::title({}), QStringLiteral("0 files saved"));
}

TEST(CaptionFitTest, TheDetailFitsTheNarrowestCaptionWithoutBeingCut)
{
    // The narrowest ring's caption in its detail font: "Saved · " gives way before anything is elided.
    const double width = RingGeometry(1).captionWidth();
    const QFontMetricsF metrics(QuickLook::font(11, QFont::Normal));
    const auto measure = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    for (const char* detail : {"Saved", "Saved · 95 bytes", "Saved · 2.35 GB · 51% smaller",
                               "Saved · 123.4 MB · 100% smaller", "Saved · 999 KB · 100% smaller"}) {
        SCOPED_TRACE(detail);
        const QString whole = QString::fromUtf8(detail);
        const QString shown = ResultCaption::fittedDetail(whole, measure, width);
        EXPECT_LE(measure(shown), width) << shown.toStdString();
        EXPECT_TRUE(whole.endsWith(shown));
        EXPECT_EQ(shown == whole, measure(whole) <= width) << "shortened only when it must be";
    }
    // One pixel short of the whole line: the size and the saving stay, "Saved · " goes.
    const QString whole = QStringLiteral("Saved · 2.35 GB · 51% smaller");
    EXPECT_EQ(ResultCaption::fittedDetail(whole, measure, measure(whole) - 1), QStringLiteral("2.35 GB · 51% smaller"));
    EXPECT_EQ(ResultCaption::fittedDetail(whole, measure, measure(whole)), whole);
}

TEST(ByteCountTest, FileSizesReadInDecimalUnits)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Zero KB"},          {1, "1 byte"},
        {999, "999 bytes"},      {1000, "1 KB"},
        {1499, "1 KB"},          {1500, "2 KB"},
        {12345, "12 KB"},        {999499, "999 KB"},
        {999500, "1 MB"},        {1000000, "1 MB"},
        {1550000, "1.6 MB"},     {20000000, "20 MB"},
        {2345678901, "2.35 GB"}, {1200000000000, "1.2 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ResultCaption::byteCountText(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(ProblemTextTest, EveryProblemHasItsSentenceSymbolAndButton)
{
    using P = Model::Problem;
    struct Case {
        P problem;
        const char* sentence;
        const char* symbol;
        const char* button;
    };
    const Case cases[] = {
        {P::noSelection, "Select a file in the file manager first", nullptr, nullptr},
        {P::notAllowed, "Allow Morphlane to read your file manager selection", "lock.fill", "Open Settings"},
        {P::unsupported, "This file type can't be converted yet", "questionmark.circle", nullptr},
        {P::mixed, "These files have no format in common", "questionmark.circle", nullptr},
        {P::needsAccessibility, "Allow keyboard access so Shift+Ctrl works", nullptr, "Allow"},
        {P::ready, "Select a file in the file manager, then tap Shift+Ctrl", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(MessageRow::sentence(c.problem), QString::fromUtf8(c.sentence));
        EXPECT_EQ(MessageRow::symbol(c.problem) ? std::string(MessageRow::symbol(c.problem)) : std::string(),
                  c.symbol ? std::string(c.symbol) : std::string());
        const auto action = MessageRow::action(c.problem);
        EXPECT_EQ(action ? action->title : QString(), c.button ? QString::fromUtf8(c.button) : QString());
    }
}

} // namespace
} // namespace morphlane
