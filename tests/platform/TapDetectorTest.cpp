#include "platform/TapDetector.h"
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace morphlane;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t shift = Keyboard::shiftFlag;
constexpr std::uint64_t control = Keyboard::controlFlag;
constexpr std::uint64_t option = Keyboard::optionFlag;
constexpr std::uint64_t command = Keyboard::commandFlag;
constexpr std::uint64_t capsLock = 0x10000;

struct Step {
    std::chrono::milliseconds at;
    InputEvent event;
};

InputEvent flags(std::uint64_t modifiers)
{
    return {InputEvent::Type::modifiersChanged, modifiers};
}
const InputEvent key{InputEvent::Type::keyDown, 0};
const InputEvent click{InputEvent::Type::mouseDown, 0};

struct TapCase {
    std::string name;
    std::uint64_t shortcut;
    std::vector<Step> steps;
    /// How many steps completed a tap.
    int taps;
};

void PrintTo(const TapCase& tapCase, std::ostream* out)
{
    *out << tapCase.name;
}

class TapCases : public testing::TestWithParam<TapCase> {};

TEST_P(TapCases, FiresExactlyAsOften)
{
    const TapCase& tapCase = GetParam();
    TapDetector detector;
    const auto start = TapDetector::Clock::now();
    int taps = 0;
    for (const Step& step : tapCase.steps)
        taps += detector.handle(step.event, tapCase.shortcut, false, false, start + step.at) ? 1 : 0;
    EXPECT_EQ(taps, tapCase.taps);
}

INSTANTIATE_TEST_SUITE_P(
    TapDetector, TapCases,
    testing::Values(
        TapCase{"ShiftThenCommandReleasedInReverse",
                shift | command,
                {{0ms, flags(shift)}, {50ms, flags(shift | command)}, {150ms, flags(shift)}, {200ms, flags(0)}},
                1},
        TapCase{"ReleasedJustInsideTheWindow", shift | command, {{0ms, flags(shift | command)}, {599ms, flags(0)}}, 1},
        TapCase{"ReleasedAtTheWindow", shift | command, {{0ms, flags(shift | command)}, {600ms, flags(0)}}, 0},
        TapCase{
            "HeldOneSecondThenTappedAgain",
            shift | command,
            {{0ms, flags(shift | command)}, {1000ms, flags(0)}, {1200ms, flags(shift | command)}, {1300ms, flags(0)}},
            1},
        TapCase{"RepeatedPressRearmsWithNewTime",
                shift | command,
                {{0ms, flags(shift | command)}, {500ms, flags(shift | command)}, {1000ms, flags(0)}},
                1},
        TapCase{"ForeignModifierDisarms",
                shift | command,
                {{0ms, flags(shift | command)}, {50ms, flags(shift | command | option)}, {100ms, flags(0)}},
                0},
        TapCase{"KeyDisarms", shift | command, {{0ms, flags(shift | command)}, {50ms, key}, {100ms, flags(0)}}, 0},
        TapCase{"ClickDisarms", shift | command, {{0ms, flags(shift | command)}, {50ms, click}, {100ms, flags(0)}}, 0},
        TapCase{"PartialReleaseKeepsArm",
                control | option,
                {{0ms, flags(control | option)}, {100ms, flags(option)}, {150ms, flags(0)}},
                1},
        TapCase{"SubsetOnlyNeverArms", shift | command, {{0ms, flags(shift)}, {50ms, flags(0)}}, 0},
        TapCase{"ReleaseWithoutArmIsNothing", shift | command, {{0ms, flags(0)}, {10ms, flags(0)}}, 0},
        TapCase{"SecondReleaseDoesNotFireTwice",
                shift | command,
                {{0ms, flags(shift | command)}, {100ms, flags(0)}, {120ms, flags(0)}},
                1},
        TapCase{"LockBitsAreIgnored",
                shift | command,
                {{0ms, flags(shift | command | capsLock)}, {100ms, flags(capsLock)}},
                1}),
    [](const testing::TestParamInfo<TapCase>& info) { return info.param.name; });

TEST(TapDetector, KeyShortcutOrPauseNeverArmsAndClearsTheArm)
{
    const auto start = TapDetector::Clock::now();
    for (const bool keyShortcut : {true, false}) {
        TapDetector detector;
        detector.handle(flags(shift | command), shift | command, false, false, start);
        ASSERT_TRUE(detector.armed());
        EXPECT_FALSE(detector.handle(flags(shift | command), shift | command, keyShortcut, !keyShortcut, start));
        EXPECT_FALSE(detector.armed());
        EXPECT_FALSE(detector.handle(flags(0), shift | command, keyShortcut, !keyShortcut, start + 10ms));
    }
}

} // namespace
