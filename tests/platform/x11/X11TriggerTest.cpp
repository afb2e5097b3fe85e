#include "TestSupport.h"
#include "X11Session.h"
#include "platform/GlobalInput.h"
#include "platform/Keyboard.h"
#include "platform/ModifierTap.h"
#include "platform/Platform.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

// X11 last: its macros (None, Bool, …) clash with other headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

using namespace morphlane;
using namespace morphlane::test;

namespace {

constexpr std::uint64_t shift = Keyboard::shiftFlag;
constexpr std::uint64_t option = Keyboard::optionFlag;
constexpr std::uint64_t command = Keyboard::commandFlag;
constexpr std::uint16_t spaceKey = Keyboard::spaceKeyCode;

class X11Trigger : public testing::Test {
protected:
    void SetUp() override
    {
        fileManager = std::make_unique<FileManagerWindow>(dir.path());
        ASSERT_TRUE(fileManager->waitFrontmost()) << "Thunar never became the active window";
    }

    void TearDown() override { ModifierTap::setPaused(false); }

    std::unique_ptr<ModifierTap> makeTrigger()
    {
        return std::make_unique<ModifierTap>([this] { ++fired; }, [this] { return shortcut; });
    }

    bool hotKeyRegistered() { return Platform::instance().globalInput().hotKeyRegistered(); }

    TempDir dir;
    std::unique_ptr<FileManagerWindow> fileManager;
    TriggerShortcut shortcut{shift | command, std::nullopt};
    int fired = 0;
};

// Shift+Ctrl is the stored ⇧⌘ (command is Ctrl here).
const QStringList tapShiftCtrl = {"keydown", "shift", "keydown", "ctrl", "keyup", "ctrl", "keyup", "shift"};

TEST_F(X11Trigger, TapFiresOnlyWithTheFileManagerFrontmost)
{
    auto trigger = makeTrigger();
    ASSERT_TRUE(trigger->monitorInstalled());
    EXPECT_FALSE(hotKeyRegistered());

    xdotool(tapShiftCtrl);
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }, 20000));

    // Disarmed on the way: a third modifier, a key, a click; and a press held too long.
    xdotool(
        {"keydown", "shift", "keydown", "ctrl", "keydown", "alt", "keyup", "ctrl", "keyup", "alt", "keyup", "shift"});
    settle(1500);
    EXPECT_EQ(fired, 1);
    xdotool({"keydown", "shift", "keydown", "ctrl", "key", "x", "keyup", "ctrl", "keyup", "shift"});
    settle(1500);
    EXPECT_EQ(fired, 1);
    xdotool({"keydown", "shift", "keydown", "ctrl", "click", "1", "keyup", "ctrl", "keyup", "shift"});
    settle(1500);
    EXPECT_EQ(fired, 1);
    xdotool({"keydown", "shift", "keydown", "ctrl", "sleep", "1.2", "keyup", "ctrl", "keyup", "shift"});
    settle(1500);
    EXPECT_EQ(fired, 1);

    // Another application in front: nothing.
    ASSERT_TRUE(fileManager->activate());
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    xdotool(tapShiftCtrl);
    settle(1500);
    EXPECT_EQ(fired, 1);

    // Paused while the shortcut is being recorded: nothing.
    ASSERT_TRUE(fileManager->activate());
    ModifierTap::setPaused(true);
    xdotool(tapShiftCtrl);
    settle(1500);
    EXPECT_EQ(fired, 1);
    ModifierTap::setPaused(false);

    xdotool(tapShiftCtrl);
    EXPECT_TRUE(waitUntil([&] { return fired == 2; }, 20000));
}

TEST_F(X11Trigger, ReinstallingKeepsOneMonitor)
{
    auto trigger = makeTrigger();
    trigger->install();
    trigger->install();
    ASSERT_TRUE(trigger->monitorInstalled());
    xdotool(tapShiftCtrl);
    ASSERT_TRUE(waitUntil([&] { return fired >= 1; }, 20000));
    settle(1000);
    EXPECT_EQ(fired, 1);
}

TEST_F(X11Trigger, HotKeyIsGrabbedOnlyWhileTheFileManagerIsFrontmost)
{
    shortcut = {option | command, spaceKey}; // Ctrl+Alt+Space
    auto trigger = makeTrigger();
    ASSERT_TRUE(hotKeyRegistered());

    xdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }, 20000));
    // A modifier tap does nothing with a key shortcut.
    xdotool({"keydown", "ctrl", "keydown", "alt", "keyup", "alt", "keyup", "ctrl"});

    // With Num Lock and Caps Lock on, the same combination still works.
    xdotool({"key", "Num_Lock", "key", "Caps_Lock"});
    xdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([&] { return fired == 2; }, 20000));
    xdotool({"key", "Num_Lock", "key", "Caps_Lock"});

    // Another application in front: the grab is gone and the combination reaches that application.
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    ASSERT_TRUE(waitUntil([&] { return !hotKeyRegistered(); }));
    xdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([&] { return !other.keys.empty(); }, 20000));
    EXPECT_EQ(other.keys.back().key, Qt::Key_Space);
    EXPECT_EQ(other.keys.back().modifiers & (Qt::ControlModifier | Qt::AltModifier),
              Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fired, 2);

    // Back in the file manager it is grabbed again.
    ASSERT_TRUE(fileManager->activate());
    ASSERT_TRUE(waitUntil([&] { return hotKeyRegistered(); }));

    // Pausing drops it at the next evaluation; a new modifier-only shortcut drops it on the next turn.
    ModifierTap::setPaused(true);
    trigger->updateHotKey();
    EXPECT_FALSE(hotKeyRegistered());
    ModifierTap::setPaused(false);
    trigger->updateHotKey();
    EXPECT_TRUE(hotKeyRegistered());
    shortcut = {shift | command, std::nullopt};
    trigger->shortcutChanged();
    EXPECT_TRUE(hotKeyRegistered());
    EXPECT_TRUE(waitUntil([&] { return !hotKeyRegistered(); }));
}

TEST_F(X11Trigger, AGrabRefusedByTheServerIsIgnored)
{
    // Another client holds Ctrl+Alt+Space in every lock variant already.
    std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(other);
    const KeyCode space = XKeysymToKeycode(other.get(), XK_space);
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(other.get(), space, ControlMask | Mod1Mask | locks, DefaultRootWindow(other.get()), False,
                 GrabModeAsync, GrabModeAsync);
    XSync(other.get(), False);

    shortcut = {option | command, spaceKey};
    auto trigger = makeTrigger();
    EXPECT_FALSE(hotKeyRegistered());
    xdotool({"key", "ctrl+alt+space"});
    settle(1000);
    EXPECT_EQ(fired, 0);

    // Once the other client lets go, the next evaluation gets it.
    other.reset();
    trigger->updateHotKey();
    EXPECT_TRUE(hotKeyRegistered());
    xdotool({"key", "ctrl+alt+space"});
    EXPECT_TRUE(waitUntil([&] { return fired == 1; }, 20000));
}

} // namespace
