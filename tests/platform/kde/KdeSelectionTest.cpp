// The window in front and the selection on a real KDE Plasma session (KWin headless): KWin's script reports the
// active window, nothing is sent to a window that is no file manager, and Dolphin's selection is copied through
// KWin's input emulation with the clipboard read and put back through data control.
#include "EventLoopWait.h"
#include "KdeSession.h"
#include "TestSupport.h"
#include "platform/ActiveApplication.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "wayland/KWinActiveWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <linux/input-event-codes.h>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

/// A window of this process that stands for "another application" (a terminal, say) and records its keys.
class OtherWindow final : public QRasterWindow {
public:
    std::vector<int> keys;
    bool activate()
    {
        if (!isVisible()) {
            resize(200, 120);
            show();
        }
        requestActivate();
        return waitUntil([this] { return QGuiApplication::focusWindow() == this; }, 60000);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

ActiveApplication& activeApplication()
{
    return Platform::instance().activeApplication();
}

class KdeSelection : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::instance().isWayland());
        folder = dir / "Photos";
        fs::create_directories(folder);
        for (const char* name : {"a one.txt", "b#two %.txt", "c \xC3\xBC\"q'.txt"}) {
            writeFile(folder / name, name);
            files.push_back(folder / name);
        }
    }

    /// Dolphin in front with every item of the folder selected.
    void openDolphinWithAllSelected()
    {
        dolphin = std::make_unique<Dolphin>(folder);
        ASSERT_TRUE(waitUntil([] { return activeApplication().isFileManagerFrontmost(); }, 60000))
            << "KWin never reported Dolphin in front (a report came: "
            << static_cast<wayland::KWinActiveWindow&>(activeApplication()).hasReport()
            << ", Dolphin running: " << dolphin->isRunning() << ")";
        // Dolphin lists the folder asynchronously: select all until everything is what it copies.
        ASSERT_TRUE(waitUntil(
            [&] {
                controlKey(KEY_A);
                Paths copied = FinderSelection::fetch().files;
                std::sort(copied.begin(), copied.end());
                return copied == files;
            },
            60000));
    }

    TempDir dir;
    fs::path folder;
    Paths files;
    std::unique_ptr<Dolphin> dolphin;
};

} // namespace

TEST_F(KdeSelection, KWinTellsWhetherAFileManagerIsInFront)
{
    ActiveApplication& active = activeApplication();
    EXPECT_TRUE(active.knowsFrontmost());
    int changes = 0;
    active.addActivationObserver([&] { ++changes; });

    Dolphin dolphinWindow(folder);
    ASSERT_TRUE(waitUntil([&] { return active.isFileManagerFrontmost(); }, 60000))
        << "KWin never reported Dolphin in front";
    EXPECT_GT(changes, 0);

    OtherWindow other;
    ASSERT_TRUE(other.activate());
    EXPECT_TRUE(waitUntil([&] { return !active.isFileManagerFrontmost(); }));

    // Only KWin speaks for the window in front: another client claiming Dolphin is not believed.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    QDBusMessage claim = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), wayland::KWinActiveWindow::objectPath(),
        QStringLiteral("org.morphlane.Morphlane.ActiveWindow"), QStringLiteral("WindowActivated"));
    claim << QStringLiteral("org.kde.dolphin") << QStringLiteral("dolphin") << QStringLiteral("org.kde.dolphin")
          << QStringLiteral("1") << QStringLiteral("1");
    ASSERT_TRUE(impostor.send(claim));
    settle(1000);
    EXPECT_FALSE(active.isFileManagerFrontmost());
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

TEST_F(KdeSelection, NothingIsSentToAWindowThatIsNoFileManager)
{
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    ASSERT_TRUE(waitUntil([] { return static_cast<wayland::KWinActiveWindow&>(activeApplication()).hasReport(); }));
    ASSERT_FALSE(activeApplication().isFileManagerFrontmost());

    const auto result = FinderSelection::fetch();
    EXPECT_TRUE(result.permitted);
    EXPECT_TRUE(result.files.empty());
    settle(500);
    EXPECT_TRUE(other.keys.empty());
}

TEST_F(KdeSelection, DolphinsSelectionIsReadAndTheClipboardIsPutBack)
{
    ASSERT_TRUE(Platform::instance().canReadFileManagerSelection());
    ASSERT_NO_FATAL_FAILURE(openDolphinWithAllSelected());

    struct Case {
        const char* name;
        std::optional<QByteArray> held;
    };
    for (const Case& c : {Case{"text held by another client", QByteArray("held before")}, Case{"empty", {}}}) {
        SCOPED_TRACE(c.name);
        if (c.held)
            ASSERT_EQ(run(QStringLiteral("wl-copy"), {QString::fromLatin1(*c.held)}), 0);
        else
            ASSERT_EQ(run(QStringLiteral("wl-copy"), {"--clear"}), 0);
        ASSERT_TRUE(waitUntil([&] { return clipboardText() == c.held; }));

        Paths copied = FinderSelection::fetch().files;
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(copied, files);
        EXPECT_EQ(FinderSelection::lastSelectionFolder(), folder);
        // The clipboard is as before, and Dolphin is still the window in front.
        EXPECT_EQ(clipboardText(), c.held);
        EXPECT_TRUE(activeApplication().isFileManagerFrontmost());
    }
}

// The trigger fires while the user still holds its modifiers (KWin runs a global shortcut on the press): the copy
// shortcut must reach Dolphin as Ctrl+C all the same, not as Ctrl+Alt+C.
TEST_F(KdeSelection, TheShortcutsModifiersStillHeldDoNotSpoilTheCopy)
{
    ASSERT_NO_FATAL_FAILURE(openDolphinWithAllSelected());
    ASSERT_EQ(run(QStringLiteral("wl-copy"), {"held before"}), 0);
    ASSERT_TRUE(waitUntil([&] { return clipboardText() == QByteArray("held before"); }));

    holdKeys({KEY_LEFTCTRL, KEY_LEFTALT}, true);
    Paths copied = FinderSelection::fetch().files;
    holdKeys({KEY_LEFTALT, KEY_LEFTCTRL}, false);
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, files);
    EXPECT_EQ(clipboardText(), QByteArray("held before"));
    EXPECT_TRUE(activeApplication().isFileManagerFrontmost());
}
