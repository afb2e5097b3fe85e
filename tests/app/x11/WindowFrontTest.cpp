// The real morphlane program's windows on a private X server with openbox: on a first start without a tray the
// guide stands in front of the drop window, and a minimised drop or settings window comes back to the front by
// each of its routes (a later launch with "--window" or "--settings", which reaches the running program).
#include "PanelProbe.h"
#include "WindowProbe.h"
#include "x11/EventLoopWait.h"

#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <algorithm>

using namespace morphlane;
using namespace morphlane::test;

namespace {

const QSize guideSize(720, 520);
const QSize dropSize(520, 400);
const QSize settingsSize(480, 640);

class WindowFront : public testing::Test {
protected:
    void TearDown() override
    {
        morphlane.terminate();
        if (!morphlane.waitForFinished(5000))
            morphlane.kill();
        morphlane.waitForFinished(5000);
    }

    void start(const QStringList& arguments)
    {
        morphlane.setProgram(QStringLiteral(MORPHLANE_PROGRAM));
        morphlane.setArguments(arguments);
        morphlane.setProcessChannelMode(QProcess::ForwardedChannels);
        morphlane.start();
        ASSERT_TRUE(morphlane.waitForStarted());
    }

    // A later launch: it hands its arguments to the running program and ends.
    static void launch(const QString& argument)
    {
        EXPECT_EQ(QProcess::execute(QStringLiteral(MORPHLANE_PROGRAM), {argument}), 0);
    }

    // The program's framed window of `size` that can be seen now; 0 when there is none.
    unsigned long shown(QSize size)
    {
        for (const ProbedWindow& window : panels.windowsOf(morphlane.processId()))
            if (!window.overrideRedirect && window.geometry.size() == size)
                return window.id;
        return 0;
    }
    unsigned long waitShown(QSize size)
    {
        unsigned long id = 0;
        waitUntil([&] { return (id = shown(size)) != 0; }, 30000);
        return id;
    }

    bool iconic(unsigned long id)
    {
        return probe.wmState(id) == 3 &&
               probe.atoms(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
    }
    bool inFront(unsigned long id)
    {
        const std::vector<unsigned long> order = probe.stacking();
        return probe.wmState(id) == 1 && probe.viewable(id) &&
               !probe.atoms(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN")) &&
               panels.activeWindow() == id && !order.empty() && order.back() == id;
    }

    QProcess morphlane;
    PanelProbe panels;
    WindowProbe probe;
};

TEST_F(WindowFront, AFirstStartWithoutATrayKeepsTheGuideInFrontOfTheDropWindow)
{
    // A fresh home (run-under-x11.sh): the guide opens; there is no tray, so the drop window opens too.
    start({});
    const unsigned long drop = waitShown(dropSize);
    const unsigned long guide = waitShown(guideSize);
    ASSERT_NE(drop, 0u);
    ASSERT_NE(guide, 0u);
    EXPECT_TRUE(waitUntil([&] { return inFront(guide); }, 10000));
    test::settle(1000);
    EXPECT_TRUE(inFront(guide)) << "the drop window came up over the guide";
    // The guide's title bar names the program.
    EXPECT_EQ(panels.windowTitle(guide), QStringLiteral("Morphlane"));
}

TEST_F(WindowFront, AMinimisedWindowComesBackByItsRoutes)
{
    QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
    settings.setValue(QStringLiteral("onboardingComplete"), true);
    settings.setValue(QStringLiteral("shareUsage"), false);
    settings.sync();
    start({QStringLiteral("--window")});
    const unsigned long drop = waitShown(dropSize);
    ASSERT_NE(drop, 0u);
    launch(QStringLiteral("--settings"));
    const unsigned long settingsWindow = waitShown(settingsSize);
    ASSERT_NE(settingsWindow, 0u);
    // The settings window has one size: the window manager offers no maximise and no resize for it.
    const QStringList actions = probe.atoms(settingsWindow, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"))) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << actions.join(' ').toStdString();

    struct Route {
        const char* name;
        unsigned long window;
        QString argument;
    };
    for (const Route& route : {Route{"drop window", drop, QStringLiteral("--window")},
                               Route{"settings", settingsWindow, QStringLiteral("--settings")}}) {
        SCOPED_TRACE(route.name);
        probe.minimise(route.window);
        ASSERT_TRUE(waitUntil([&] { return iconic(route.window); }, 10000));
        launch(route.argument);
        EXPECT_TRUE(waitUntil([&] { return inFront(route.window); }, 10000));
        // Behind another window (not minimised), the same route brings it forward again.
        const unsigned long other = route.window == drop ? settingsWindow : drop;
        launch(other == drop ? QStringLiteral("--window") : QStringLiteral("--settings"));
        ASSERT_TRUE(waitUntil([&] { return inFront(other); }, 10000));
        launch(route.argument);
        EXPECT_TRUE(waitUntil([&] { return inFront(route.window); }, 10000));
    }
}

} // namespace
