// Springs and curves that drive the quick panel's animations.
#include "Motion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace morphlane {
namespace {

// Runs `value` frame by frame at 60 Hz until it rests; answers the seconds it took and the largest value seen.
std::pair<double, double> settle(AnimatedValue& value, double limit = 5)
{
    double time = 0;
    double peak = value.value();
    while (value.advance(1.0 / 60) && time < limit) {
        time += 1.0 / 60;
        peak = std::max(peak, value.value());
    }
    return {time, peak};
}

struct SpringCase {
    double response;
    double damping;
    bool overshoots;
    double maxSeconds;
};

TEST(MotionTest, SpringsReachTheirTargetAndOvershootOnlyWhenUnderdamped)
{
    const SpringCase cases[] = {
        {0.3, 0.8, true, 1.0},   // the disc
        {0.34, 0.7, true, 1.2},  // the buttons flying out
        {0.25, 0.85, true, 0.8}, // phase changes
        {0.25, 0.6, true, 1.2},  // selection
        {0.3, 1.0, false, 1.0},  // critically damped
    };
    for (const SpringCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.response << "/" << c.damping);
        AnimatedValue value(0);
        value.animateTo(1, Motion::spring(c.response, c.damping));
        const auto [seconds, peak] = settle(value);
        EXPECT_FALSE(value.isMoving());
        EXPECT_EQ(value.value(), 1);
        EXPECT_LT(seconds, c.maxSeconds);
        EXPECT_EQ(peak > 1.001, c.overshoots) << peak;
    }
}

TEST(MotionTest, HalfwayAfterAboutAFifthOfTheResponse)
{
    // A critically damped spring of response 0.3 s covers half the way in roughly 0.2 × 0.3 × 1.68 s.
    AnimatedValue value(0);
    value.animateTo(1, Motion::spring(0.3, 1));
    value.advance(0.08);
    EXPECT_GT(value.value(), 0.4);
    EXPECT_LT(value.value(), 0.7);
}

TEST(MotionTest, DelayHoldsTheValueThenItMoves)
{
    AnimatedValue value(0);
    value.animateTo(1, Motion::easeOut(0.2, 0.12));
    value.advance(0.1);
    EXPECT_EQ(value.value(), 0);
    value.advance(0.02 + 0.1);
    // Ease-out: past the middle at half the time.
    EXPECT_GT(value.value(), 0.6);
    EXPECT_LT(value.value(), 1);
    value.advance(0.1);
    EXPECT_EQ(value.value(), 1);
    EXPECT_FALSE(value.isMoving());
}

TEST(MotionTest, LinearCurveIsEven)
{
    AnimatedValue value(0.2);
    value.animateTo(0.6, Motion::linear(0.2));
    value.advance(0.05);
    EXPECT_NEAR(value.value(), 0.3, 1e-9);
    value.advance(0.1);
    EXPECT_NEAR(value.value(), 0.5, 1e-9);
    value.advance(1);
    EXPECT_EQ(value.value(), 0.6);
}

TEST(MotionTest, RetargetingKeepsTheCurrentValueAndSameTargetChangesNothing)
{
    AnimatedValue value(0);
    value.animateTo(1, Motion::spring(0.3, 0.8));
    value.advance(0.05);
    const double midway = value.value();
    value.animateTo(0, Motion::spring(0.3, 0.8));
    EXPECT_EQ(value.value(), midway);
    value.animateTo(0, Motion::linear(5));
    settle(value);
    EXPECT_EQ(value.value(), 0);

    AnimatedValue resting(1);
    resting.animateTo(1, Motion::spring(0.3, 0.8));
    EXPECT_FALSE(resting.isMoving());
}

TEST(MotionTest, AKickBouncesAndComesBack)
{
    AnimatedValue value(1);
    value.kick(6, Motion::spring(0.3, 0.5));
    const auto [seconds, peak] = settle(value);
    EXPECT_GT(peak, 1.1);
    EXPECT_EQ(value.value(), 1);
    EXPECT_LT(seconds, 2);
}

TEST(MotionTest, TickerStopsWhenNothingMoves)
{
    int frames = 0;
    FrameTicker ticker([&frames](double seconds) {
        EXPECT_GE(seconds, 0);
        EXPECT_LE(seconds, 0.05);
        return ++frames < 3;
    });
    ticker.start();
    EXPECT_TRUE(ticker.isActive());
    QElapsedTimer clock;
    clock.start();
    while (ticker.isActive() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(ticker.isActive());
}

} // namespace
} // namespace morphlane
