// The real morphlane program on a private X server with a window manager: docked in an XEmbed tray (trayer), a
// click on its icon opens the tray panel next to it; without any tray it says so once and opens the drop window.
// A StatusNotifierItem host (a watcher of the test's own on the session bus) is offered the symbolic icon.
#include "PanelProbe.h"
#include "x11/EventLoopWait.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

using namespace morphlane;
using namespace morphlane::test;

namespace {

constexpr int panelWidth = 270;

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// The least of a StatusNotifierWatcher with a host: it says a host is there and keeps the items that register.
class StatusNotifierWatcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierWatcher\">"
                              "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                              "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                              "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QStringLiteral("RegisterStatusNotifierItem") ||
            member == QStringLiteral("RegisterStatusNotifierHost")) {
            if (member == QStringLiteral("RegisterStatusNotifierItem")) {
                // An item names its service, or only its object path on the caller's connection.
                QString item = message.arguments().value(0).toString();
                if (item.startsWith(QLatin1Char('/')))
                    item = message.service() + item;
                items << item;
            }
            connection.send(message.createReply());
            return true;
        }
        const QVariantMap all{{QStringLiteral("RegisteredStatusNotifierItems"), items},
                              {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                              {QStringLiteral("ProtocolVersion"), 0}};
        if (member == QStringLiteral("Get")) {
            const QString name = message.arguments().value(1).toString();
            if (!all.contains(name))
                return false;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            return true;
        }
        if (member == QStringLiteral("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        return false;
    }

    QStringList items;
};

class TrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh home (run-under-x11.sh) whose guide is done: start-up shows only the short ready message.
        QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
        settings.setValue(QStringLiteral("onboardingComplete"), true);
        settings.setValue(QStringLiteral("shareUsage"), false);
        settings.sync();
    }

    void TearDown() override
    {
        for (QProcess* process : {&morphlane, &tray}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    void startTray(const QStringList& look = {})
    {
        tray.setProgram(QStringLiteral("trayer"));
        tray.setArguments(QStringList{QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                      QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--heighttype"),
                                      QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("24")} +
                          look);
        tray.setProcessChannelMode(QProcess::ForwardedChannels);
        tray.start();
        ASSERT_TRUE(tray.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return probe.trayOwner() != 0; })) << "trayer never took the tray";
    }

    void startMorphlane()
    {
        morphlane.setProgram(QStringLiteral(MORPHLANE_PROGRAM));
        morphlane.setProcessChannelMode(QProcess::SeparateChannels);
        morphlane.start();
        ASSERT_TRUE(morphlane.waitForStarted());
    }

    /// The program's window that sits inside trayer's window: its icon, docked.
    std::optional<ProbedWindow> dockedIcon()
    {
        for (const ProbedWindow& window : probe.windowsOf(morphlane.processId()))
            if (probe.isInsideWindowOf(window.id, tray.processId()))
                return window;
        return std::nullopt;
    }

    /// The tray panel: a popup of the program's, past the window manager, as wide as the panel.
    std::optional<ProbedWindow> trayPanel()
    {
        for (const ProbedWindow& window : probe.panels(morphlane.processId()))
            if (window.geometry.width() == panelWidth)
                return window;
        return std::nullopt;
    }

    std::optional<ProbedWindow> waitForPanel()
    {
        std::optional<ProbedWindow> panel;
        waitUntil([&] { return (panel = trayPanel()).has_value(); }, 10000);
        return panel;
    }

    // The icon docks while start-up goes on: the short ready message of start-up shows (before or after the icon
    // docked) and closes by itself; then the program shows nothing but its icon. The ready message closes at a
    // click outside it, so clicks meant for the icon wait for this.
    void waitDockedAndReady(std::optional<ProbedWindow>& icon)
    {
        bool readyShown = false;
        ASSERT_TRUE(waitUntil(
            [&] {
                readyShown = readyShown || !probe.panels(morphlane.processId()).empty();
                return (icon = dockedIcon()).has_value() && readyShown;
            },
            30000))
            << "the icon never docked in the tray, or the ready message never showed";
        ASSERT_TRUE(waitUntil([&] { return probe.panels(morphlane.processId()).empty(); }, 10000));
    }

    /// Starts trayer with an opaque panel of colour `rgb` ("0xrrggbb"), stopped for its first `busyMs` (it docks
    /// nothing meanwhile), and the program; waits until the icon docked there and the ready message closed.
    void startDockedIn(const QString& rgb, int busyMs, std::optional<ProbedWindow>& icon)
    {
        ASSERT_NO_FATAL_FAILURE(startTray(tinted(rgb)));
        if (busyMs > 0) {
            const auto trayer = static_cast<pid_t>(tray.processId());
            ASSERT_EQ(::kill(trayer, SIGSTOP), 0);
            QTimer::singleShot(busyMs, &tray, [trayer] { ::kill(trayer, SIGCONT); });
        }
        startMorphlane();
        ASSERT_NO_FATAL_FAILURE(waitDockedAndReady(icon));
        dockedArea = icon->geometry;
    }

    bool waitPanelClosed()
    {
        return waitUntil([&] { return !trayPanel(); }, 5000);
    }

    /// Where the icon is docked now (trayer may lay its icons out again after docking one), else where it docked.
    QRect iconArea()
    {
        const std::optional<ProbedWindow> now = dockedIcon();
        return now ? now->geometry : dockedArea;
    }

    /// The screen's pixels in `area` (the docked icon).
    static QImage screenPixels(const QRect& area)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }

    static int count(const QImage& image, const std::function<bool(const QColor&)>& test)
    {
        int found = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += test(image.pixelColor(x, y)) ? 1 : 0;
        return found;
    }

    /// Waits until at least 12 of the icon's pixels on the screen pass `test`; else says what the icon showed.
    testing::AssertionResult waitForDots(const std::function<bool(const QColor&)>& test)
    {
        if (waitUntil([&] { return count(screenPixels(iconArea()), test) >= 12; }, 10000))
            return testing::AssertionSuccess();
        const QImage image = screenPixels(iconArea());
        QMap<QString, int> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++colours[image.pixelColor(x, y).name()];
        QStringList seen;
        for (auto it = colours.cbegin(); it != colours.cend(); ++it)
            if (it.value() >= 4)
                seen << QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value());
        const std::optional<ProbedWindow> now = dockedIcon();
        return testing::AssertionFailure()
               << count(image, test) << " of the icon's pixels at " << dockedArea.x() << "," << dockedArea.y() << " "
               << dockedArea.width() << "×" << dockedArea.height() << " (now "
               << (now ? QStringLiteral("%1,%2").arg(now->geometry.x()).arg(now->geometry.y()) : QStringLiteral("gone"))
                      .toStdString()
               << ", panel " << (trayPanel() ? "open" : "closed") << ") showed " << seen.join(", ").toStdString();
    }

    /// The program's popups and its icon as the screen has them now, for a failure's message.
    std::string panelsAndIcon()
    {
        QStringList popups;
        for (const ProbedWindow& window : probe.panels(morphlane.processId()))
            popups << QStringLiteral("%1×%2").arg(window.geometry.width()).arg(window.geometry.height());
        const std::optional<ProbedWindow> icon = dockedIcon();
        return QStringLiteral("popups [%1], icon %2, program %3")
            .arg(popups.join(QStringLiteral(", ")),
                 icon ? QStringLiteral("at %1,%2").arg(icon->geometry.x()).arg(icon->geometry.y())
                      : QStringLiteral("not docked"),
                 morphlane.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"))
            .toStdString();
    }

    /// trayer's arguments for an opaque panel of colour `rgb` ("0xrrggbb").
    static QStringList tinted(const QString& rgb)
    {
        return {QStringLiteral("--transparent"), QStringLiteral("true"),
                QStringLiteral("--alpha"),       QStringLiteral("0"),
                QStringLiteral("--tint"),        rgb};
    }

    static bool light(const QColor& c) { return c.lightness() > 200; }
    static bool dark(const QColor& c) { return c.lightness() < 60; }

    static void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    static void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

    static void xdotool(const QStringList& arguments)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
    }

    PanelProbe probe;
    QProcess tray;
    QProcess morphlane;
    /// Where the icon docked.
    QRect dockedArea;
};

TEST_F(TrayTest, IconDocksInTheTrayAndAClickOpensThePanelNextToIt)
{
    startTray();
    startMorphlane();
    std::optional<ProbedWindow> icon;
    ASSERT_NO_FATAL_FAILURE(waitDockedAndReady(icon));
    EXPECT_LE(icon->geometry.height(), 24);
    EXPECT_GE(icon->geometry.height(), 16);

    const QPoint iconCentre = iconArea().center();
    click(iconCentre);
    std::optional<ProbedWindow> panel = waitForPanel();
    ASSERT_TRUE(panel) << "a click on the icon opened no panel";
    // Above the icon of a tray at the bottom edge, close to it, inside the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(panel->geometry)) << panel->geometry.x() << "," << panel->geometry.y();
    EXPECT_LT(panel->geometry.bottom(), icon->geometry.top());
    EXPECT_LE(icon->geometry.top() - panel->geometry.bottom(), 12);
    EXPECT_GT(panel->geometry.height(), 200);

    // Escape closes it; so does a click outside it.
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitPanelClosed()) << "Escape left the panel open";
    // At once: only the press that closes the panel is kept from opening it again.
    click(iconCentre);
    ASSERT_TRUE(waitForPanel());
    click(screen.center());
    EXPECT_TRUE(waitPanelClosed()) << "a click outside left the panel open";

    // A click on the icon while the panel is open closes it, and the same click does not open it again.
    click(iconCentre);
    ASSERT_TRUE(waitForPanel());
    click(iconCentre);
    EXPECT_TRUE(waitPanelClosed()) << "a click on the icon left the panel open";
    settle(600);
    EXPECT_FALSE(trayPanel()) << "the click that closed the panel opened it again";

    // Ctrl+Q while it is open ends the program.
    click(iconCentre);
    ASSERT_TRUE(waitForPanel());
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitUntil([&] { return morphlane.state() == QProcess::NotRunning; }, 10000)) << "Ctrl+Q did not quit";
    EXPECT_EQ(morphlane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(morphlane.exitCode(), 0);
}

TEST_F(TrayTest, TheIconTakesTheTraysOwnColours)
{
    // A dark panel (trayer's tint, opaque): the icon is drawn light, whatever the application's text colour.
    std::optional<ProbedWindow> icon;
    ASSERT_NO_FATAL_FAILURE(startDockedIn(QStringLiteral("0x202020"), 0, icon));
    EXPECT_TRUE(waitForDots(light)) << "no light dots on the dark tray";

    // A tray that names its colours (_NET_SYSTEM_TRAY_COLORS, foreground red): the icon follows at its next look.
    QStringList red{QStringLiteral("65535"), QStringLiteral("0"), QStringLiteral("0")};
    for (int i = 0; i < 3; ++i)
        red << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
    ASSERT_EQ(QProcess::execute(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), QString::number(probe.trayOwner()), QStringLiteral("-f"),
                                 QStringLiteral("_NET_SYSTEM_TRAY_COLORS"), QStringLiteral("32c"),
                                 QStringLiteral("-set"), QStringLiteral("_NET_SYSTEM_TRAY_COLORS"), red.join(',')}),
              0);
    click(iconArea().center());
    ASSERT_TRUE(waitForPanel()) << "a click on the icon opened no panel; now " << panelsAndIcon();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForDots([](const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }))
        << "the icon did not take the tray's colour";
}

TEST_F(TrayTest, AnIconDockedLateTakesTheColoursOfWhereItDocked)
{
    // A light panel, and a tray too busy to dock the icon for longer than the looks that follow start-up: what the
    // screen showed before the docking (its black corner, where the undocked icon is) must not decide the colour.
    std::optional<ProbedWindow> icon;
    ASSERT_NO_FATAL_FAILURE(startDockedIn(QStringLiteral("0xe0e0e0"), 8000, icon));
    EXPECT_TRUE(waitForDots(dark)) << "no dark dots on the light tray";
}

TEST_F(TrayTest, AfterTheTrayRestartsTheIconTakesTheNewTraysColours)
{
    // Docked light in a dark tray; the tray ends and a light one takes its place, long after start-up.
    std::optional<ProbedWindow> icon;
    ASSERT_NO_FATAL_FAILURE(startDockedIn(QStringLiteral("0x202020"), 0, icon));
    ASSERT_TRUE(waitForDots(light)) << "no light dots on the dark tray";
    settle(6000);

    tray.terminate();
    ASSERT_TRUE(tray.waitForFinished(10000));
    ASSERT_TRUE(waitUntil([&] { return probe.trayOwner() == 0; })) << "the tray stayed";
    ASSERT_NO_FATAL_FAILURE(startTray(tinted(QStringLiteral("0xe0e0e0"))));
    ASSERT_TRUE(waitUntil([&] { return (icon = dockedIcon()).has_value(); }, 30000))
        << "the icon never docked in the new tray";
    dockedArea = icon->geometry;
    EXPECT_TRUE(waitForDots(dark)) << "no dark dots on the light tray";
}

TEST_F(TrayTest, AStatusNotifierHostIsOfferedTheSymbolicIcon)
{
    // No XEmbed tray: a StatusNotifierWatcher with a host on the session bus. The program registers its item there
    // and names the symbolic icon installed in the hicolor theme, with the drawn mark as its pixels.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(bus.registerService(watcherName));
    startMorphlane();
    ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }, 20000)) << "no item registered";
    QString service = watcher.items.front();
    QString path = QStringLiteral("/StatusNotifierItem");
    if (const qsizetype slash = service.indexOf(QLatin1Char('/')); slash > 0) {
        path = service.mid(slash);
        service.truncate(slash);
    }
    const auto property = [&](const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), name});
        QDBusMessage reply;
        // The program answers from its event loop; this one keeps turning meanwhile.
        waitUntil(
            [&] {
                reply = bus.call(get, QDBus::Block, 5000);
                return reply.type() == QDBusMessage::ReplyMessage;
            },
            20000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    EXPECT_EQ(property(QStringLiteral("IconName")).toString(), QStringLiteral("morphlane-symbolic"));

    // The pixels for hosts without the theme: square images (width, height, ARGB32 in network order) with ink.
    const QDBusArgument pixmaps = property(QStringLiteral("IconPixmap")).value<QDBusArgument>();
    int images = 0;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> data;
        pixmaps.endStructure();
        EXPECT_EQ(width, height);
        EXPECT_EQ(data.size(), 4 * width * height);
        int opaque = 0;
        for (qsizetype i = 0; i + 3 < data.size(); i += 4)
            opaque += static_cast<unsigned char>(data[i]) > 128 ? 1 : 0;
        EXPECT_GT(opaque, 0) << "an empty image of " << width;
        ++images;
    }
    pixmaps.endArray();
    EXPECT_GT(images, 0);

    bus.unregisterService(watcherName);
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

TEST_F(TrayTest, WithoutATrayItSaysSoOnceAndOpensTheDropWindow)
{
    ASSERT_EQ(probe.trayOwner(), 0u);
    startMorphlane();
    std::optional<ProbedWindow> window;
    ASSERT_TRUE(waitUntil([&] {
        for (const ProbedWindow& w : probe.windowsOf(morphlane.processId()))
            if (!w.overrideRedirect && w.geometry.size() == QSize(520, 400))
                window = w;
        return window.has_value();
    })) << "the drop window never showed";
    EXPECT_EQ(probe.windowTitle(window->id), QStringLiteral("Morphlane"));
    settle(1000);
    morphlane.terminate();
    ASSERT_TRUE(morphlane.waitForFinished(5000));
    const QString errors = QString::fromLocal8Bit(morphlane.readAllStandardError());
    EXPECT_EQ(errors.count(QStringLiteral("no tray")), 1) << errors.toStdString();
}

} // namespace
