#include "EventLoopWait.h"
#include "SwaySession.h"
#include "TestSupport.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "wayland/AtspiSelection.h"

#include <QImage>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdlib>
#include <linux/input-event-codes.h>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

// The whole gesture as a sway user has it: the key binding in sway's configuration runs "morphlane --trigger",
// the running Morphlane reads Thunar's selection through the copy shortcut, shows its ring as an overlay,
// converts on Return and closes on Escape; the clipboard is as before and Thunar still has the focus.
TEST(SwayTrigger, TheBoundKeyShowsTheRingOnTheCopiedSelection)
{
    ASSERT_TRUE(Platform::instance().isWayland());
    TempDir dir;
    const fs::path folder = dir / "Pictures";
    fs::create_directories(folder);
    const fs::path photo = folder / "photo.png";
    ASSERT_TRUE(writePicture(photo));

    RunningMorphlane morphlane;
    ASSERT_FALSE(HasFailure());

    FileManagerWindow thunar(folder);
    ASSERT_TRUE(thunar.waitFocused()) << "sway never focused Thunar";
    // Thunar lists the folder asynchronously: select all until the photo is what it copies.
    ASSERT_TRUE(waitUntil(
        [&] {
            controlKey(KEY_A);
            return FinderSelection::fetch().files == std::vector<fs::path>{photo};
        },
        60000));
    ASSERT_EQ(run(QStringLiteral("wl-copy"), {"held before"}), 0);

    // The middle of the output, where the ring opens; Thunar's icons stand at the top left.
    settle(1000);
    const QImage before = screenshot();
    ASSERT_FALSE(before.isNull());
    const QRect middle(before.rect().center() - QPoint(200, 200), QSize(400, 400));
    const auto changedInMiddle = [&] { return changedBox(before.copy(middle), screenshot().copy(middle)); };

    RunningMorphlane::tap();
    // The ring (a pill would be 56 high) is an overlay, no window: sway lists no window of Morphlane, and the
    // output shows the ring centred where the pointer is (the output's centre: this seat has no pointer).
    QRect ring;
    ASSERT_TRUE(waitUntil(
        [&] {
            ring = changedInMiddle();
            return ring.width() > 100 && ring.height() > 100;
        },
        30000))
        << "the ring never showed";
    EXPECT_EQ(RunningMorphlane::windows(), 0);
    // The disc (its caption below it) is centred on the point: its row through the point is centred there, and
    // it reaches well above and below the point.
    const QPoint centre = before.rect().center();
    const QImage shown = screenshot();
    const QRect row =
        changedBox(before.copy(0, centre.y(), before.width(), 1), shown.copy(0, centre.y(), shown.width(), 1));
    EXPECT_LE(std::abs(row.center().x() - centre.x()), 4) << row.x() << " " << row.width();
    EXPECT_GT(row.width(), 200);
    for (const int dy : {-110, 110})
        EXPECT_NE(before.pixel(centre.x(), centre.y() + dy), shown.pixel(centre.x(), centre.y() + dy)) << dy;
    EXPECT_EQ(clipboardText(), QByteArray("held before"));

    // Tab picks the first choice, Return converts: a second file appears beside the photo.
    type({"-k", "Tab"});
    type({"-k", "Return"});
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder) == 2; }, 60000));

    type({"-k", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return changedInMiddle().isEmpty(); }, 30000)) << "Escape did not close the panel";
    EXPECT_EQ(focusedAppId(), QStringLiteral("Thunar"));
    EXPECT_EQ(clipboardText(), QByteArray("held before"));
}

// Thunar's details view names its rows' full paths in the accessibility tree: the tap reads the selection from
// there and sends Thunar no key. The clipboard's owner (a wl-copy that ends when another client takes the
// clipboard) keeps it, and the ring converts exactly the selected files.
TEST(SwayTrigger, TheAccessibilityTreeGivesTheSelectionWithoutAKey)
{
    ASSERT_TRUE(Platform::instance().isWayland());
    // Thunar gets the accessibility bridge the session leaves out, and opens in its details view.
    ::unsetenv("NO_AT_BRIDGE");
    setThunarPreferences("<property name=\"last-view\" type=\"string\" value=\"ThunarDetailsView\"/>"
                         "<property name=\"default-view\" type=\"string\" value=\"ThunarDetailsView\"/>");
    TempDir dir;
    const fs::path folder = dir / "Pictures";
    fs::create_directories(folder);
    std::vector<fs::path> photos;
    for (const char* name : {"a photo.png", "b photo.png"}) {
        photos.push_back(folder / name);
        ASSERT_TRUE(writePicture(photos.back()));
    }

    RunningMorphlane morphlane;
    ASSERT_FALSE(HasFailure());
    FileManagerWindow thunar(folder);
    ASSERT_TRUE(thunar.waitFocused()) << "sway never focused Thunar";
    // Thunar lists the folder asynchronously: select all until the tree names both photos.
    ASSERT_TRUE(waitUntil(
        [&] {
            controlKey(KEY_A);
            const auto reading = wayland::AtspiSelection::read();
            return reading && reading->fileManagerInFront && reading->paths == photos;
        },
        60000))
        << "the accessibility tree never gave Thunar's selection";

    QProcess owner;
    owner.start(QStringLiteral("wl-copy"), {"--foreground", "held before"});
    ASSERT_TRUE(owner.waitForStarted());
    ASSERT_TRUE(waitUntil([] { return clipboardText() == QByteArray("held before"); }));

    settle(1000);
    const QImage before = screenshot();
    const QRect middle(before.rect().center() - QPoint(200, 200), QSize(400, 400));
    RunningMorphlane::tap();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QRect ring = changedBox(before.copy(middle), screenshot().copy(middle));
            return ring.width() > 100 && ring.height() > 100;
        },
        30000))
        << "the ring never showed";
    // No copy shortcut went to Thunar: the owner still holds the clipboard.
    settle(500);
    EXPECT_EQ(owner.state(), QProcess::Running) << "the clipboard changed hands";
    EXPECT_EQ(clipboardText(), QByteArray("held before"));

    // Both photos are converted, nothing else.
    type({"-k", "Tab"});
    type({"-k", "Return"});
    EXPECT_TRUE(waitUntil([&] { return filesIn(folder) == 4; }, 60000)) << filesIn(folder);
    type({"-k", "Escape"});
    EXPECT_TRUE(waitUntil([] { return focusedAppId() == QLatin1String("Thunar"); }, 30000));
    EXPECT_EQ(owner.state(), QProcess::Running);
    owner.terminate();
    owner.waitForFinished();
}
