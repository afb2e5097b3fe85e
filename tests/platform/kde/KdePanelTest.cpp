// The quick panel on a real KDE Plasma session (KWin headless), read from KWin's own screen: the ring is a
// layer-shell overlay centred where the pointer is, kept inside the screen, and the pill stands above the pointer
// or below it near the top; Escape closes either, and the next trigger reads Dolphin's selection again. Over the
// overlay the pointer is the user's arrow at the output's scale, and KWin's own once the overlay has gone.
#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "KdeSession.h"
#include "QuickGeometry.h"
#include "TestSupport.h"
#include "platform/ActiveApplication.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "quick/QuickConvertModel.h"
#include "wayland/WaylandConnection.h"

#include <QPainter>
#include <QProcessEnvironment>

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

    void selectPhoto() { selectOnly(photo, controlKey); }

    /// The screen without Dolphin's part.
    QImage masked(QImage screen) const
    {
        QPainter(&screen).fillRect(QRect(dolphinArea.topLeft() * scale, dolphinArea.size() * scale), Qt::black);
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
    /// Where Dolphin stands (its frame and shadow included), in logical pixels.
    QRect dolphinArea{0, 160, 600, 480};
    /// Device pixels per logical pixel of KWin's output.
    int scale = 1;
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

namespace {

/// The pointer as KWin has it now: the screen with KWin's cursor picture drawn over it and without, and the box
/// of what the picture changed (empty when KWin has no picture).
struct PointerPicture {
    QImage with;
    QImage without;
    QRect box;
};

PointerPicture pointerPicture()
{
    PointerPicture picture;
    // Both taken while nothing else moved: the screen without the pointer is the same before and after.
    waitUntil(
        [&] {
            picture.without = screenshot();
            picture.with = screenshot(nullptr, Pointer::Drawn);
            return !picture.with.isNull() && screenshot() == picture.without;
        },
        30000);
    picture.box = changedBox(picture.without, picture.with);
    return picture;
}

/// The largest difference of one colour channel between `a` and `b` in `area`.
int largestDifference(const QImage& a, const QImage& b, QRect area)
{
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

/// Where a check of the pointer's picture looks, in device pixels: from 16 logical pixels above and left of the
/// pointer at `at` to 80 below and right of it, well around an arrow of 48.
QRect pointerArea(QPoint at, int scale, QSize screen)
{
    return QRect(at * scale - QPoint(16, 16) * scale, QSize(96, 96) * scale).intersected(QRect(QPoint(), screen));
}

/// Whether `area` of `screen` is of one colour.
bool isPlain(const QImage& screen, QRect area)
{
    const QRgb colour = screen.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.pixel(x, y) != colour)
                return false;
    return true;
}

/// Whether `picture` is `arrow` drawn unscaled, its hot spot at the pointer `at` (logical), and nothing else: the
/// hot spot is set in logical pixels, so the picture may stand up to scale − 1 device pixels off.
bool showsArrow(const PointerPicture& picture, const CursorPicture& arrow, QPoint at, int scale)
{
    const QRect area = pointerArea(at, scale, picture.with.size());
    for (int dy = 1 - scale; dy < scale; ++dy)
        for (int dx = 1 - scale; dx < scale; ++dx) {
            QImage expected = picture.without.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter(&expected).drawImage(at * scale - arrow.hotSpot + QPoint(dx, dy), arrow.image);
            if (largestDifference(expected.convertToFormat(QImage::Format_RGB32), picture.with, area) <= 2)
                return true;
        }
    return false;
}

/// Sets the scale of KWin's output as the display settings do (through KDE's screen library).
bool setOutputScale(int scale)
{
    QProcess doctor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KSCREEN_BACKEND_INPROCESS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    doctor.setProcessEnvironment(environment);
    doctor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    doctor.setStandardOutputFile(QProcess::nullDevice());
    doctor.start(QStringLiteral("kscreen-doctor"), {QStringLiteral("output.Virtual-0.scale.%1").arg(scale)});
    if (!doctor.waitForFinished(60000) || doctor.exitCode() != 0)
        return false;
    return waitUntil(
        [&] {
            userConnection().roundtrip();
            return userConnection().largestOutputScale() == scale;
        },
        30000);
}

/// Over the overlay the pointer shows the standard arrow of the user's cursor theme and size (XCURSOR_THEME,
/// XCURSOR_SIZE) at the output's scale; once the panel has gone it is KWin's own again. KWin's own arrow over its
/// background is smaller (24), so a pointer that kept the picture it had is told apart.
class KdeCursor : public KdePanel {
protected:
    /// Starts the program with the user's cursor theme and size; nothing else started here has them.
    void startProgram()
    {
        qputenv("XCURSOR_THEME", "Adwaita");
        qputenv("XCURSOR_SIZE", "48");
        KdePanel::startProgram();
        qunsetenv("XCURSOR_THEME");
        qunsetenv("XCURSOR_SIZE");
    }
};

} // namespace

TEST_F(KdeCursor, OverTheOverlayThePointerIsTheUsersArrowAtTheOutputsScaleThenKWinsOwnAgain)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    struct Case {
        int scale;
        /// Where Dolphin is put (at scale 1 by the fixture) and how much of the screen is left out for it, in logical
        /// pixels.
        QRect dolphin;
        QRect dolphinArea;
        /// Where the pointer stands: the pill opens above it, and it stays over the overlay's transparent part.
        QPoint at;
    };
    std::unique_ptr<KWinScript> place;
    // At scale 2 the output's 1280x800 pixels are 640x400 logical pixels.
    for (const Case& c : {Case{1, QRect(40, 220, 480, 360), QRect(0, 160, 600, 480), QPoint(900, 460)},
                          Case{2, QRect(0, 40, 280, 300), QRect(0, 0, 320, 400), QPoint(480, 200)}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        if (c.scale != scale) {
            ASSERT_TRUE(setOutputScale(c.scale)) << "KWin's output did not take scale " << c.scale;
            scale = c.scale;
            // Kept running to the end: KWin reads a script's file after it has answered.
            place = std::make_unique<KWinScript>(QStringLiteral(R"(
workspace.clientList().forEach(function (window) {
    if (window.normalWindow && String(window.resourceClass).indexOf("dolphin") >= 0)
        window.frameGeometry = {x: %1, y: %2, width: %3, height: %4};
});
)")
                                                     .arg(c.dolphin.x())
                                                     .arg(c.dolphin.y())
                                                     .arg(c.dolphin.width())
                                                     .arg(c.dolphin.height())
                                                     .toUtf8());
            ASSERT_TRUE(place->isRunning());
            dolphinArea = c.dolphinArea;
            // Dolphin stands in its part: the rest of the screen is KWin's bare background.
            ASSERT_TRUE(waitUntil(
                [&] {
                    const QImage screen = masked(screenshot());
                    return !screen.isNull() && isPlain(screen, screen.rect());
                },
                60000))
                << "Dolphin never stood in its part of the screen";
        }
        const CursorPicture arrow = themeArrow(48 * c.scale);
        ASSERT_FALSE(arrow.image.isNull()) << "Adwaita has no arrow of " << 48 * c.scale;

        // KWin's own arrow, over its bare background (Dolphin, a Qt program, sets its own), once Dolphin stands
        // where it was put: KWin looks for the window under the pointer when the pointer moves.
        PointerPicture own;
        const QRect area = pointerArea(c.at, c.scale, screenSize);
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!movePointer(c.at - QPoint(1, 1)) || !movePointer(c.at))
                    return false;
                own = pointerPicture();
                return isPlain(own.without, area) && !own.box.isEmpty();
            },
            30000))
            << "the pointer never stood alone over KWin's background with a picture of KWin's";
        ASSERT_FALSE(showsArrow(own, arrow, c.at, c.scale)) << "KWin's own arrow is the expected one";

        QImage before;
        QImage shown;
        const QRect pill = openPanel(c.at, before, shown);
        ASSERT_FALSE(pill.isEmpty()) << "the pill never showed";
        ASSERT_LT(pill.bottom(), (c.at.y() - 8) * c.scale) << text(pill);
        PointerPicture over;
        EXPECT_TRUE(waitUntil([&] { return showsArrow(over = pointerPicture(), arrow, c.at, c.scale); }, 30000))
            << text(over.box) << " at the pointer " << text(QRect(c.at * c.scale, QSize(1, 1)))
            << " is not the theme's arrow of " << 48 * c.scale << ", " << text(visibleBox(arrow));

        ASSERT_TRUE(closedByEscape(before, pill)) << "Escape did not close the pill";
        PointerPicture after;
        EXPECT_TRUE(waitUntil(
            [&] {
                after = pointerPicture();
                return largestDifference(after.with, own.with, area) <= 2;
            },
            30000))
            << text(after.box) << " is not KWin's own pointer " << text(own.box);
    }
}

// The output's scale changes while the pill is open (a laptop docked, the display settings changed): the arrow over
// the overlay is loaded again for the new scale, and the overlay's goes with it.
TEST_F(KdeCursor, TheArrowFollowsAScaleChangeWhileTheOverlayIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    QImage before;
    QImage shown;
    const QPoint first(900, 460);
    const QRect pill = openPanel(first, before, shown);
    ASSERT_FALSE(pill.isEmpty()) << "the pill never showed";
    ASSERT_TRUE(waitUntil([&] { return showsArrow(pointerPicture(), themeArrow(48), first, 1); }, 30000))
        << "the pointer over the overlay is not the theme's arrow of 48";

    // At scale 2 the output is 640x400 logical pixels; the pointer is moved within it, over the overlay still.
    ASSERT_TRUE(setOutputScale(2)) << "KWin's output did not take scale 2";
    const QPoint at(480, 300);
    const CursorPicture arrow = themeArrow(96);
    PointerPicture over;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (!movePointer(at - QPoint(1, 1)) || !movePointer(at))
                return false;
            over = pointerPicture();
            return showsArrow(over, arrow, at, 2);
        },
        30000))
        << text(over.box) << " at the pointer is not the theme's arrow of 96";

    pressKey(KEY_ESC);
    EXPECT_TRUE(waitUntil(
        [&] {
            const PointerPicture now = pointerPicture();
            return !now.box.isEmpty() && !showsArrow(now, arrow, at, 2);
        },
        30000))
        << "the overlay's arrow stayed after Escape";
}
