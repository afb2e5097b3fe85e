#include "SwaySession.h"

#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "TestSupport.h"
#include "wayland/SwayIpc.h"
#include "wayland/VirtualKeyboard.h"
#include "wayland/WaylandConnection.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstring>
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

namespace morphlane::test {

void type(const QStringList& arguments)
{
    ASSERT_EQ(run(QStringLiteral("wtype"), arguments), 0) << arguments.join(' ').toStdString();
}

void controlKey(std::uint32_t evdevKey)
{
    static std::unique_ptr<wayland::WaylandConnection> connection = wayland::WaylandConnection::open();
    ASSERT_TRUE(connection);
    static wayland::VirtualKeyboard keyboard(*connection);
    ASSERT_TRUE(keyboard.isValid());
    keyboard.sendControlShortcut(evdevKey);
}

QString focusedAppId()
{
    const auto tree = wayland::SwayIpc::request(qEnvironmentVariable("SWAYSOCK"), wayland::SwayIpc::getTree, {}, 10000);
    if (!tree)
        return {};
    const auto focused = wayland::SwayIpc::focusedWindow(QJsonDocument::fromJson(*tree).object());
    return focused ? focused->appId : QString();
}

std::optional<QByteArray> clipboardText()
{
    QByteArray out;
    if (run(QStringLiteral("wl-paste"), {"--no-newline", "--type", "text/plain"}, &out) != 0)
        return std::nullopt;
    return out;
}

QImage screenshot(bool withCursor)
{
    QByteArray png;
    if (run(QStringLiteral("grim"), withCursor ? QStringList{"-c", "-"} : QStringList{"-"}, &png) != 0)
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

QImage screenAtRest()
{
    return atRest([] { return screenshot(); });
}

bool writePicture(const std::filesystem::path& file)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(QString::fromStdString(file.string()));
}

void setThunarPreferences(const std::string& properties)
{
    const auto xfconf = std::filesystem::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) /
                        "xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(xfconf);
    writeFile(xfconf / "thunar.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"thunar\" version=\"1.0\">" + properties +
                  "</channel>\n");
}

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

int morphlaneWindows()
{
    return static_cast<int>(appIds().count("morphlane"));
}

struct PointerGlobals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

} // namespace

VirtualPointer::VirtualPointer()
    : m_display(wl_display_connect(nullptr))
{
    if (!m_display)
        return;
    PointerGlobals globals;
    static const wl_registry_listener listener = {
        .global =
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
                auto* found = static_cast<PointerGlobals*>(data);
                if (std::strcmp(interface, wl_seat_interface.name) == 0 && !found->seat)
                    found->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
                else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
                    found->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(m_display);
    if (globals.manager)
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(m_display);
}

VirtualPointer::~VirtualPointer()
{
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    if (m_display) {
        wl_display_roundtrip(m_display);
        wl_display_disconnect(m_display);
    }
}

void VirtualPointer::send()
{
    zwlr_virtual_pointer_v1_frame(m_pointer);
    wl_display_roundtrip(m_display);
}

void VirtualPointer::moveTo(QPoint at, QSize layout)
{
    ASSERT_TRUE(m_pointer);
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, wayland::WaylandConnection::timestamp(),
                                            static_cast<std::uint32_t>(at.x()), static_cast<std::uint32_t>(at.y()),
                                            static_cast<std::uint32_t>(layout.width()),
                                            static_cast<std::uint32_t>(layout.height()));
    send();
}

void VirtualPointer::click()
{
    ASSERT_TRUE(m_pointer);
    for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(m_pointer, wayland::WaylandConnection::timestamp(), BTN_LEFT, state);
        send();
    }
}

RunningMorphlane::RunningMorphlane()
{
    {
        // A guide already done: start-up shows only the short ready message. Results are not shown in the file
        // manager (Thunar would open a second window for them).
        QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
        settings.setValue(QStringLiteral("onboardingComplete"), true);
        settings.setValue(QStringLiteral("selectResults"), false);
        settings.setValue(QStringLiteral("shareUsage"), false);
    }
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(MORPHLANE_EXECUTABLE), {});
    const QString socket =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/morphlane-%1.socket").arg(::getuid());
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(socket); }, 60000));
    // Without a tray the drop window opens at start (the application stays reachable); the ready message comes
    // and goes by itself. The drop window is closed, so the file manager is the one in front.
    EXPECT_TRUE(waitUntil([] { return morphlaneWindows() == 1; }, 60000)) << appIds().toStdString();
    settle(3000);
    EXPECT_EQ(run(QStringLiteral("swaymsg"), {"[app_id=morphlane] kill"}), 0);
    EXPECT_TRUE(waitUntil([] { return morphlaneWindows() == 0; }, 60000)) << appIds().toStdString();

    const QString config = qEnvironmentVariable("MORPHLANE_SWAY_CONFIG");
    const QString binding = QFileInfo(config).path() + QStringLiteral("/test.d/trigger");
    writeFile(binding.toStdString(), "bindsym --release Shift+Control_L exec " MORPHLANE_EXECUTABLE " --trigger\n");
    EXPECT_EQ(run(QStringLiteral("swaymsg"), {"reload"}), 0);
}

RunningMorphlane::~RunningMorphlane()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

void RunningMorphlane::tap()
{
    // The modifier-only tap: Shift held, Control pressed and let go.
    type({"-M", "shift", "-P", "Control_L", "-p", "Control_L", "-m", "shift"});
}

int RunningMorphlane::windows()
{
    return morphlaneWindows();
}

bool OtherWindow::activate()
{
    if (!isVisible()) {
        resize(200, 120);
        show();
    }
    requestActivate();
    return waitUntil([this] { return QGuiApplication::focusWindow() == this; }, 60000);
}

void OtherWindow::keyPressEvent(QKeyEvent* event)
{
    keys.push_back(event->key());
}

FileManagerWindow::FileManagerWindow(const std::filesystem::path& folder)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProgram(QStringLiteral("Thunar"));
    m_process->setArguments({QString::fromStdString(folder.string())});
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start();
}

FileManagerWindow::~FileManagerWindow()
{
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool FileManagerWindow::waitFocused()
{
    return waitUntil([] { return focusedAppId() == QLatin1String("Thunar"); }, 60000);
}

} // namespace morphlane::test
