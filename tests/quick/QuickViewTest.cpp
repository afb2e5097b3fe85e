// The ring, the hub, the caption and the pill following the model, aiming and clicking by the phase.
#include "EventLoopWait.h"
#include "HintPill.h"
#include "Hub.h"
#include "MessageRow.h"
#include "ProblemPill.h"
#include "QuickTestSupport.h"
#include "RadialButton.h"
#include "RadialMenu.h"
#include "ResultCaption.h"
#include "TestSupport.h"
#include "quick/QuickConvertView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Model = QuickConvertModel;

class QuickViews : public testing::Test {
protected:
    void SetUp() override { test::forgetFavorites(); }

    // Shows the ring for `count` images and lets it open.
    void showRing(int count)
    {
        std::vector<fs::path> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(dir.path() / ("i" + std::to_string(i) + ".png"));
            test::makeImage(files.back(), 40, 30);
        }
        model.load(files);
        view = std::make_unique<QuickConvertView>(&model, [this] { ++closes; });
        view->show();
        ASSERT_NE(view->ring(), nullptr);
    }

    RadialMenu& ring() { return *view->ring(); }

    void settle()
    {
        QCoreApplication::processEvents();
        ring().finishAnimations();
    }

    int indexOf(const QuickChoice& choice)
    {
        const auto& choices = model.choices();
        return static_cast<int>(std::find(choices.begin(), choices.end(), choice) - choices.begin());
    }

    test::TempDir dir;
    Model model;
    std::unique_ptr<QuickConvertView> view;
    int closes = 0;
};

TEST_F(QuickViews, TheHintKeepsThePixelSizeWhenTheSameSelectionIsShownAgain)
{
    const fs::path photo = dir.path() / "photo.png";
    test::makeImage(photo, 40, 30);
    HintPill hint(&model);
    const auto sized = [&] { return hint.shownText().endsWith(QStringLiteral(" · 40 × 30")); };
    // The size is read from the file after the first load, and the hint follows.
    model.load({photo});
    EXPECT_TRUE(test::waitUntil(sized, 10000)) << hint.shownText().toStdString();
    for (int showing = 1; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        model.load({photo});
        EXPECT_TRUE(sized()) << hint.shownText().toStdString();
        EXPECT_EQ(hint.shownText(), HintPill::text(model));
    }
}

TEST_F(QuickViews, TheHintStaysReadableOverAWhiteWindow)
{
    // With a compositor the line has no capsule of its own: what lies behind it may be a white window.
    const fs::path photo = dir.path() / "photo.png";
    test::makeImage(photo, 40, 30);
    model.load({photo});
    HintPill hint(&model);
    hint.finishAnimations();
    QImage line(hint.size(), QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    static_cast<QWidget&>(hint).render(&line, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage screen(line.size(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        painter.drawImage(0, 0, line);
    }
    // The white text against what surrounds it: the surroundings inside the line's box are dark enough to read
    // white on (the text's own pixels are the lightest ones).
    hint.placeAt(QPointF(hint.width() / 2.0, hint.height() / 2.0));
    const QRect box = hint.capsule().toRect();
    std::vector<int> lightness;
    for (int y = box.top(); y < box.bottom(); ++y)
        for (int x = box.left(); x < box.right(); ++x)
            lightness.push_back(screen.pixelColor(x, y).lightness());
    ASSERT_FALSE(lightness.empty());
    std::sort(lightness.begin(), lightness.end());
    const int median = lightness[lightness.size() / 2];
    EXPECT_LT(median, 200) << "the background behind the text stays too light";
}

TEST_F(QuickViews, OpeningFliesTheButtonsOutOneTurnAfterShowing)
{
    showRing(1);
    EXPECT_FALSE(ring().isExpanded());
    EXPECT_FALSE(ring().areOptionsOut());
    const RadialButton* first = ring().buttons().front();
    EXPECT_EQ(first->center(), ring().center());
    EXPECT_DOUBLE_EQ(first->scale(), 0.4);
    EXPECT_DOUBLE_EQ(first->opacity(), 0);

    QCoreApplication::processEvents();
    EXPECT_TRUE(ring().isExpanded());
    EXPECT_TRUE(ring().areOptionsOut());
    EXPECT_TRUE(ring().isAnimating());
    ring().finishAnimations();
    for (std::size_t i = 0; i < ring().buttons().size(); ++i) {
        const RadialButton* button = ring().buttons()[i];
        EXPECT_NEAR(button->center().x(), ring().point(static_cast<int>(i)).x(), 1e-9);
        EXPECT_NEAR(button->center().y(), ring().point(static_cast<int>(i)).y(), 1e-9);
        EXPECT_DOUBLE_EQ(button->scale(), 1);
        EXPECT_DOUBLE_EQ(button->opacity(), 1);
    }
    EXPECT_DOUBLE_EQ(ring().buttons().front()->center().y(), ring().center().y() - ring().ring().radius());

    // A new load replays the opening from the collapsed ring.
    model.load({dir.path() / "i0.png"});
    EXPECT_FALSE(ring().areOptionsOut());
    EXPECT_EQ(ring().buttons().front()->center(), ring().center());
    settle();
    EXPECT_TRUE(ring().areOptionsOut());
}

TEST_F(QuickViews, NothingRepaintsOnceEverythingRests)
{
    showRing(2);
    QElapsedTimer clock;
    clock.start();
    while (ring().isAnimating() && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_FALSE(ring().isAnimating());
    // A selection springs, then rests again.
    model.setSelected((model.selected() + 1) % static_cast<int>(model.choices().size()));
    EXPECT_TRUE(ring().isAnimating());
    clock.restart();
    while (ring().isAnimating() && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_FALSE(ring().isAnimating());
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(QuickViews, AimingSelectsByAngleOnlyWhileChoosing)
{
    showRing(1);
    settle();
    const int n = static_cast<int>(model.choices().size());
    ASSERT_GE(n, 4);
    ring().aim(ring().point(2));
    EXPECT_EQ(model.selected(), 2);
    EXPECT_TRUE(ring().buttons()[2]->isSelected());
    EXPECT_FALSE(ring().buttons()[0]->isSelected());
    // The hub does not aim.
    ring().aim(ring().center() + QPointF(20, 20));
    EXPECT_EQ(model.selected(), 2);

    // Hovering during a run never moves the selection.
    QuickModelTestAccess::setLastChoice(model, model.choices()[2]);
    QuickModelTestAccess::setPhase(model, Model::Working{0.3});
    QTest::mouseMove(&ring(), ring().point(0).toPoint());
    EXPECT_TRUE(model.hovering());
    EXPECT_EQ(model.selected(), 2);
}

TEST_F(QuickViews, PointerOutsideTheHitAreaIsOutsideThePanel)
{
    showRing(1);
    settle();
    const QPointF top = ring().point(0);
    // From a corner first: the pointer may rest on that spot since an earlier test.
    QTest::mouseMove(&ring(), QPoint(1, 1));
    QTest::mouseMove(&ring(), top.toPoint());
    EXPECT_TRUE(model.hovering());
    EXPECT_EQ(model.selected(), 0);
    // The outer half of the top button.
    QTest::mouseMove(&ring(), (top - QPointF(0, 20)).toPoint());
    EXPECT_FALSE(model.hovering());
    QTest::mouseClick(&ring(), Qt::LeftButton, {}, (top - QPointF(0, 20)).toPoint());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(model.subGroup());
}

TEST_F(QuickViews, ClicksFollowThePhase)
{
    showRing(1);
    settle();
    // Choosing: a click on the ring starts the current choice; a group opens its ring.
    const int crop = indexOf(QuickChoice::group(ToolGroup::crop));
    ring().aim(ring().point(crop));
    QTest::mouseClick(&ring(), Qt::LeftButton, {}, ring().point(crop).toPoint());
    EXPECT_EQ(model.subGroup(), ToolGroup::crop);
    // The hub closes the group, then the panel.
    settle();
    ring().tap(ring().center());
    EXPECT_FALSE(model.subGroup());
    EXPECT_EQ(model.selected(), crop);
    EXPECT_EQ(closes, 0);
    ring().tap(ring().center());
    EXPECT_EQ(closes, 1);

    QuickModelTestAccess::setPhase(model, Model::Working{0.2});
    ring().tap(ring().point(0));
    ring().tap(ring().center());
    EXPECT_EQ(closes, 1);
    QuickModelTestAccess::setPhase(model, Model::Failed{"No"});
    ring().tap(ring().point(0));
    EXPECT_EQ(closes, 2);
    QuickModelTestAccess::setPhase(model, Model::Undone{});
    ring().tap(ring().center());
    EXPECT_EQ(closes, 3);
    // Done: the results are revealed (best effort here, without a file manager), then the panel closes.
    QuickModelTestAccess::setPhase(model, Model::Done{{dir.path() / "i0.png"}});
    ring().tap(ring().point(1));
    EXPECT_EQ(closes, 4);
}

TEST_F(QuickViews, GroupChangeFliesTheNewButtonsOutWhileTheDiscStays)
{
    showRing(1);
    settle();
    model.openGroup(ToolGroup::rotate);
    EXPECT_FALSE(ring().areOptionsOut());
    EXPECT_TRUE(ring().isExpanded());
    EXPECT_EQ(ring().buttons().size(), 4u);
    EXPECT_EQ(ring().buttons().front()->center(), ring().center());
    settle();
    EXPECT_TRUE(ring().areOptionsOut());
    EXPECT_EQ(ring().buttons()[1]->choice(), QuickChoice::tool(Tool::rotate(RotateOp::right)));
}

TEST_F(QuickViews, ARunDimsTheOthersAndAFinishedRunShrinksEveryButton)
{
    showRing(1);
    settle();
    const QuickChoice running = model.choices()[1];
    QuickModelTestAccess::setLastChoice(model, running);
    QuickModelTestAccess::setPhase(model, Model::Working{0});
    ring().finishAnimations();
    EXPECT_TRUE(ring().buttons()[1]->isConverting());
    EXPECT_FALSE(ring().buttons()[1]->isSelected());
    EXPECT_DOUBLE_EQ(ring().buttons()[1]->opacity(), 1);
    EXPECT_DOUBLE_EQ(ring().buttons()[0]->opacity(), 0.25);
    EXPECT_DOUBLE_EQ(ring().buttons()[0]->scale(), 1);

    QuickModelTestAccess::setPhase(model, Model::Done{{}});
    ring().finishAnimations();
    for (const RadialButton* button : ring().buttons()) {
        EXPECT_DOUBLE_EQ(button->opacity(), 0);
        EXPECT_DOUBLE_EQ(button->scale(), 0.4);
        EXPECT_FALSE(button->isConverting());
    }
    EXPECT_EQ(ring().caption()->lines(), QStringList({"0 files saved", "Saved"}));
    EXPECT_DOUBLE_EQ(ring().caption()->shown(), 1);
}

TEST_F(QuickViews, HubAndCaptionShowTheResult)
{
    showRing(1);
    settle();
    Hub& hub = *ring().hub();
    const fs::path result = dir.path() / "i0 (smaller).png";
    test::writeFile(result, std::string(static_cast<std::size_t>(model.files().front().size / 2), 'x'));
    QuickModelTestAccess::setLastChoice(model, QuickChoice::shrink());
    QuickModelTestAccess::setPhase(model, Model::Done{{result}});
    ring().finishAnimations();
    EXPECT_EQ(hub.result(), Hub::Result::thumbnail);
    EXPECT_EQ(hub.bounces(), 1);
    ASSERT_EQ(ring().caption()->lines().size(), 2);
    EXPECT_EQ(ring().caption()->lines()[0], QStringLiteral("i0 (smaller).png"));
    EXPECT_TRUE(ring().caption()->lines()[1].endsWith(QStringLiteral(" · 50% smaller")))
        << ring().caption()->lines()[1].toStdString();

    QuickModelTestAccess::setPhase(model, Model::Undone{});
    EXPECT_EQ(hub.result(), Hub::Result::undone);
    EXPECT_EQ(ring().caption()->lines(), QStringList({"Moved to Trash", "Your original is untouched"}));

    fs::create_directories(dir.path() / "pages");
    QuickModelTestAccess::setPhase(model, Model::Done{{dir.path() / "pages"}});
    EXPECT_EQ(hub.result(), Hub::Result::check);
    EXPECT_EQ(hub.bounces(), 2);
    EXPECT_EQ(ring().caption()->lines()[1], QStringLiteral("Saved"));

    QuickModelTestAccess::setPhase(model, Model::Failed{"Couldn't read this image"});
    EXPECT_EQ(hub.result(), Hub::Result::warning);
    EXPECT_EQ(ring().caption()->lines(), QStringList({"Couldn't read this image"}));

    // A new showing: the caption fades out, the hub returns to the preview.
    model.load({dir.path() / "i0.png"});
    ring().finishAnimations();
    EXPECT_DOUBLE_EQ(ring().caption()->shown(), 0);
    EXPECT_EQ(hub.result(), Hub::Result::none);
}

TEST_F(QuickViews, TheRingStartsAfreshAfterAProblem)
{
    showRing(1);
    settle();
    const QPointer<RadialMenu> before = view->ring();
    model.load({}, Model::Problem::noSelection);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(view->ring(), nullptr);
    ASSERT_NE(view->pill(), nullptr);
    EXPECT_EQ(view->sizeHint().height(), 56);
    model.load({dir.path() / "i0.png"});
    ASSERT_NE(view->ring(), nullptr);
    EXPECT_EQ(view->pill(), nullptr);
    EXPECT_FALSE(view->ring()->areOptionsOut());
    EXPECT_EQ(view->sizeHint(), view->ring()->sizeHint());
}

TEST_F(QuickViews, FittingSizeIsTheRingsSize)
{
    showRing(1);
    const int n = static_cast<int>(model.choices().size());
    const QSizeF ringSize = RingGeometry(n).size();
    EXPECT_EQ(view->sizeHint(),
              QSize(static_cast<int>(std::ceil(ringSize.width())), static_cast<int>(std::ceil(ringSize.height()))));
    // A larger panel keeps the ring in its middle.
    view->resize(view->sizeHint() + QSize(40, 20));
    EXPECT_EQ(ring().center(), QPointF(20, 10) + RingGeometry(n).center());
}

TEST(ProblemPillTest, TheButtonEndsTheRowAndThePillIsAsWideAsItsRow)
{
    using P = Model::Problem;
    for (P problem : {P::noSelection, P::notAllowed, P::unsupported, P::mixed, P::needsAccessibility, P::ready}) {
        SCOPED_TRACE(static_cast<int>(problem));
        ProblemPill pill(problem);
        pill.resize(pill.sizeHint().width() + 100, 56);
        pill.show();
        const MessageRow& row = *pill.row();
        EXPECT_EQ(pill.sizeHint().height(), 56);
        EXPECT_EQ(pill.sizeHint().width(), row.sizeHint().width() + 20);
        EXPECT_EQ(row.geometry().left(), 10);
        EXPECT_EQ(row.geometry().right(), pill.width() - 11);
        if (row.button()) {
            EXPECT_EQ(row.button()->geometry().right(), row.width() - 1);
            EXPECT_EQ(row.button()->height(), 32);
        }
    }
}

} // namespace
} // namespace morphlane
