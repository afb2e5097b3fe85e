#include "GnomeSession.h"

#include "EventLoopWait.h"
#include "GestureSupport.h"
#include "platform/LatencyTrace.h"
#include "wayland/AtspiSelection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <string>
#include <vector>

namespace morphlane::test {
namespace {

const QString remoteDesktopService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

QDBusMessage callBus(const QString& service, const QString& path, const QString& interface, const QString& method,
                     const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 20000);
}

// Mutter's remote-desktop session lives as long as this process's bus connection.
QString remoteDesktopSession()
{
    static QString session;
    if (!session.isEmpty())
        return session;
    const QDBusMessage created = callBus(remoteDesktopService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                         remoteDesktopService, QStringLiteral("CreateSession"));
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        ADD_FAILURE() << "no remote-desktop session: " << created.errorMessage().toStdString();
        return {};
    }
    const QString path = created.arguments().front().value<QDBusObjectPath>().path();
    const QDBusMessage started =
        callBus(remoteDesktopService, path, remoteDesktopService + QStringLiteral(".Session"), QStringLiteral("Start"));
    if (started.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << "the remote-desktop session did not start: " << started.errorMessage().toStdString();
        return {};
    }
    session = path;
    return session;
}

void sendKey(const QString& session, std::uint32_t evdevKey, bool pressed)
{
    const QDBusMessage reply =
        callBus(remoteDesktopService, session, remoteDesktopService + QStringLiteral(".Session"),
                QStringLiteral("NotifyKeyboardKeycode"), {QVariant::fromValue(evdevKey), pressed});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

/// A window of this process that notes whether a key and the pointer reached it.
class InputProbe final : public QRasterWindow {
public:
    bool keyReached = false;
    bool pointerReached = false;

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: keyReached = true; break;
        case QEvent::Enter:
        case QEvent::MouseMove: pointerReached = true; break;
        default: break;
        }
        return QRasterWindow::event(event);
    }
};

} // namespace

bool startInput()
{
    if (remoteDesktopSession().isEmpty())
        return false;
    // The seat gets its keyboard a moment after the session starts; until then keys go nowhere.
    const QString title = QStringLiteral("input probe");
    InputProbe probe;
    probe.setTitle(title);
    probe.resize(200, 120);
    probe.show();
    probe.requestActivate();
    const bool keys = waitUntil(
        [&] {
            pressKeys({KEY_LEFTSHIFT});
            settle(200);
            return probe.keyReached;
        },
        60000);
    // The headless seat has no pointer until the session's first pointer event makes one. A client learns of it
    // only then, so the button press that came with that first event went to no client: the pointer is made here,
    // long before any click, and moved over the probe until the probe sees it.
    int step = 0;
    const bool pointer = keys && waitUntil(
                                     [&] {
                                         for (const ShellWindow& window : shellWindows())
                                             if (window.title == title && !window.frame.isEmpty())
                                                 movePointerTo(window.frame.center() + QPoint(++step % 2, 0));
                                         settle(200);
                                         return probe.pointerReached;
                                     },
                                     60000);
    probe.hide();
    return pointer;
}

void pressKeys(std::initializer_list<std::uint32_t> evdevKeys)
{
    const QString session = remoteDesktopSession();
    if (session.isEmpty())
        return;
    const std::vector<std::uint32_t> keys(evdevKeys);
    for (const std::uint32_t key : keys)
        sendKey(session, key, true);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        sendKey(session, *key, false);
    // Lines the keys up with the program's own marks and the session's logs.
    if (LatencyTrace::enabled()) {
        std::string keysSent = "test: keys sent";
        for (const std::uint32_t key : keys)
            keysSent += ' ' + std::to_string(key);
        LatencyTrace::mark(keysSent.c_str());
    }
}

void movePointerTo(QPoint target)
{
    const QString session = remoteDesktopSession();
    const QJsonArray pointer = shellEval(QStringLiteral("global.get_pointer()")).value_or(QJsonValue()).toArray();
    ASSERT_GE(pointer.size(), 2);
    // Without a screen-cast stream the pointer moves only by steps from where it is.
    const QDBusMessage moved =
        callBus(remoteDesktopService, session, remoteDesktopService + QStringLiteral(".Session"),
                QStringLiteral("NotifyPointerMotionRelative"),
                {double(target.x() - pointer[0].toInt()), double(target.y() - pointer[1].toInt())});
    ASSERT_EQ(moved.type(), QDBusMessage::ReplyMessage) << moved.errorMessage().toStdString();
}

void clickAt(QPoint target)
{
    movePointerTo(target);
    if (testing::Test::HasFatalFailure())
        return;
    const QString session = remoteDesktopSession();
    const QString interface = remoteDesktopService + QStringLiteral(".Session");
    for (const bool pressed : {true, false}) {
        const QDBusMessage button = callBus(remoteDesktopService, session, interface,
                                            QStringLiteral("NotifyPointerButton"), {int(BTN_LEFT), pressed});
        ASSERT_EQ(button.type(), QDBusMessage::ReplyMessage) << button.errorMessage().toStdString();
    }
}

std::optional<QJsonValue> shellEval(const QString& expression)
{
    const QDBusMessage reply = callBus(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                       QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"), {expression});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 ||
        !reply.arguments().at(0).toBool())
        return std::nullopt;
    // The shell answers with the JSON text of the value (nothing for undefined).
    const QJsonDocument answer = QJsonDocument::fromJson("[" + reply.arguments().at(1).toString().toUtf8() + "]");
    return answer.array().isEmpty() ? QJsonValue() : answer.array().at(0);
}

std::vector<ShellWindow> shellWindows()
{
    // The shell's answer is the JSON text of its value.
    const std::optional<QJsonValue> answer = shellEval(QStringLiteral(
        "global.get_window_actors().map(a => a.meta_window).map(w => {"
        "const r = w.get_frame_rect(); return {wmClass: w.get_wm_class() || '', title: w.get_title() || '',"
        "x: r.x, y: r.y, width: r.width, height: r.height, focused: w.has_focus()}; })"));
    std::vector<ShellWindow> windows;
    if (!answer)
        return windows;
    for (const QJsonValue& value : answer->toArray()) {
        const QJsonObject window = value.toObject();
        windows.push_back(
            {window.value(QStringLiteral("wmClass")).toString(), window.value(QStringLiteral("title")).toString(),
             QRect(window.value(QStringLiteral("x")).toInt(), window.value(QStringLiteral("y")).toInt(),
                   window.value(QStringLiteral("width")).toInt(), window.value(QStringLiteral("height")).toInt()),
             window.value(QStringLiteral("focused")).toBool()});
    }
    return windows;
}

QString focusedWindowClass()
{
    return shellEval(QStringLiteral("global.display.focus_window ? global.display.focus_window.get_wm_class() : ''"))
        .value_or(QJsonValue())
        .toString();
}

QRect monitorArea()
{
    const QJsonArray area =
        shellEval(QStringLiteral("const g = global.display.get_monitor_geometry(0); [g.x, g.y, g.width, g.height]"))
            .value_or(QJsonValue())
            .toArray();
    if (area.size() != 4)
        return {};
    return QRect(area[0].toInt(), area[1].toInt(), area[2].toInt(), area[3].toInt());
}

QImage screenshot()
{
    const QString file = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")) + QStringLiteral("/screen.png");
    const QDBusMessage reply =
        callBus(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"), {false, false, file});
    if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
        return {};
    QImage image(file);
    QFile::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
}

std::vector<std::filesystem::path> treeSelection()
{
    const std::optional<wayland::AtspiSelection::Reading> reading = wayland::AtspiSelection::read();
    if (!reading || !reading->fileManagerInFront || !reading->paths)
        return {};
    return *reading->paths;
}

std::vector<ShellWindow> morphlaneWindows()
{
    std::vector<ShellWindow> windows = shellWindows();
    std::erase_if(windows, [](const ShellWindow& window) { return window.wmClass != morphlaneClass; });
    return windows;
}

void startMorphlaneWithoutWindows(QProcess& morphlane)
{
    startMorphlane(morphlane);
    if (testing::Test::HasFatalFailure())
        return;
    // Without a tray the drop window opens at start; the ready message comes and goes by itself.
    ASSERT_TRUE(waitUntil([] { return !morphlaneWindows().empty(); }, 60000));
    settle(3000);
    ASSERT_TRUE(shellEval(QStringLiteral("global.get_window_actors().map(a => a.meta_window)"
                                         ".filter(w => w.get_wm_class() == 'morphlane')"
                                         ".forEach(w => w.delete(global.get_current_time()))")));
    ASSERT_TRUE(waitUntil([] { return morphlaneWindows().empty(); }, 60000));
}

NautilusWindow::NautilusWindow(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& selected)
    : m_process(std::make_unique<QProcess>())
{
    // A window of its own (--new-window) in a process of its own, ended with the object.
    QStringList arguments{QStringLiteral("--new-window")};
    if (selected.empty())
        arguments << QString::fromStdString(folder.string());
    else
        arguments << QStringLiteral("--select");
    for (const std::filesystem::path& item : selected)
        arguments << QString::fromStdString(item.string());
    m_process->setProgram(QStringLiteral("nautilus"));
    m_process->setArguments(arguments);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start();
}

NautilusWindow::~NautilusWindow()
{
    run(QStringLiteral("nautilus"), {QStringLiteral("--quit")});
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

void NautilusWindow::selectAll()
{
    pressKeys({KEY_X});
    settle(700);
    pressKeys({KEY_ESC});
    settle(500);
    pressKeys({KEY_LEFTCTRL, KEY_A});
}

bool NautilusWindow::waitFocused()
{
    return waitUntil([] { return focusedWindowClass() == QLatin1String("org.gnome.Nautilus"); }, 60000);
}

} // namespace morphlane::test
