// What a closed window lets go: the pictures kept for drawing go a short while after a framed window (the drop
// window, settings, the guide) was hidden, and stay while only the quick panel (a frameless window) comes and goes.
#include "app/MemoryRelease.h"
#include "ui/PictureCaches.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace morphlane {
namespace {

int releases = 0;

TEST(MemoryReleaseTest, KeptPicturesGoWithAFramedWindowOnly)
{
    static const bool registered = PictureCaches::add([] { ++releases; });
    ASSERT_TRUE(registered);
    MemoryRelease release;

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.resize(80, 60);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 10000));
    panel.hide();
    // Long enough for the heap's trim to have run.
    QTest::qWait(MemoryRelease::delayMs + 1000);
    EXPECT_EQ(releases, 0) << "the quick panel's pictures are kept for its next showing";

    QWidget framed;
    framed.resize(120, 80);
    framed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&framed, 10000));
    framed.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return releases == 1; }, MemoryRelease::delayMs + 8000));

    // A frameless window hidden after it does not let go of them again.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 10000));
    panel.hide();
    QTest::qWait(MemoryRelease::delayMs + 1000);
    EXPECT_EQ(releases, 1);
}

} // namespace
} // namespace morphlane
