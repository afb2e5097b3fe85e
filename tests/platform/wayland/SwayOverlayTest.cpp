// The quick panel's overlay on sway with a pointer on the seat: the ring opens where the pointer is, kept inside
// the output, follows the pointer's moves and takes its clicks, is drawn at the output's scale, and gives the
// keyboard back to the file manager when it closes.
#include "EventLoopWait.h"
#include "QuickGeometry.h"
#include "SwaySession.h"
#include "TestSupport.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "quick/QuickConvertModel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <memory>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

namespace {

constexpr QSize outputSize(1280, 800);
/// Where Thunar floats (its title bar and shadow included), in logical pixels.
const QRect thunarArea(0, 160, 600, 480);

class SwayOverlay : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::instance().isWayland());
        folder = dir / "Pictures";
        fs::create_directories(folder);
        photo = folder / "photo.png";
        ASSERT_TRUE(writePicture(photo));
        // The ring the program shows for the photo: its size follows the number of choices.
        QuickConvertModel model;
        model.load({photo});
        ring = std::make_unique<RingGeometry>(static_cast<int>(model.choices().size()));
        const QSizeF size = ring->size();
        ringSize = QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));

        // The pointer first: the seat has one when the program's overlay asks for it.
        pointer = std::make_unique<VirtualPointer>();
        ASSERT_TRUE(pointer->isValid());
        morphlane = std::make_unique<RunningMorphlane>();
        ASSERT_FALSE(HasFailure());
        // Thunar floats at the left, small, out of the ring's way: its whole window changes look when the overlay
        // takes the keyboard, and the ring is to be seen on the desktop's plain background alone.
        setThunarPreferences("<property name=\"last-window-width\" type=\"int\" value=\"480\"/>"
                             "<property name=\"last-window-height\" type=\"int\" value=\"360\"/>");
        writeFile(fs::path(qEnvironmentVariable("MORPHLANE_SWAY_CONFIG").toStdString()).parent_path() / "test.d/thunar",
                  "for_window [app_id=Thunar] floating enable, move position 40 220\n");
        ASSERT_EQ(run(QStringLiteral("swaymsg"), {"reload"}), 0);
        thunar = std::make_unique<FileManagerWindow>(folder);
        ASSERT_TRUE(thunar->waitFocused()) << "sway never focused Thunar";
    }

    void selectPhoto() { selectOnly(photo, controlKey); }

    /// The screen without Thunar's part, and without the pointer (drawn on the screen) where it stood when the
    /// screen was taken for the ring and where it stands now.
    QImage masked(QImage screen) const
    {
        QPainter painter(&screen);
        const int scale = screen.width() / outputSize.width();
        const auto blank = [&](QRect area) {
            painter.fillRect(QRect(area.topLeft() * scale, area.size() * scale), Qt::black);
        };
        blank(thunarArea);
        for (const QPoint at : {beforeAt, pointerAt})
            blank(QRect(at - QPoint(8, 8), QSize(pointerSize, pointerSize)));
        return screen;
    }

    void movePointer(QPoint at, QSize layout = outputSize)
    {
        pointerAt = at;
        pointer->moveTo(at, layout);
    }

    /// Puts the pointer at `at`, taps the trigger and waits until the panel (ring or pill) is shown and at rest;
    /// the box of what it changed on the screen, empty when it never showed. `before` is the screen without it.
    QRect openPanel(QPoint at, QImage& before, QImage& shown, QSize layout = outputSize)
    {
        movePointer(at, layout);
        beforeAt = at;
        before = masked(screenAtRest());
        RunningMorphlane::tap();
        if (!waitUntil(
                [&] {
                    const QRect box = changedBox(before, masked(screenshot()));
                    return box.width() > 100 && box.height() > 40;
                },
                30000))
            return {};
        shown = masked(screenAtRest());
        return changedBox(before, shown);
    }

    /// Whether the ring has gone from the part `box` of the screen.
    bool closedWithin(const QImage& before, QRect box)
    {
        return waitUntil([&] { return masked(before).copy(box) == masked(screenshot()).copy(box); }, 30000);
    }

    /// Whether the keyboard is Thunar's again: the copy shortcut reaches it.
    bool thunarHasTheKeyboard()
    {
        return waitUntil([&] { return FinderSelection::fetch().files == std::vector<fs::path>{photo}; }, 30000);
    }

    TempDir dir;
    fs::path folder;
    fs::path photo;
    std::unique_ptr<RingGeometry> ring;
    QSize ringSize;
    std::unique_ptr<VirtualPointer> pointer;
    QPoint beforeAt;
    QPoint pointerAt;
    /// How far down and right of the pointer its picture reaches, with room to spare.
    int pointerSize = 40;
    std::unique_ptr<RunningMorphlane> morphlane;
    std::unique_ptr<FileManagerWindow> thunar;
};

/// Sharp steps (a change of grey of more than 96 from one pixel to the next, across a row) in `box` of `screen`:
/// those between the two pixels of a 2×2 block (counted from even coordinates) and those between blocks. A picture
/// drawn for half the pixels and enlarged has none inside the blocks: nearest-neighbour scaling repeats each pixel,
/// bilinear scaling splits each step into two of at most half its size.
std::pair<int, int> sharpSteps(const QImage& screen, QRect box)
{
    int inside = 0;
    int between = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x < box.right(); ++x)
            if (std::abs(qGray(screen.pixel(x, y)) - qGray(screen.pixel(x + 1, y))) > 96)
                ++(x % 2 == 0 ? inside : between);
    return {inside, between};
}

} // namespace

TEST_F(SwayOverlay, TheRingOpensAtThePointerKeptInsideTheOutput)
{
    ASSERT_NO_FATAL_FAILURE(selectPhoto());
    // In the open: centred where the pointer is.
    const QPoint free(880, 460);
    QImage before;
    QImage shown;
    const QRect open = openPanel(free, before, shown);
    ASSERT_FALSE(open.isEmpty()) << "the ring never showed";
    expectRingAtPointer(open, free, before, shown);
    type({"-k", "Escape"});
    ASSERT_TRUE(closedWithin(before, open)) << "Escape did not close the ring";
    EXPECT_TRUE(thunarHasTheKeyboard());

    // Near the corners: pushed inside the output with a 4-pixel margin, the same picture moved.
    for (const QPoint corner : {QPoint(1275, 5), QPoint(1275, 795)}) {
        SCOPED_TRACE(text(QRect(corner, QSize(1, 1))));
        const QRect box = openPanel(corner, before, shown);
        ASSERT_FALSE(box.isEmpty()) << "the ring never showed";
        expectRingMoved(box, corner, open, free, ringSize, outputSize);
        type({"-k", "Escape"});
        ASSERT_TRUE(closedWithin(before, box)) << "Escape did not close the ring";
        EXPECT_TRUE(thunarHasTheKeyboard());
    }
}

TEST_F(SwayOverlay, TheRingFollowsThePointerAndTakesItsClicks)
{
    ASSERT_NO_FATAL_FAILURE(selectPhoto());
    const QPoint at(880, 460);
    QImage before;
    QImage resting;
    const QRect open = openPanel(at, before, resting);
    ASSERT_FALSE(open.isEmpty()) << "the ring never showed";

    // Over the second choice (the first is the one chosen already), the ring lights it up.
    const QPoint second = ringCorner(at, ringSize, outputSize) + ring->point(1).toPoint();
    movePointer(second);
    const QRect button(second - QPoint(28, 28), QSize(56, 56));
    EXPECT_TRUE(waitUntil([&] { return masked(screenshot()).copy(button) != masked(resting).copy(button); }, 30000))
        << "the choice under the pointer did not light up";

    // A click on it converts the photo.
    pointer->click();
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder) == 2; }, 60000)) << "the click converted nothing";
    // The ring stays while the pointer rests on it, well past the close after a run, and goes once it leaves.
    settle(4000);
    EXPECT_NE(masked(screenshot()).copy(open), before.copy(open)) << "the ring closed under the pointer";
    movePointer(QPoint(300, 700));
    EXPECT_TRUE(closedWithin(before, open)) << "the ring stayed after the pointer left it";
    EXPECT_TRUE(thunarHasTheKeyboard());

    // A click beside the ring closes it as a click in another window does, and the keyboard is Thunar's again.
    const QRect again = openPanel(at, before, resting);
    ASSERT_FALSE(again.isEmpty()) << "the ring never showed again";
    movePointer(QPoint(300, 700));
    pointer->click();
    EXPECT_TRUE(closedWithin(before, again)) << "a click beside the ring did not close it";
    EXPECT_EQ(filesIn(folder), 2U);
    EXPECT_TRUE(thunarHasTheKeyboard());
}

// At output scale 2 the ring is drawn at the output's own pixels: twice the device pixels of scale 1, at the same
// logical place, with detail finer than a logical pixel.
TEST_F(SwayOverlay, AtScaleTwoTheRingIsSharpAtTheSameLogicalPlaceAndSize)
{
    ASSERT_NO_FATAL_FAILURE(selectPhoto());
    const QPoint at(880, 460);
    QImage before;
    QImage shown;
    const QRect single = openPanel(at, before, shown);
    ASSERT_FALSE(single.isEmpty()) << "the ring never showed";
    const QRect expected(single.topLeft() * 2, single.size() * 2);
    // Sharp: the steps inside the blocks are about as many as those between them.
    const auto expectSharp = [&](const QImage& screen) {
        const auto [inside, between] = sharpSteps(screen, expected);
        EXPECT_GT(between, 200);
        EXPECT_GT(inside, between / 3) << inside << " sharp steps inside blocks, " << between << " between them";
    };

    // The same logical output at scale 2 (2560x1600 device pixels) while the ring is shown: it is drawn again at
    // the new scale, in the same logical place. The desktop behind it is plain, so the screen without it is the
    // one of scale 1 enlarged.
    ASSERT_EQ(run(QStringLiteral("swaymsg"), {"output HEADLESS-1 resolution 2560x1600 scale 2"}), 0);
    ASSERT_TRUE(waitUntil([] { return screenshot().size() == QSize(2560, 1600); }, 30000));
    const QImage beforeDoubled = before.scaled(before.size() * 2);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto [inside, between] = sharpSteps(screenshot(), expected);
            return between > 200 && inside > between / 3;
        },
        30000))
        << "the ring was not drawn again at scale 2";
    shown = masked(screenAtRest());
    const QRect redrawn = changedBox(beforeDoubled, shown);
    EXPECT_TRUE(near(redrawn, expected, 4)) << text(redrawn) << " vs " << text(expected);
    expectSharp(shown);
    type({"-k", "Escape"});
    ASSERT_TRUE(closedWithin(beforeDoubled, expected));

    // Opened at scale 2: the same.
    const QRect doubled = openPanel(at, before, shown);
    ASSERT_FALSE(doubled.isEmpty()) << "the ring never showed at scale 2";
    EXPECT_TRUE(near(doubled, expected, 4)) << text(doubled) << " vs " << text(expected);
    expectSharp(shown);
    type({"-k", "Escape"});
    EXPECT_TRUE(closedWithin(before, doubled));
    EXPECT_TRUE(thunarHasTheKeyboard());
}

// With nothing selected the pill stands 24 above the pointer, or 24 below it where there is no room above.
TEST_F(SwayOverlay, ThePillStandsAboveThePointerOrBelowItNearTheTop)
{
    for (const PillCase& c : pillCases) {
        SCOPED_TRACE(text(QRect(c.pointer, QSize(1, 1))));
        QImage before;
        QImage shown;
        const QRect pill = openPanel(c.pointer, before, shown);
        ASSERT_FALSE(pill.isEmpty()) << "the pill never showed";
        expectPillPlaced(pill, c);
        type({"-k", "Escape"});
        ASSERT_TRUE(closedWithin(before, pill)) << "Escape did not close the pill";
    }
}

/// The box of the pointer's picture (sway draws it into the output's frame) in `area` of the screen at rest, where
/// the screen is otherwise of one colour: the pixels that differ from the area's bottom right corner. Relative to
/// the area, in device pixels.
QRect pointerBox(QRect area)
{
    const QImage screen = screenAtRest().copy(area);
    const QRgb background = screen.pixel(screen.width() - 1, screen.height() - 1);
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != background)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Over the overlay the pointer shows the standard arrow of the user's cursor theme and size (XCURSOR_THEME,
// XCURSOR_SIZE), at the output's scale. Sway's own arrow over its background is smaller (24), so a pointer that kept
// the picture it had is told apart.
class SwayCursor : public SwayOverlay {
protected:
    void SetUp() override
    {
        qputenv("XCURSOR_THEME", "Adwaita");
        qputenv("XCURSOR_SIZE", "48");
        pointerSize = 72;
        SwayOverlay::SetUp();
    }
};

TEST_F(SwayCursor, OverTheOverlayThePointerIsTheUsersArrowAtTheOutputsScale)
{
    struct Case {
        const char* output;
        int scale;
    };
    // Nothing is selected: the pill opens above the pointer, which stays over the overlay's transparent part.
    const QPoint at(900, 460);
    for (const Case& c : {Case{"resolution 1280x800 scale 1", 1}, Case{"resolution 2560x1600 scale 2", 2}}) {
        SCOPED_TRACE(c.output);
        ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 ") + c.output}), 0);
        ASSERT_TRUE(waitUntil([&] { return screenshot().size() == outputSize * c.scale; }, 30000));
        const QRect arrow = visibleBox(themeArrow(48 * c.scale));
        ASSERT_FALSE(arrow.isEmpty()) << "Adwaita has no arrow of " << 48 * c.scale;
        // Sway sets its own arrow when the pointer comes to its background from a window (Thunar's).
        movePointer(QPoint(300, 400));
        movePointer(at);
        const QRect area((at - QPoint(16, 16)) * c.scale, QSize(96, 96) * c.scale);
        // Where the arrow stands in the area: its hot spot at the pointer.
        const QRect expected = arrow.translated(at * c.scale - area.topLeft());
        const QRect own = pointerBox(area);
        ASSERT_FALSE(own.isEmpty()) << "sway drew no pointer";
        ASSERT_FALSE(near(own, expected, 2)) << "sway's own arrow is the expected one: " << text(own);

        QImage before;
        QImage shown;
        const QRect pill = openPanel(at, before, shown);
        ASSERT_FALSE(pill.isEmpty()) << "the pill never showed";
        ASSERT_LT(pill.bottom(), (at.y() - 8) * c.scale) << text(pill);
        QRect over;
        EXPECT_TRUE(waitUntil(
            [&] {
                over = pointerBox(area);
                return near(over, expected, 2);
            },
            30000))
            << text(over) << " is not the theme's arrow of " << 48 * c.scale << " at the pointer, " << text(expected);
        type({"-k", "Escape"});
        ASSERT_TRUE(closedWithin(before, pill)) << "Escape did not close the pill";
    }
}
