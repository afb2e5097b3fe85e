#include "EventLoopWait.h"
#include "OnboardingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace morphlane {
namespace {

using Step = OnboardingModel::Step;
using Practice = OnboardingModel::Practice;
using test::FakeSession;

struct NavigationCase {
    Step from;
    Step afterNext;
    Step afterBack;
};

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, NextAndBackMoveOneStepAndStopAtTheEnds)
{
    FakeSession session;
    const auto model = session.makeModel();
    model->setStep(GetParam().from);
    model->next();
    EXPECT_EQ(model->step(), GetParam().afterNext);
    model->setStep(GetParam().from);
    model->back();
    EXPECT_EQ(model->step(), GetParam().afterBack);
}

INSTANTIATE_TEST_SUITE_P(Steps, Navigation,
                         testing::Values(NavigationCase{Step::hello, Step::problem, Step::hello},
                                         NavigationCase{Step::problem, Step::tryIt, Step::hello},
                                         NavigationCase{Step::tryIt, Step::permissions, Step::problem},
                                         NavigationCase{Step::permissions, Step::finale, Step::tryIt},
                                         NavigationCase{Step::finale, Step::finale, Step::permissions}));

TEST(OnboardingModel, StartsOnHelloWaitingWithLoginChosenAndNothingGranted)
{
    FakeSession session;
    const auto model = session.makeModel();
    EXPECT_EQ(model->step(), Step::hello);
    EXPECT_EQ(model->practice(), Practice::waiting);
    EXPECT_TRUE(model->openAtLogin());
    EXPECT_FALSE(model->helloReady());
    EXPECT_EQ(model->finder(), FinderAccess::State::notDetermined);
    EXPECT_EQ(model->foldersGranted(), 0);
    EXPECT_EQ(model->grantedCount(), 0);
    EXPECT_FALSE(model->permissionsReady());
}

TEST(OnboardingModel, PracticeOptionsAreTheFourRingChoicesInOrder)
{
    const auto& options = OnboardingModel::practiceOptions();
    const char* labels[] = {"JPG", "PNG", "PDF", "Shrink"};
    const char* extensions[] = {"jpg", "png", "pdf", "heic"};
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].label, QLatin1String(labels[i]));
        EXPECT_EQ(options[i].extension, QLatin1String(extensions[i]));
    }
}

TEST(OnboardingModel, ChangingTheRingChoiceGivesOneHapticOnlyWhileTheRingIsOpen)
{
    for (const Practice practice : {Practice::waiting, Practice::open, Practice::working, Practice::done}) {
        FakeSession session;
        const auto model = session.makeModel();
        model->setPractice(practice);
        model->setPracticeChoice(1);
        model->setPracticeChoice(1);
        model->setPracticeChoice(2);
        EXPECT_EQ(model->practiceChoice(), 2);
        EXPECT_EQ(session.haptics.size(), practice == Practice::open ? 2u : 0u) << int(practice);
    }
}

TEST(OnboardingModel, PracticeRunsOnlyFromOpenAndIsDoneAfterOneSecondWithGlass)
{
    for (const Practice practice : {Practice::waiting, Practice::working, Practice::done}) {
        FakeSession session;
        const auto model = session.makeModel();
        model->setPractice(practice);
        model->runPractice();
        EXPECT_EQ(model->practice(), practice);
        EXPECT_TRUE(session.sounds.empty());
    }

    FakeSession session;
    const auto model = session.makeModel();
    model->setPractice(Practice::open);
    const auto started = std::chrono::steady_clock::now();
    model->runPractice();
    EXPECT_EQ(model->practice(), Practice::working);
    model->runPractice(); // a second click while working changes nothing
    ASSERT_TRUE(test::waitUntil([&] { return model->practice() == Practice::done; }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - started, OnboardingModel::practiceRunTime);
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::glass});
}

TEST(OnboardingModel, PracticeRunFinishesWithGlassEvenWhenTheGuideClosedMeanwhile)
{
    FakeSession session;
    auto model = session.makeModel();
    model->setPractice(Practice::open);
    model->runPractice();
    model.reset();
    ASSERT_TRUE(test::waitUntil([&] { return !session.sounds.empty(); }, 5000));
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::glass});
}

TEST(OnboardingModel, OpenPracticeOnlyFromWaitingWithPop)
{
    for (const Practice practice : {Practice::waiting, Practice::open, Practice::working, Practice::done}) {
        FakeSession session;
        const auto model = session.makeModel();
        model->setPractice(practice);
        model->openPractice();
        const bool opens = practice == Practice::waiting;
        EXPECT_EQ(model->practice(), opens ? Practice::open : practice);
        EXPECT_EQ(session.sounds.size(), opens ? 1u : 0u);
    }
}

} // namespace
} // namespace morphlane
