#include "X11Session.h"

#include "platform/ActiveApplication.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <X11/XKBlib.h>

namespace morphlane::test {

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(run(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

unsigned modifiersInEffect()
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    XkbStateRec state{};
    if (!display || XkbGetState(display.get(), XkbUseCoreKbd, &state) != Success)
        return ~0u;
    return state.base_mods | state.latched_mods;
}

bool OtherWindow::activate()
{
    if (!isVisible()) {
        resize(200, 120);
        show();
    }
    requestActivate();
    return waitUntil([this] { return QGuiApplication::focusWindow() == this && !fileManagerFrontmost(); });
}

void OtherWindow::keyPressEvent(QKeyEvent* event)
{
    keys.push_back({event->key(), event->modifiers()});
}

FileManagerWindow::FileManagerWindow(const std::filesystem::path& folder, const QString& program)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProgram(program);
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

qint64 FileManagerWindow::processId() const
{
    return m_process->processId();
}

bool FileManagerWindow::waitFrontmost()
{
    return waitUntil([] { return fileManagerFrontmost(); }, 60000);
}

bool FileManagerWindow::activate()
{
    QByteArray ids;
    if (run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "Thunar"}, &ids) != 0)
        return false;
    const QList<QByteArray> lines = ids.trimmed().split('\n');
    if (lines.isEmpty() || lines.last().isEmpty())
        return false;
    if (run(QStringLiteral("xdotool"), {"windowactivate", QString::fromLatin1(lines.last())}) != 0)
        return false;
    return waitFrontmost();
}

int windowCount(const QString& className)
{
    QByteArray ids;
    // xdotool fails when it finds nothing.
    if (run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", className}, &ids) != 0)
        return 0;
    return static_cast<int>(ids.trimmed().split('\n').size());
}

bool fileManagerFrontmost()
{
    return Platform::instance().activeApplication().isFileManagerFrontmost();
}

} // namespace morphlane::test
