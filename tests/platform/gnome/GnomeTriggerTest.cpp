#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "GnomeSession.h"
#include "TestSupport.h"
#include "platform/AccessTrust.h"
#include "platform/FinderSelection.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "wayland/GnomeKeybinding.h"
#include "wayland/WaylandTriggerBinding.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

// The whole gesture as a GNOME 43 user has it: the shortcut card writes the trigger into GNOME's keyboard settings,
// GNOME runs "morphlane --trigger" on the keys, the running Morphlane reads Nautilus's selection from the
// accessibility tree and shows its panel as a window of its own centred on the screen with the keyboard; Return
// converts, Escape closes it, and Nautilus has the focus again.
TEST(GnomeTrigger, TheWrittenShortcutShowsThePanelOnNautilussSelection)
{
    ASSERT_TRUE(Platform::instance().isWayland());
    TempDir dir;
    const fs::path folder = dir / "Pictures";
    const fs::path photo = writePhoto(folder);

    // The trigger as the settings window of the installed program writes it.
    wayland::WaylandTriggerBinding binding(wayland::WaylandDesktop::gnome,
                                           QStringLiteral(MORPHLANE_EXECUTABLE " --trigger"));
    // The guide's keyboard step: nothing fires the trigger before the user asks for the shortcut.
    EXPECT_FALSE(Platform::instance().accessTrust().isTrusted());
    EXPECT_FALSE(binding.isReady());
    EXPECT_EQ(binding.mechanism(), TriggerBinding::Mechanism::desktopKeybinding);
    EXPECT_FALSE(binding.modifierTapWorks());
    // The guide's selection step: the accessibility bus is there.
    EXPECT_TRUE(waitUntil([] { return Platform::instance().canReadFileManagerSelection(); }));

    int changes = 0;
    QObject::connect(&binding, &TriggerBinding::changed, [&] { ++changes; });
    binding.bind(TriggerShortcut{Keyboard::shiftFlag | Keyboard::commandFlag, Keyboard::spaceKeyCode});
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(waitUntil([&] { return binding.isReady(); }));
    EXPECT_EQ(binding.boundShortcut(), QStringLiteral("Shift+Ctrl+Space"));
    EXPECT_TRUE(Platform::instance().accessTrust().isTrusted());

    QProcess morphlane;
    startMorphlaneWithoutWindows(morphlane);
    if (HasFatalFailure())
        return;

    // Nautilus opens the folder with the photo selected.
    NautilusWindow nautilus(folder, {photo});
    ASSERT_TRUE(nautilus.waitFocused()) << "Nautilus never had the focus";
    ASSERT_TRUE(waitUntil([&] { return treeSelection() == std::vector<fs::path>{photo}; }, 60000));

    settle(1000);
    const QImage before = screenshot();
    ASSERT_FALSE(before.isNull());
    pressKeys({KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_SPACE});
    // The panel's window is as big as the monitor and GNOME fits it below the top bar; it is transparent but for
    // the ring (a pill would be 56 high), drawn at the window's centre, a few points below the monitor's.
    const QRect monitor = monitorArea();
    // The shell lists the window before it has its size, and Nautilus redraws itself unfocused as the panel takes
    // the keyboard: wait for the panel's own frame and for a change through its centre.
    std::vector<ShellWindow> panel;
    QImage shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            panel = morphlaneWindows();
            if (panel.size() != 1 || panel.front().frame.isEmpty())
                return false;
            shown = screenshot();
            const QPoint centre = panel.front().frame.center();
            return !shown.isNull() && changedBox(before.copy(centre.x(), 0, 1, before.height()),
                                                 shown.copy(centre.x(), 0, 1, shown.height()))
                                              .height() > 100;
        },
        30000))
        << "the panel never showed";
    const QRect window = panel.front().frame;
    EXPECT_EQ(window.width(), monitor.width());
    EXPECT_LE(std::abs(window.center().y() - monitor.center().y()), 20) << window.y() << " " << window.height();
    // The ring grows in as it opens: measure it once it has settled.
    settle(500);
    shown = screenshot();
    const QPoint centre = window.center();
    const QRect row =
        changedBox(before.copy(0, centre.y(), before.width(), 1), shown.copy(0, centre.y(), shown.width(), 1));
    EXPECT_LE(std::abs(row.center().x() - centre.x()), 4) << row.x() << " " << row.width();
    EXPECT_GT(row.width(), 200);
    const QRect column =
        changedBox(before.copy(centre.x(), 0, 1, before.height()), shown.copy(centre.x(), 0, 1, shown.height()));
    // The caption under the disc reaches further down than the disc reaches up.
    EXPECT_LE(column.top(), centre.y() - 110) << column.top();
    EXPECT_GE(column.bottom(), centre.y() + 110) << column.bottom();
    EXPECT_TRUE(waitUntil([] { return focusedWindowClass() == morphlaneClass; })) << focusedWindowClass().toStdString();

    // Tab picks the first choice, Return converts: a second file appears beside the photo.
    pressKeys({KEY_TAB});
    pressKeys({KEY_ENTER});
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder) == 2; }, 60000));

    pressKeys({KEY_ESC});
    EXPECT_TRUE(waitUntil([] { return morphlaneWindows().empty(); }, 30000)) << "Escape did not close the panel";
    EXPECT_TRUE(waitUntil([] { return focusedWindowClass() == QLatin1String("org.gnome.Nautilus"); }))
        << focusedWindowClass().toStdString();

    // Open again, then a click beside the ring: it reaches Nautilus through the transparent window, which loses
    // the focus and closes.
    pressKeys({KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_SPACE});
    ASSERT_TRUE(waitUntil([] { return focusedWindowClass() == morphlaneClass; }, 30000)) << "the panel never showed";
    settle(500);
    const ShellWindow nautilusWindow = [] {
        for (const ShellWindow& window : shellWindows())
            if (window.wmClass == QLatin1String("org.gnome.Nautilus"))
                return window;
        return ShellWindow{};
    }();
    clickAt(nautilusWindow.frame.topLeft() + QPoint(60, nautilusWindow.frame.height() - 60));
    EXPECT_TRUE(waitUntil([] { return morphlaneWindows().empty(); }, 30000)) << "a click beside the panel left it open";
    EXPECT_EQ(focusedWindowClass(), QStringLiteral("org.gnome.Nautilus"));

    endMorphlane(morphlane);
}
