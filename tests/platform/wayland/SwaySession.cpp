#include "SwaySession.h"

#include "EventLoopWait.h"
#include "wayland/SwayIpc.h"
#include "wayland/VirtualKeyboard.h"
#include "wayland/WaylandConnection.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>

#include <gtest/gtest.h>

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
