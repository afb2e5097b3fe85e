#include "OnboardingView.h"
#include "EventLoopWait.h"
#include "OnboardingGeometry.h"
#include "OnboardingTestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace morphlane {
namespace {

using Step = OnboardingModel::Step;
using Practice = OnboardingModel::Practice;
using test::FakeSession;
using namespace std::chrono_literals;

// A view over a model of a fake session, on a clock the test moves.
struct ViewFixture {
    FakeSession session;
    std::unique_ptr<OnboardingModel> model = session.makeModel();
    std::chrono::steady_clock::time_point clock{std::chrono::hours(2)};
    int finished = 0;
    OnboardingView view{*model, [this] { ++finished; }, [this] { return clock; }};
};

TEST(OnboardingView, PrimaryTitleFollowsTheStepThePracticeAndThePermissions)
{
    struct Case {
        Step step;
        Practice practice;
        bool ready;
        const char* title;
    };
    const Case cases[] = {
        {Step::hello, Practice::waiting, false, "Begin"},
        {Step::problem, Practice::waiting, false, "Show Me"},
        {Step::tryIt, Practice::waiting, false, "Skip"},
        {Step::tryIt, Practice::open, false, "Skip"},
        {Step::tryIt, Practice::working, false, "Skip"},
        {Step::tryIt, Practice::done, false, "Continue"},
        {Step::permissions, Practice::done, false, "Skip for Now"},
        {Step::permissions, Practice::waiting, true, "Continue"},
        {Step::finale, Practice::waiting, false, "Start Converting"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingView::primaryTitle(c.step, c.practice, c.ready), QLatin1String(c.title));
}

TEST(OnboardingView, PrimaryActionsWithinFourTenthsOfASecondAreOne)
{
    ViewFixture f;
    f.view.primaryButton()->click(); // the first one always goes through
    EXPECT_EQ(f.model->step(), Step::problem);
    f.clock += 200ms;
    f.view.primaryButton()->click();
    EXPECT_EQ(f.model->step(), Step::problem);
    f.clock += 200ms; // 0.4 s after the first: still too close
    f.view.primaryButton()->click();
    EXPECT_EQ(f.model->step(), Step::problem);
    f.clock += 10ms;
    f.view.primaryButton()->click();
    EXPECT_EQ(f.model->step(), Step::tryIt);
}

TEST(OnboardingView, AKeyThatAlsoAsksTheModelToAdvanceMovesOneStep)
{
    ViewFixture f;
    f.model->setHelloReady(true);
    f.model->handle({OnboardingKeyEvent::Type::keyDown, 0, std::uint16_t(36)}); // Return reaches the model…
    EXPECT_EQ(f.model->step(), Step::problem);
    f.view.primaryButton()->click(); // …and presses the button
    EXPECT_EQ(f.model->step(), Step::problem);
}

TEST(OnboardingView, BackIsNotDebouncedAndShowsOnlyOnTheMiddleSteps)
{
    ViewFixture f;
    f.model->setStep(Step::permissions);
    f.view.backButton()->click();
    f.view.backButton()->click();
    EXPECT_EQ(f.model->step(), Step::problem);
    EXPECT_FALSE(f.view.forward());

    for (const Step step : {Step::hello, Step::problem, Step::tryIt, Step::permissions, Step::finale}) {
        f.model->setStep(step);
        const bool middle = step == Step::problem || step == Step::tryIt || step == Step::permissions;
        EXPECT_EQ(f.view.backButton()->isVisibleTo(&f.view), middle) << int(step);
    }
}

TEST(OnboardingView, StepChangesZoomTheWayTheyGo)
{
    ViewFixture f;
    QWidget* hello = f.view.scene();
    f.view.primaryButton()->click();
    EXPECT_TRUE(f.view.forward());
    EXPECT_TRUE(f.view.isTransitioning());
    EXPECT_NE(f.view.scene(), hello); // every step gets a new scene
    f.view.settle();
    EXPECT_FALSE(f.view.isTransitioning());
    EXPECT_EQ(f.view.scene()->pos(), QPoint(0, 0));

    f.view.backButton()->click();
    EXPECT_FALSE(f.view.forward());
    EXPECT_TRUE(f.view.isTransitioning());
}

TEST(OnboardingView, FinaleFinishesInsteadOfAdvancing)
{
    ViewFixture f;
    f.model->setStep(Step::finale);
    f.view.primaryButton()->click();
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(f.model->step(), Step::finale);
}

TEST(OnboardingView, HelloHidesThePrimaryButtonUntilTheSceneIsReadyThenFadesItIn)
{
    ViewFixture f;
    EXPECT_EQ(f.view.primaryOpacity(), 0);
    EXPECT_TRUE(f.view.primaryButton()->isVisibleTo(&f.view)); // in place, only transparent
    f.view.show();                                             // the opening scene starts its film: not ready yet
    EXPECT_EQ(f.view.primaryOpacity(), 0);
    f.model->setHelloReady(true);
    ASSERT_TRUE(test::waitUntil([&] { return f.view.primaryOpacity() > 0 && f.view.primaryOpacity() < 1; }, 2000));
    ASSERT_TRUE(test::waitUntil([&] { return f.view.primaryOpacity() == 1; }, 2000));
}

TEST(OnboardingView, RepaintsOnlyWhileShown)
{
    ViewFixture f;
    EXPECT_FALSE(f.view.isAnimating());
    f.view.show();
    EXPECT_TRUE(f.view.isAnimating());
    f.view.hide();
    EXPECT_FALSE(f.view.isAnimating());
}

TEST(OnboardingGeometry, FooterDotsAndTransitionLooks)
{
    const QRectF row = OnboardingGeometry::footerRow();
    EXPECT_EQ(row, QRectF(30, 520 - 26 - 36, 660, 36));
    const auto dots = OnboardingGeometry::stepDots(row, {0, 0, 1, 0, 0});
    EXPECT_EQ(dots[0], QRectF(30, row.center().y() - 3, 6, 6));
    EXPECT_EQ(dots[2].width(), 20);
    EXPECT_EQ(dots[3].left(), 30 + 6 + 6 + 6 + 6 + 20 + 6);
    EXPECT_DOUBLE_EQ(OnboardingGeometry::stepDotOpacity(0), 0.18);
    EXPECT_DOUBLE_EQ(OnboardingGeometry::stepDotOpacity(1), 0.9);

    struct Case {
        double phase, scale, blur, opacity;
    };
    for (const Case c : {Case{0, 1, 0, 1}, Case{1, 1.14, 14, 0}, Case{-1, 0.86, 14, 0}, Case{0.5, 1.07, 7, 0.5}}) {
        const auto look = OnboardingGeometry::zoomThrough(c.phase);
        EXPECT_DOUBLE_EQ(look.scale, c.scale) << c.phase;
        EXPECT_DOUBLE_EQ(look.blur, c.blur) << c.phase;
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity) << c.phase;
    }

    // Forward: the new scene comes from larger, the old one leaves smaller; back: the opposite.
    EXPECT_EQ(OnboardingGeometry::transitionPhases(0, true).incoming, 1);
    EXPECT_EQ(OnboardingGeometry::transitionPhases(1, true).outgoing, -1);
    EXPECT_EQ(OnboardingGeometry::transitionPhases(0, false).incoming, -1);
    EXPECT_EQ(OnboardingGeometry::transitionPhases(1, false).outgoing, 1);
    EXPECT_EQ(OnboardingGeometry::transitionPhases(1, true).incoming, 0);
}

} // namespace
} // namespace morphlane
