// Windows of the program's kind on a real KWin session: a window that animates while shown (the drop window's turning
// ring; the settings and the guide animate too), closed by the desktop again and again, goes each time and the
// program runs on. Qt's Wayland plugin (6.4) takes the compositor's answer to a frame on a thread of its own and
// releases the frame's callback there; a hide in that moment released it a second time and aborted the program in
// libwayland-client, about once in some hundred closes of a window that paints every frame. An abort ends this test
// program: the test then fails with libwayland-client's assertion in its output.
#include "AnimatedWidget.h"
#include "EventLoopWait.h"
#include "ui/WindowConfigurator.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace morphlane;
using namespace morphlane::test;

TEST(KdeWindows, AnAnimatedWindowClosedAgainAndAgainTheProgramRunsOn)
{
    QWidget window(nullptr, Qt::Window);
    window.setWindowTitle(QStringLiteral("Animated"));
    window.resize(320, 200);
    hideOnClose(&window);
    auto* animation = new AnimatedWidget(&window);
    animation->setGeometry(0, 0, 320, 200);

    constexpr int rounds = 800;
    for (int round = 0; round < rounds; ++round) {
        bringToFront(&window);
        ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 30000))
            << "KWin never showed the window again, round " << round;
        // Closed at moments spread over the frames: after 20 to 59 ms of painting.
        const int paints = animation->paints;
        settle(20 + round * 37 % 40);
        if (round == 0) {
            ASSERT_TRUE(waitUntil([&] { return animation->paints > paints + 2; }, 30000)) << "the window never painted";
        }
        // The desktop's close reaches Qt as a close of the platform window.
        window.windowHandle()->close();
        ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }, 30000))
            << "the close left the window, round " << round;
    }
}
