#include "OnboardingKeyFilter.h"
#include "OnboardingTestSupport.h"
#include "platform/Keyboard.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morphlane {
namespace {

using Step = OnboardingModel::Step;
using Practice = OnboardingModel::Practice;
using Type = OnboardingKeyEvent::Type;
using test::FakeSession;
using namespace std::chrono_literals;

constexpr std::uint64_t shift = Keyboard::shiftFlag;
constexpr std::uint64_t ctrl = Keyboard::commandFlag;
constexpr std::uint64_t alt = Keyboard::optionFlag;
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint16_t aKey = 0;

OnboardingKeyEvent flags(std::uint64_t modifiers)
{
    return {Type::flagsChanged, modifiers, std::nullopt};
}

OnboardingKeyEvent keyDown(std::uint16_t code, std::uint64_t modifiers = 0)
{
    return {Type::keyDown, modifiers, code};
}

OnboardingKeyEvent keyUp(std::uint16_t code, std::uint64_t modifiers = 0)
{
    return {Type::keyUp, modifiers, code};
}

// One event of a sequence, after the clock moved on by `after`.
struct Press {
    std::chrono::milliseconds after;
    OnboardingKeyEvent event;
};

struct TapCase {
    const char* name;
    std::vector<Press> presses;
    bool opens;
};

class ModifierTap : public testing::TestWithParam<TapCase> {};

TEST_P(ModifierTap, OpensThePracticeRingOnlyForAQuickCleanTap)
{
    FakeSession session; // the default shortcut: Shift+Ctrl tapped alone
    const auto model = session.makeModel();
    model->setStep(Step::tryIt);
    for (const Press& press : GetParam().presses) {
        session.advance(press.after);
        model->handle(press.event);
    }
    EXPECT_EQ(model->practice(), GetParam().opens ? Practice::open : Practice::waiting);
    EXPECT_EQ(session.sounds,
              GetParam().opens ? std::vector<SystemSound>{SystemSound::pop} : std::vector<SystemSound>{});
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ModifierTap,
    testing::Values(
        TapCase{"ShiftThenCtrlReleasedQuickly",
                {{0ms, flags(shift)}, {50ms, flags(shift | ctrl)}, {300ms, flags(shift)}, {100ms, flags(0)}},
                true},
        TapCase{"ReleasedJustInsideTheWindow", {{0ms, flags(shift | ctrl)}, {799ms, flags(0)}}, true},
        TapCase{"ReleasedAtTheWindow", {{0ms, flags(shift | ctrl)}, {800ms, flags(0)}}, false},
        TapCase{"AltJoinsTheHeldKeys",
                {{0ms, flags(shift | ctrl)}, {50ms, flags(shift | ctrl | alt)}, {50ms, flags(0)}},
                false},
        TapCase{"ALetterTypedWhileHeld",
                {{0ms, flags(shift | ctrl)}, {50ms, keyDown(aKey, shift | ctrl)}, {50ms, flags(0)}},
                false},
        TapCase{"OnlyPartOfTheShortcut", {{0ms, flags(shift)}, {50ms, flags(0)}}, false},
        TapCase{"PressingAgainRefreshesAnOldArming",
                {{0ms, flags(shift | ctrl)}, {900ms, flags(shift)}, {50ms, flags(shift | ctrl)}, {100ms, flags(0)}},
                true}),
    [](const testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

TEST(OnboardingKeys, TapsOpenNothingOffTheTryItStepOrOnceThePracticeMovedOnButKeysStillLight)
{
    struct State {
        Step step;
        Practice practice;
    };
    for (const State state : {State{Step::problem, Practice::waiting}, State{Step::permissions, Practice::waiting},
                              State{Step::tryIt, Practice::open}, State{Step::tryIt, Practice::working},
                              State{Step::tryIt, Practice::done}}) {
        FakeSession session;
        const auto model = session.makeModel();
        model->setStep(state.step);
        model->setPractice(state.practice);
        model->handle(flags(shift));
        EXPECT_EQ(model->heldKeys(), QSet<QString>{QStringLiteral("Shift")});
        model->handle(flags(shift | ctrl));
        EXPECT_EQ(model->heldKeys(), (QSet<QString>{QStringLiteral("Shift"), QStringLiteral("Ctrl")}));
        model->handle(flags(0));
        EXPECT_TRUE(model->heldKeys().isEmpty());
        EXPECT_EQ(model->practice(), state.practice);
        EXPECT_TRUE(session.sounds.empty());
    }
}

TEST(OnboardingKeys, KeyShortcutLightsItsKeyWhileDownAndOpensOnlyWithExactlyItsModifiers)
{
    FakeSession session;
    session.shortcut = Shortcut{alt | ctrl, Keyboard::spaceKeyCode, QStringLiteral("Space")};
    const auto model = session.makeModel();
    model->setStep(Step::tryIt);
    const QSet<QString> altCtrl{QStringLiteral("Alt"), QStringLiteral("Ctrl")};
    const QSet<QString> all{QStringLiteral("Alt"), QStringLiteral("Ctrl"), QStringLiteral("Space")};

    model->handle(flags(alt));
    model->handle(flags(alt | ctrl));
    EXPECT_EQ(model->heldKeys(), altCtrl);
    EXPECT_EQ(model->practice(), Practice::waiting);

    model->handle(keyDown(Keyboard::spaceKeyCode, alt | ctrl | shift));
    EXPECT_EQ(model->heldKeys(), all);
    EXPECT_EQ(model->practice(), Practice::waiting);
    model->handle(keyUp(Keyboard::spaceKeyCode, alt | ctrl));
    EXPECT_EQ(model->heldKeys(), altCtrl);

    model->handle(keyDown(Keyboard::spaceKeyCode, alt | ctrl));
    EXPECT_EQ(model->heldKeys(), all);
    EXPECT_EQ(model->practice(), Practice::open);
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::pop});

    model->handle(keyUp(Keyboard::spaceKeyCode, alt | ctrl));
    EXPECT_EQ(model->heldKeys(), altCtrl);
}

TEST(OnboardingKeys, OnHelloAnyPressAdvancesOnceTheSceneIsReady)
{
    struct Case {
        const char* name;
        OnboardingKeyEvent event;
        bool ready;
        bool advances;
    };
    const Case cases[] = {
        {"shift down", flags(shift), true, true},
        {"a letter", keyDown(aKey), true, true},
        {"a key the table does not know", {Type::keyDown, 0, std::nullopt}, true, true},
        {"all released", flags(0), true, false},
        {"caps lock alone", flags(capsLock), true, false},
        {"a key going up", keyUp(aKey), true, false},
        {"shift down before ready", flags(shift), false, false},
        {"a letter before ready", keyDown(aKey), false, false},
    };
    for (const Case& c : cases) {
        FakeSession session;
        const auto model = session.makeModel();
        model->setHelloReady(c.ready);
        model->handle(c.event);
        EXPECT_EQ(model->advanceRequest(), c.advances ? 1 : 0) << c.name;
    }
}

TEST(OnboardingKeys, AdvancingKeysOnHelloNeitherLightKeysNorArmTheTap)
{
    FakeSession session;
    const auto model = session.makeModel();
    model->setHelloReady(true);
    model->handle(flags(shift | ctrl));
    EXPECT_EQ(model->advanceRequest(), 1);
    EXPECT_TRUE(model->heldKeys().isEmpty());
    // Had the press armed the tap, this release on the try-it step would open the ring.
    model->setStep(Step::tryIt);
    model->handle(flags(0));
    EXPECT_EQ(model->practice(), Practice::waiting);
}

TEST(OnboardingKeyFilter, ReadsQtKeyEventsAsTheGuideNeedsThem)
{
    struct Case {
        const char* name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        OnboardingKeyEvent expected;
    };
    const Case cases[] = {
        // Platforms differ in whether a modifier key's own event carries its bit; both read the same.
        {"shift down, state before", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, flags(shift)},
        {"shift down, state after", QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, flags(shift)},
        {"ctrl down with shift held", QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, flags(shift | ctrl)},
        {"shift up, state before", QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, flags(0)},
        {"super down", QEvent::KeyPress, Qt::Key_Super_L, Qt::NoModifier, flags(Keyboard::controlFlag)},
        {"alt up with ctrl held", QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier, flags(ctrl)},
        {"space with alt and ctrl", QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier | Qt::ControlModifier,
         keyDown(Keyboard::spaceKeyCode, alt | ctrl)},
        {"a going up", QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, keyUp(aKey)},
        {"caps lock on", QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, flags(capsLock)},
    };
    for (const Case& c : cases) {
        QKeyEvent event(c.type, c.key, c.modifiers);
        bool caps = false;
        const OnboardingKeyEvent read = onboardingKeyEvent(event, caps);
        EXPECT_EQ(int(read.type), int(c.expected.type)) << c.name;
        EXPECT_EQ(read.modifiers, c.expected.modifiers) << c.name;
        EXPECT_EQ(read.keyCode, c.expected.keyCode) << c.name;
    }
}

TEST(OnboardingKeyFilter, CapsLockTogglesAndStaysOutOfTheOtherModifiers)
{
    bool caps = false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
    EXPECT_EQ(onboardingKeyEvent(press, caps).modifiers, capsLock);
    EXPECT_EQ(onboardingKeyEvent(release, caps).modifiers, capsLock);
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(onboardingKeyEvent(shiftDown, caps).modifiers, capsLock | shift);
    EXPECT_EQ(onboardingKeyEvent(press, caps).modifiers, 0u);
}

} // namespace
} // namespace morphlane
