#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "SwaySession.h"
#include "TestSupport.h"
#include "platform/FinderSelection.h"
#include "platform/Platform.h"
#include "wayland/SwayIpc.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdlib>
#include <linux/input-event-codes.h>

using namespace morphlane;
using namespace morphlane::test;
namespace fs = std::filesystem;

namespace {

/// The app ids of the windows sway shows now, one line each.
QByteArray appIds()
{
    const auto tree = wayland::SwayIpc::request(qEnvironmentVariable("SWAYSOCK"), wayland::SwayIpc::getTree, {}, 10000);
    QByteArray ids;
    for (const QByteArray& line : tree.value_or(QByteArray()).split(','))
        if (line.contains("\"app_id\""))
            ids += line.trimmed() + '\n';
    return ids;
}

/// Windows of the program `morphlane` that sway shows now.
int morphlaneWindows()
{
    return static_cast<int>(appIds().count("morphlane"));
}

/// What sway shows on its output now, overlays included (grim).
QImage screenshot()
{
    QByteArray png;
    if (run(QStringLiteral("grim"), {"-"}, &png) != 0)
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The whole gesture as a sway user has it: the key binding in sway's configuration runs "morphlane --trigger",
// the running Morphlane reads Thunar's selection through the copy shortcut, shows its ring as an overlay,
// converts on Return and closes on Escape; the clipboard is as before and Thunar still has the focus.
TEST(SwayTrigger, TheBoundKeyShowsTheRingOnTheCopiedSelection)
{
    ASSERT_TRUE(Platform::instance().isWayland());
    TempDir dir;
    const fs::path folder = dir / "Pictures";
    const fs::path photo = writePhoto(folder);

    // Results are not shown in the file manager (Thunar would open a second window for them).
    QProcess morphlane;
    startMorphlane(morphlane);
    if (HasFatalFailure())
        return;
    // Without a tray the drop window opens at start (the application stays reachable); the ready message comes
    // and goes by itself. The drop window is closed, so Thunar is the one in front.
    ASSERT_TRUE(waitUntil([] { return morphlaneWindows() == 1; }, 60000)) << appIds().toStdString();
    settle(3000);
    ASSERT_EQ(run(QStringLiteral("swaymsg"), {"[app_id=morphlane] kill"}), 0);
    ASSERT_TRUE(waitUntil([] { return morphlaneWindows() == 0; }, 60000)) << appIds().toStdString();

    const QString config = qEnvironmentVariable("MORPHLANE_SWAY_CONFIG");
    const QString binding = QFileInfo(config).path() + QStringLiteral("/test.d/trigger");
    writeFile(binding.toStdString(), "bindsym --release Shift+Control_L exec " MORPHLANE_EXECUTABLE " --trigger\n");
    ASSERT_EQ(run(QStringLiteral("swaymsg"), {"reload"}), 0);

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

    // The modifier-only tap: Shift held, Control pressed and let go.
    type({"-M", "shift", "-P", "Control_L", "-p", "Control_L", "-m", "shift"});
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
    EXPECT_EQ(morphlaneWindows(), 0) << appIds().toStdString();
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

    endMorphlane(morphlane);
}
