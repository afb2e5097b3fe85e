// The quick panel on a real KDE Plasma session (KWin headless), read from KWin's own screen: the ring is a
// layer-shell overlay centred where the pointer is, kept inside the screen, and the pill stands above the pointer
// or below it near the top; Escape closes either, and the next trigger reads Dolphin's selection again.
#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "KdeSession.h"
#include "QuickGeometry.h"
#include "TestSupport.h"
#include "platform/ActiveApplication.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "quick/QuickConvertModel.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <utility>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

namespace {

constexpr QSize screenSize(1280, 800);
/// Where Dolphin stands (its frame and shadow included).
const QRect dolphinArea(0, 160, 600, 480);

/// Keeps Dolphin small at the left, out of the panel's way (its whole window changes look when the overlay takes
/// the keyboard).
const QByteArray placeDolphin = R"(
function place(window) {
    if (window.normalWindow && String(window.resourceClass).indexOf("dolphin") >= 0)
        window.frameGeometry = {x: 40, y: 220, width: 480, height: 360};
}
workspace.clientList().forEach(place);
workspace.clientAdded.connect(place);
)";

/// Gives Dolphin the keyboard again, as a click on its window would.
const QByteArray activateDolphin = R"(
workspace.clientList().forEach(function (window) {
    if (window.normalWindow && String(window.resourceClass).indexOf("dolphin") >= 0)
        workspace.activeClient = window;
});
)";

/// Closes the program's windows (the drop window it opens at start without a tray) as their close button does.
const QByteArray closeDropWindow = R"(
workspace.clientList().forEach(function (window) {
    if (window.normalWindow && window.resourceClass == "morphlane")
        window.closeWindow();
});
)";

class KdePanel : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::instance().isWayland());
        folder = dir / "Pictures";
        photo = writePhoto(folder);
        QuickConvertModel model;
        model.load({photo});
        const QSizeF size = RingGeometry(static_cast<int>(model.choices().size())).size();
        ringSize = QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));

        QString why;
        ASSERT_FALSE(screenshot(&why).isNull()) << "KWin refused its screen: " << why.toStdString();
        script = std::make_unique<KWinScript>(placeDolphin);
        ASSERT_TRUE(script->isRunning());
        dolphin = std::make_unique<Dolphin>(folder);
        ASSERT_TRUE(waitUntil([] { return Platform::instance().activeApplication().isFileManagerFrontmost(); }, 60000))
            << "KWin never reported Dolphin in front";
    }

    /// Starts the program once this process is done with Dolphin's selection: the program's own report of the
    /// window in front (one KWin script per session) replaces this process's. The drop window it opens is closed,
    /// and the short ready message of the start goes by itself.
    void startProgram()
    {
        const QImage empty = masked(screenAtRest());
        ASSERT_NO_FATAL_FAILURE(startMorphlane(morphlane));
        const auto bare = [&] { return masked(screenshot()) == empty; };
        ASSERT_TRUE(waitUntil([&] { return !bare(); }, 60000)) << "the program showed nothing at its start";
        // Bare for three seconds on end: the drop window and the ready message have both gone.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (bare()) {
                    settle(3000);
                    return bare();
                }
                const KWinScript close(closeDropWindow);
                return false;
            },
            60000))
            << "the start's windows never went";
    }

    void TearDown() override { endMorphlane(morphlane); }

    /// Selects the photo in Dolphin (which lists the folder asynchronously).
    void selectPhoto()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                controlKey(KEY_A);
                return FinderSelection::fetch().files == std::vector<fs::path>{photo};
            },
            60000));
    }

    /// The screen without Dolphin's part.
    static QImage masked(QImage screen)
    {
        QPainter(&screen).fillRect(dolphinArea, Qt::black);
        return screen;
    }

    /// Puts the pointer at `at`, fires the trigger and waits until the panel (ring or pill) is shown and at rest;
    /// the box of what it changed on the screen, empty when it never showed. `before` is the screen without it.
    QRect openPanel(QPoint at, QImage& before, QImage& shown)
    {
        EXPECT_TRUE(movePointer(at));
        before = masked(screenAtRest());
        // The program just started may not yet know the window in front (KWin loads its script a moment after
        // the start): the trigger is fired again while nothing shows.
        // On a busy machine the drop window may still have had the keyboard when the trigger was fired: each new
        // try gives it back to Dolphin first.
        bool again = false;
        const auto shows = [&] {
            if (std::exchange(again, true))
                const KWinScript activate(activateDolphin);
            EXPECT_EQ(run(QStringLiteral(MORPHLANE_EXECUTABLE), {"--trigger"}), 0);
            return waitUntil(
                [&] {
                    const QRect box = changedBox(before, masked(screenshot()));
                    return box.width() > 100 && box.height() > 40;
                },
                5000);
        };
        if (!waitUntil(shows, 60000))
            return {};
        shown = masked(screenAtRest());
        return changedBox(before, shown);
    }

    /// Whether Escape closes the panel: it goes from the part `box` of the screen.
    bool closedByEscape(const QImage& before, QRect box)
    {
        pressKey(KEY_ESC);
        return waitUntil([&] { return before.copy(box) == masked(screenshot()).copy(box); }, 30000);
    }

    TempDir dir;
    fs::path folder;
    fs::path photo;
    QSize ringSize;
    std::unique_ptr<KWinScript> script;
    QProcess morphlane;
    std::unique_ptr<Dolphin> dolphin;
};

} // namespace

TEST_F(KdePanel, TheRingOpensCentredAtThePointerKeptInsideTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(selectPhoto());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QPoint free(880, 460);
    QImage before;
    QImage shown;
    const QRect open = openPanel(free, before, shown);
    ASSERT_FALSE(open.isEmpty()) << "the ring never showed";
    expectRingAtPointer(open, free, before, shown);
    ASSERT_TRUE(closedByEscape(before, open)) << "Escape did not close the ring";

    // Near the corners and the bottom edge: pushed inside the screen with a 4-pixel margin, the same picture moved.
    // Each ring shown again also says that the keyboard came back to Dolphin, whose selection was read again.
    for (const QPoint at : {QPoint(1275, 5), QPoint(1275, 795), QPoint(1000, 795), free}) {
        SCOPED_TRACE(text(QRect(at, QSize(1, 1))));
        const QRect box = openPanel(at, before, shown);
        ASSERT_FALSE(box.isEmpty()) << "the ring never showed";
        expectRingMoved(box, at, open, free, ringSize, screenSize);
        ASSERT_TRUE(closedByEscape(before, box)) << "Escape did not close the ring";
    }
}

// With nothing selected the pill stands 24 above the pointer, or 24 below it where there is no room above.
TEST_F(KdePanel, ThePillStandsAboveThePointerOrBelowItNearTheTop)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    for (const PillCase& c : pillCases) {
        SCOPED_TRACE(text(QRect(c.pointer, QSize(1, 1))));
        QImage before;
        QImage shown;
        const QRect pill = openPanel(c.pointer, before, shown);
        ASSERT_FALSE(pill.isEmpty()) << "the pill never showed";
        expectPillPlaced(pill, c);
        ASSERT_TRUE(closedByEscape(before, pill)) << "Escape did not close the pill";
    }
}
