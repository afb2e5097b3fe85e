// The real morphlane program's windows on a private X server with openbox: on a first start without a tray the
// guide stands in front of the drop window, and a minimised drop or settings window comes back to the front by
// each of its routes (a later launch with "--window" or "--settings", which reaches the running program, or the
// row of the tray panel opened by a click on the docked icon).
#include "PanelProbe.h"
#include "WindowProbe.h"
#include "x11/EventLoopWait.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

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
        for (QProcess* process : {&morphlane, &tray}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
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

    // With the guide done, starts the program with its drop window and opens the settings window by a later launch.
    void openDropAndSettings(unsigned long& drop, unsigned long& settingsWindow)
    {
        QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
        settings.setValue(QStringLiteral("onboardingComplete"), true);
        settings.setValue(QStringLiteral("shareUsage"), false);
        settings.sync();
        start({QStringLiteral("--window")});
        drop = waitShown(dropSize);
        ASSERT_NE(drop, 0u);
        launch(QStringLiteral("--settings"));
        settingsWindow = waitShown(settingsSize);
        ASSERT_NE(settingsWindow, 0u);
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

    // The Motif hints ask for no maximise on any of the program's framed windows and for minimise only where the
    // window can be minimised (openbox draws its buttons regardless; window managers that read the hints do not).
    void expectMotifHints(unsigned long window, bool minimisable)
    {
        constexpr unsigned long functionsFlag = 1, decorationsFlag = 2, minimise = 0x8, maximise = 0x10;
        constexpr unsigned long minimiseButton = 0x20, maximiseButton = 0x40;
        const std::vector<unsigned long> hints = probe.motifHints(window);
        ASSERT_GE(hints.size(), 3u) << "no _MOTIF_WM_HINTS";
        EXPECT_EQ(hints[0] & (functionsFlag | decorationsFlag), functionsFlag | decorationsFlag);
        EXPECT_EQ(hints[1] & maximise, 0u);
        EXPECT_EQ(hints[2] & maximiseButton, 0u);
        EXPECT_EQ((hints[1] & minimise) != 0, minimisable);
        EXPECT_EQ((hints[2] & minimiseButton) != 0, minimisable);
    }

    bool iconic(unsigned long id)
    {
        return probe.wmState(id) == 3 &&
               probe.atoms(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
    }
    bool inFront(unsigned long id)
    {
        // A tray (a dock) stays above every window: the window must be the topmost of the others.
        std::vector<unsigned long> order = probe.stacking();
        if (tray.state() == QProcess::Running)
            for (const ProbedWindow& window : panels.windowsOf(tray.processId()))
                std::erase(order, window.id);
        return probe.wmState(id) == 1 && probe.viewable(id) &&
               !probe.atoms(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN")) &&
               panels.activeWindow() == id && !order.empty() && order.back() == id;
    }

    static void click(QPoint at)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                     QStringLiteral("click"), QStringLiteral("1")}),
                  0);
    }

    QProcess morphlane;
    QProcess tray;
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
    expectMotifHints(guide, false);
    // The guide's title bar names the program.
    EXPECT_EQ(panels.windowTitle(guide), QStringLiteral("Morphlane"));
}

TEST_F(WindowFront, AMinimisedWindowComesBackByItsRoutes)
{
    unsigned long drop = 0;
    unsigned long settingsWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openDropAndSettings(drop, settingsWindow));
    // The settings window has one size: the window manager offers no maximise and no resize for it.
    const QStringList actions = probe.atoms(settingsWindow, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"))) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << actions.join(' ').toStdString();
    expectMotifHints(drop, true);
    expectMotifHints(settingsWindow, false);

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

TEST_F(WindowFront, AMinimisedWindowComesBackByItsTrayRow)
{
    tray.setProgram(QStringLiteral("trayer"));
    tray.setArguments({QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                       QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                       QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--heighttype"),
                       QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("24")});
    tray.start();
    ASSERT_TRUE(tray.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return panels.trayOwner() != 0; })) << "trayer never took the tray";
    unsigned long drop = 0;
    unsigned long settingsWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openDropAndSettings(drop, settingsWindow));
    unsigned long icon = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ProbedWindow& window : panels.windowsOf(morphlane.processId()))
                if (panels.isInsideWindowOf(window.id, tray.processId()))
                    icon = window.id;
            return icon != 0;
        },
        10000))
        << "the icon did not dock";

    // Opens the tray panel with a click on the icon and answers the screen point of the middle of its row `row`
    // (0 the first), found from the first row's blue tile as the X server shows it.
    const auto rowOfPanel = [&](int row) -> std::optional<QPoint> {
        click(panels.geometry(icon).center());
        std::optional<ProbedWindow> panel;
        waitUntil(
            [&] {
                for (const ProbedWindow& window : panels.panels(morphlane.processId()))
                    if (window.geometry.width() == 270)
                        panel = window;
                return panel.has_value();
            },
            10000);
        if (!panel)
            return std::nullopt;
        test::settle(500);
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(panel->id).toImage();
        int top = -1;
        int bottom = -1;
        // The tile is a solid blue square; the logo's blue dot above it is a few pixels wide.
        for (int y = 0; y < picture.height(); ++y) {
            int blue = 0;
            for (int x = 0; x < std::min(60, picture.width()); ++x) {
                const QColor c = picture.pixelColor(x, y);
                blue += c.blue() > 200 && c.red() < 120 && c.green() > 90 && c.green() < 190;
            }
            if (blue >= 12) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top < 0)
            return std::nullopt;
        constexpr int rowPitch = 32 + 2;
        return panel->geometry.topLeft() + QPoint(panel->geometry.width() / 2, (top + bottom) / 2 + row * rowPitch);
    };

    struct Route {
        const char* name;
        unsigned long window;
        int row;
    };
    for (const Route& route : {Route{"drop window", drop, 0}, Route{"settings", settingsWindow, 1}}) {
        SCOPED_TRACE(route.name);
        probe.minimise(route.window);
        ASSERT_TRUE(waitUntil([&] { return iconic(route.window); }, 10000));
        const std::optional<QPoint> at = rowOfPanel(route.row);
        ASSERT_TRUE(at.has_value()) << "the tray panel did not open or shows no rows";
        click(*at);
        EXPECT_TRUE(waitUntil([&] { return inFront(route.window); }, 10000));
    }
}

} // namespace
