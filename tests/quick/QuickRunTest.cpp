#include "quick/QuickRun.h"
#include "QuickTestSupport.h"
#include "TestSupport.h"
#include "quick/QuickConvertModel.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace morphlane;
using namespace morphlane::test;
using Model = QuickConvertModel;
namespace fs = std::filesystem;

namespace {

class QuickRuns : public testing::Test {
protected:
    QuickRuns()
    {
        forgetFavorites();
        model.setCloseAction([this] {
            ++closes;
            closedAfterMs = clock.elapsed();
        });
        // The automatic close is timed from the moment the run is done, when its timer starts; the test's wait
        // for the run's end only notices that moment later.
        QObject::connect(&model, &Model::phaseChanged, [this] {
            if (std::holds_alternative<Model::Done>(model.phase()))
                clock.start();
        });
    }

    const std::vector<fs::path>* results() const
    {
        const auto* done = std::get_if<Model::Done>(&model.phase());
        return done ? &done->results : nullptr;
    }

    void endRun() { ASSERT_TRUE(waitForRunEnd(model)); }

    /// Actions counted since the test started.
    int counted() const { return usageLifetime() - lifetimeAtStart; }

    const int lifetimeAtStart = usageLifetime();
    TempDir dir;
    Model model;
    int closes = 0;
    qint64 closedAfterMs = -1;
    QElapsedTimer clock;
};

TEST_F(QuickRuns, PartialSuccessIsASuccess)
{
    makeImage(dir / "a.jpg", 32, 24);
    writeFile(dir / "b.jpg", "this is not a JPEG");
    makeImage(dir / "c.jpg", 32, 24);
    model.load({dir / "a.jpg", dir / "b.jpg", dir / "c.jpg"});
    model.convert(QuickChoice::format(OutputFormat::png));
    EXPECT_TRUE(std::holds_alternative<Model::Working>(model.phase()));
    EXPECT_EQ(model.lastChoice(), QuickChoice::format(OutputFormat::png));
    endRun();

    ASSERT_TRUE(results());
    EXPECT_EQ(*results(), (std::vector<fs::path>{dir / "a.png", dir / "c.png"}));
    EXPECT_EQ(model.step(), 3);
    EXPECT_TRUE(fs::exists(dir / "a.png"));
    EXPECT_EQ(storedSetting("favorite.image").toString(), "png");
    EXPECT_EQ(counted(), 2);
}

TEST_F(QuickRuns, AllFailingShowsTheFirstErrorAndStaysOpen)
{
    writeFile(dir / "a.jpg", "");
    writeFile(dir / "b.jpg", "not an image at all");
    model.load({dir / "a.jpg", dir / "b.jpg"});
    const auto first =
        QuickRun::work(QuickChoice::format(OutputFormat::png), model.files()[0], ConvertOptions{}, [](double) {});
    ASSERT_TRUE(first.error);
    model.convert(QuickChoice::format(OutputFormat::png));
    endRun();

    const auto* failed = std::get_if<Model::Failed>(&model.phase());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, *first.error);
    EXPECT_EQ(counted(), 0);
    // No automatic close after a failure.
    QTest::qWait(3000);
    EXPECT_EQ(closes, 0);
}

TEST_F(QuickRuns, ToolInsideAGroupIsRememberedAsItsGroup)
{
    makeImage(dir / "a.jpg", 64, 64);
    model.load({dir / "a.jpg"});
    model.convert(QuickChoice::group(ToolGroup::crop)); // opens the group, starts nothing
    EXPECT_TRUE(std::holds_alternative<Model::Choosing>(model.phase()));
    model.convert(QuickChoice::tool(Tool::crop(CropAspect::wide)));
    endRun();
    ASSERT_TRUE(results());
    EXPECT_EQ(*results(), (std::vector<fs::path>{dir / "a (16x9).jpg"}));
    EXPECT_EQ(storedSetting("favorite.image").toString(), "group.crop");
    EXPECT_EQ(counted(), 1);
}

TEST_F(QuickRuns, MixedKindsRememberNothing)
{
    makeImage(dir / "a.jpg", 20, 20);
    makePDF(dir / "b.pdf");
    model.load({dir / "a.jpg", dir / "b.pdf"});
    model.convert(QuickChoice::format(OutputFormat::png));
    endRun();
    EXPECT_TRUE(results());
    EXPECT_FALSE(storedSetting("favorite.image").isValid());
    EXPECT_FALSE(storedSetting("favorite.pdf").isValid());
}

TEST_F(QuickRuns, MergeCountsOnceAndReportsNoProgress)
{
    makeImage(dir / "a.jpg", 20, 20);
    makeImage(dir / "b.png", 30, 20);
    model.load({dir / "a.jpg", dir / "b.png"});
    model.convert(QuickChoice::combinedPDF());
    EXPECT_EQ(model.phase(), Model::Phase(Model::Working{0}));
    endRun();
    ASSERT_TRUE(results());
    EXPECT_EQ(*results(), (std::vector<fs::path>{dir / "Combined Images.pdf"}));
    EXPECT_EQ(model.step(), 2);
    EXPECT_EQ(counted(), 1);
    EXPECT_EQ(storedSetting("favorite.image").toString(), "combinedPDF");
}

TEST_F(QuickRuns, ClosesItselfAfterTheRunUnlessThePointerRests)
{
    makeImage(dir / "a.jpg", 20, 20);
    model.load({dir / "a.jpg"});
    model.convert(QuickChoice::format(OutputFormat::png));
    endRun();
    model.setHovering(true);
    QTest::qWait(3200);
    EXPECT_EQ(closes, 0);
    model.setHovering(false);
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return closes == 1; }, 2000));
    EXPECT_LE(closedAfterMs, 600);
}

TEST_F(QuickRuns, ClosesItselfAfterTheRun)
{
    makeImage(dir / "a.jpg", 20, 20);
    model.load({dir / "a.jpg"});
    model.convert(QuickChoice::format(OutputFormat::png));
    endRun();
    ASSERT_TRUE(QTest::qWaitFor([this] { return closes == 1; }, 5000));
    EXPECT_GE(closedAfterMs, 2600);
}

TEST_F(QuickRuns, UndoTrashesTheResultsAndClosesSoon)
{
    makeImage(dir / "a.jpg", 20, 20);
    makeImage(dir / "b.jpg", 20, 20);
    model.load({dir / "a.jpg", dir / "b.jpg"});
    model.convert(QuickChoice::format(OutputFormat::png));
    endRun();
    ASSERT_TRUE(results());
    const std::vector<fs::path> written = *results();
    const QKeyEvent undo = keyPress(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    clock.start();
    EXPECT_TRUE(model.handleKey(undo, {}));
    EXPECT_EQ(model.phase(), Model::Phase(Model::Undone{}));
    const fs::path trash = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Trash/files";
    for (const fs::path& file : written) {
        EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_TRUE(fs::exists(trash / file.filename())) << file;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return closes == 1; }, 4000));
    EXPECT_GE(closedAfterMs, 1200);
    EXPECT_LT(closedAfterMs, 2500); // the undo close, not the automatic one
}

TEST_F(QuickRuns, OnlyAChoosingPanelStartsARun)
{
    makeImage(dir / "a.jpg", 20, 20);
    model.load({dir / "a.jpg"});
    model.convert(QuickChoice::format(OutputFormat::png));
    model.convert(QuickChoice::format(OutputFormat::pdf)); // while working
    endRun();
    model.convert(QuickChoice::format(OutputFormat::pdf)); // while done
    EXPECT_EQ(model.lastChoice(), QuickChoice::format(OutputFormat::png));
    EXPECT_FALSE(fs::exists(dir / "a.pdf"));
}

TEST_F(QuickRuns, AReplacedShowingIsLeftAlone)
{
    makeImage(dir / "a.jpg", 400, 300);
    makeImage(dir / "b.jpg", 400, 300);
    makePDF(dir / "c.pdf");
    model.load({dir / "a.jpg", dir / "b.jpg"});
    model.convert(QuickChoice::format(OutputFormat::png));
    model.load({dir / "c.pdf"}); // the panel is shown again while the run goes on
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(dir / "b.png"); }, 30000));
    QTest::qWait(500);
    EXPECT_EQ(model.phase(), Model::Phase(Model::Choosing{}));
    EXPECT_EQ(model.step(), 0);
    EXPECT_EQ(model.current()->id(), "png");
    EXPECT_EQ(counted(), 2);
    QTest::qWait(3000);
    EXPECT_EQ(closes, 0);
}

} // namespace
