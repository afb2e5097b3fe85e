#include "TestSupport.h"
#include "X11Session.h"
#include "platform/FinderSelection.h"
#include "platform/GlobalInput.h"
#include "platform/Keyboard.h"
#include "platform/ModifierTap.h"
#include "platform/Platform.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

// X11 last: its macros (None, Bool, …) clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>
#include <string_view>

using namespace morphlane;
using namespace morphlane::test;

namespace {

constexpr std::uint64_t shift = Keyboard::shiftFlag;
constexpr std::uint64_t option = Keyboard::optionFlag;
constexpr std::uint64_t command = Keyboard::commandFlag;
constexpr std::uint16_t spaceKey = Keyboard::spaceKeyCode;

unsigned long activeWindowId()
{
    QByteArray out;
    if (run(QStringLiteral("xdotool"), {"getactivewindow"}, &out) != 0)
        return 0;
    return out.trimmed().toULong();
}

/// Whether the window manager's window switcher (openbox's focus cycle pop-up) is on the screen.
bool switcherShown()
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
        return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes;
        XClassHint hint{};
        if (!XGetWindowAttributes(display.get(), children[i], &attributes) || attributes.map_state != IsViewable ||
            !XGetClassHint(display.get(), children[i], &hint))
            continue;
        shown = hint.res_class && std::string_view(hint.res_class) == "OPENBOX_FOCUS_CYCLE_POPUP";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XFree(children);
    return shown;
}

/// Turns the server's key repeat for `keysym` on or off.
void setKeyRepeat(KeySym keysym, bool on)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(display);
    XKeyboardControl control{};
    control.key = XKeysymToKeycode(display.get(), keysym);
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(display.get(), KBKey | KBAutoRepeatMode, &control);
    XSync(display.get(), False);
}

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

// The window manager grabs the keyboard for its own keys (Alt+F4, Alt+Tab): the release of Alt then goes to
// its grab, and the trigger must still see it, or a stale Alt would spoil every later tap.
TEST_F(X11Trigger, TapWorksAfterTheWindowManagerUsedTheKeyboard)
{
    // A second file-manager window, to close with Alt+F4 and to switch to with Alt+Tab.
    FileManagerWindow second(dir.path() / "..");
    ASSERT_TRUE(waitUntil([] { return windowCount("Thunar") == 2; }, 60000));
    ASSERT_TRUE(fileManager->waitFrontmost());
    auto trigger = makeTrigger();
    ASSERT_TRUE(trigger->monitorInstalled());

    struct Case {
        const char* name;
        QStringList press;
        bool switcher; // the window manager's switcher comes up, and switches when Alt is let go
        QStringList release;
    };
    const Case cases[] = {
        // As a person does it: Alt is let go once the switcher has come up (the window manager takes the
        // keyboard at the press of Tab; on a busy machine it can come up later than a person's usual pause).
        {"Alt+Tab", {"keydown", "alt", "sleep", "0.2", "key", "Tab"}, true, {"sleep", "0.3", "keyup", "alt"}},
        {"Alt+Tab, Alt released first",
         {"keydown", "alt", "sleep", "0.2", "keydown", "Tab"},
         true,
         {"sleep", "0.3", "keyup", "alt", "keyup", "Tab"}},
        {"Alt+F4", {"keydown", "alt", "sleep", "0.2", "key", "F4"}, false, {"sleep", "0.1", "keyup", "alt"}},
    };
    // Tab stays down while the switcher comes up, which on a busy machine can outlast the key repeat's delay:
    // each repeat would move the switcher on by one more window.
    ASSERT_NO_FATAL_FAILURE(setKeyRepeat(XK_Tab, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned long before = activeWindowId();
        xdotool(c.press);
        if (c.switcher) {
            EXPECT_TRUE(waitUntil(switcherShown, 20000)) << "the window manager's switcher never came up";
        }
        xdotool(c.release);
        ASSERT_TRUE(waitUntil([&] { return activeWindowId() != before && fileManagerFrontmost(); }, 20000))
            << "the window manager did not act on the keys";
        const int firedBefore = fired;
        xdotool(tapShiftCtrl);
        EXPECT_TRUE(waitUntil([&] { return fired == firedBefore + 1; }, 20000)) << "the tap was not seen";
    }

    // A click on the desktop takes the focus from every window; back in the file manager a tap works.
    xdotool({"mousemove", "1270", "790", "click", "1"});
    ASSERT_TRUE(fileManager->activate() || waitUntil([] { return fileManagerFrontmost(); }));
    const int firedBefore = fired;
    xdotool(tapShiftCtrl);
    EXPECT_TRUE(waitUntil([&] { return fired == firedBefore + 1; }, 20000));
}

// A person holds the keys for a moment: the action runs while the hot key's own grab is still active, and
// reading the file manager's selection must wait until the key is let go.
TEST_F(X11Trigger, HeldKeyShortcutReadsTheSelectionEveryTime)
{
    const auto folder = dir.path() / "Pick";
    std::filesystem::create_directories(folder);
    writeFile(folder / "one.txt", "1");
    writeFile(folder / "two.txt", "2");
    FileManagerWindow pick(folder);
    ASSERT_TRUE(waitUntil(
        [&] {
            xdotool({"key", "ctrl+a"});
            const auto files = FinderSelection::fetch().files;
            return files.size() == 2 && files.front().parent_path() == folder;
        },
        60000));

    shortcut = {option | command, spaceKey}; // Ctrl+Alt+Space
    std::vector<std::size_t> read;
    auto trigger = std::make_unique<ModifierTap>([&] { read.push_back(FinderSelection::fetch().files.size()); },
                                                 [this] { return shortcut; });
    ASSERT_TRUE(hotKeyRegistered());
    for (int i = 0; i < 5; ++i) {
        xdotool({"keydown", "ctrl", "keydown", "alt", "keydown", "space", "sleep", "0.15", "keyup", "space", "keyup",
                 "alt", "keyup", "ctrl"});
        ASSERT_TRUE(waitUntil([&] { return read.size() == static_cast<std::size_t>(i + 1); }, 20000));
        EXPECT_EQ(read.back(), 2u) << "press " << i + 1;
    }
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
