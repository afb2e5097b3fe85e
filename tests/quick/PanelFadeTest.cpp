// The quick panel's fade: a straight line placed by the clock, whatever the timer's ticks.
#include "PanelFade.h"
#include "EventLoopWait.h"

#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

namespace morphlane {
namespace {

using namespace std::chrono_literals;

// The window keeps its opacity in 255ths.
constexpr double stored = 1.0 / 255;

class PanelFadeTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.setWindowOpacity(0);
        fade.setFinishedAction([this] { ++finished; });
    }

    QWidget window;
    PanelFade fade{&window, 120ms};
    int finished = 0;
};

TEST_F(PanelFadeTest, TheFirstFrameTakesTheOpacityTheClockGivesAndTheFadeEnds)
{
    QElapsedTimer clock;
    clock.start();
    fade.start(1);
    // The event loop busy elsewhere for a while: no tick ran, the clock went on.
    while (clock.elapsed() < 40) {
    }
    const auto before = std::chrono::nanoseconds(clock.nsecsElapsed());
    fade.frameShown();
    const auto after = std::chrono::nanoseconds(clock.nsecsElapsed());
    EXPECT_GE(window.windowOpacity(), PanelFade::at(0, 1, 120ms, before + PanelFade::fadeInLead) - stored);
    EXPECT_LE(window.windowOpacity(), PanelFade::at(0, 1, 120ms, after + PanelFade::fadeInLead));

    ASSERT_TRUE(test::waitUntil([&] { return !fade.isRunning(); }, 5000));
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(PanelFadeTest, ATurnMidwaySetsOffFromWhereTheWindowStands)
{
    fade.start(1);
    ASSERT_TRUE(test::waitUntil([&] { return window.windowOpacity() >= 0.3; }, 5000));
    fade.start(0);
    const double turnedAt = window.windowOpacity();
    EXPECT_LT(turnedAt, 1.0);
    // Fading out, a frame shown changes nothing: the line goes down from where it turned.
    fade.frameShown();
    EXPECT_LE(window.windowOpacity(), turnedAt);
    ASSERT_TRUE(test::waitUntil([&] { return !fade.isRunning(); }, 5000));
    EXPECT_EQ(window.windowOpacity(), 0.0);
    EXPECT_EQ(finished, 1) << "the fade in that was turned round finished too";
}

} // namespace
} // namespace morphlane
