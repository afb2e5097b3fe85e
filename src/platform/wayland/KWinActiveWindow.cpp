#include "wayland/KWinActiveWindow.h"

#include "FileManagers.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTimer>

namespace morphlane::wayland {

namespace {

Q_LOGGING_CATEGORY(kwinLog, "morphlane.platform.kwin")

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString pluginName = QStringLiteral("morphlane-active-window");
// How often and how long the script is offered again while KWin cannot load it yet: a minute.
constexpr int loadRetryMs = 1000;
constexpr int maxLoadAttempts = 60;

// KWin 5 calls the window a client (`clientActivated`, `activeClient`), KWin 6 a window; the script takes
// whichever the running KWin has. Our own overlays (not a normal window nor a dialog) are reported with our
// process id so that the program can pass them over.
const char* const scriptTemplate = R"js(
var service = "%1";
function text(value) { return value === undefined || value === null ? "" : String(value); }
function report(window) {
    if (!window) {
        callDBus(service, "%2", "%3", "WindowActivated", "", "", "", "", "");
        return;
    }
    callDBus(service, "%2", "%3", "WindowActivated", text(window.resourceClass), text(window.resourceName),
             text(window.desktopFileName), text(window.pid), window.normalWindow || window.dialog ? "1" : "0");
}
var activated = workspace.windowActivated !== undefined ? workspace.windowActivated : workspace.clientActivated;
activated.connect(report);
report(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);
)js";

} // namespace

QString KWinActiveWindow::objectPath()
{
    return QStringLiteral("/org/morphlane/Morphlane/ActiveWindow");
}

QString KWinActiveWindow::scriptText(const QString& service)
{
    return QString::fromLatin1(scriptTemplate)
        .arg(service, objectPath(), QStringLiteral("org.morphlane.Morphlane.ActiveWindow"));
}

KWinActiveWindow::KWinActiveWindow(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_registered = m_bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    if (!m_registered) {
        qCWarning(kwinLog) << "cannot offer" << objectPath() << "on the session bus";
        return;
    }
    loadScript();
}

KWinActiveWindow::~KWinActiveWindow()
{
    if (!m_registered)
        return;
    m_bus.unregisterObject(objectPath());
    // The script would go on calling a name that is gone.
    m_bus.call(
        QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, QStringLiteral("unloadScript"))
            << pluginName,
        QDBus::NoBlock);
}

void KWinActiveWindow::loadScript()
{
    m_script = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/morphlane-kwin-XXXXXX.js"));
    if (!m_script->open() || m_script->write(scriptText(m_bus.baseService()).toUtf8()) < 0 || !m_script->flush()) {
        qCWarning(kwinLog) << "cannot write the KWin script";
        return;
    }
    // A script of ours left by an earlier run goes first; KWin answers the calls in the order they were sent.
    m_bus.call(
        QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, QStringLiteral("unloadScript"))
            << pluginName,
        QDBus::NoBlock);
    const QDBusMessage load =
        QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, QStringLiteral("loadScript"))
        << m_script->fileName() << pluginName;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(load), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<int> reply = *call;
        if (reply.isError() || reply.value() < 0) {
            // KWin names itself on the bus before its scripting object is there (at login, say): ask again.
            qCInfo(kwinLog) << "KWin did not load the script:" << reply.error().message();
            if (++m_loadAttempts < maxLoadAttempts)
                QTimer::singleShot(loadRetryMs, this, &KWinActiveWindow::loadScript);
            return;
        }
        startScript(reply.reply().service());
    });
}

void KWinActiveWindow::startScript(const QString& kwinName)
{
    m_kwinName = kwinName;
    // `start` runs every script loaded and not yet running (ours). KWin answers at once and reads the file on a
    // worker thread afterwards; a file gone by then gives an empty script, which KWin drops without a word. The
    // file stays until the script's first report says it runs.
    const QDBusMessage start =
        QDBusMessage::createMethodCall(kwinName, scriptingPath, scriptingInterface, QStringLiteral("start"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(start), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError())
            qCInfo(kwinLog) << "KWin did not start the script:" << call->error().message();
    });
}

void KWinActiveWindow::WindowActivated(const QString& resourceClass, const QString& resourceName,
                                       const QString& desktopFileName, const QString& pid, const QString& managed)
{
    // Only KWin speaks for the window in front.
    if (!calledFromDBus() || m_kwinName.isEmpty() || message().service() != m_kwinName)
        return;
    // Our own overlay (the quick panel) takes the keyboard without changing which application is in front.
    if (managed != QLatin1String("1") && pid == QString::number(QCoreApplication::applicationPid()))
        return;
    const auto named = [](const QString& name) {
        const std::string text = name.toStdString();
        return !text.empty() && isFileManagerWindowClass(text, text);
    };
    m_fileManager = named(resourceClass) || named(resourceName) || named(desktopFileName);
    m_reported = true;
    m_script.reset();
    for (const auto& observer : m_observers)
        observer();
}

bool KWinActiveWindow::isFileManagerFrontmost()
{
    return m_reported && m_fileManager;
}

void KWinActiveWindow::addActivationObserver(std::function<void()> changed)
{
    m_observers.push_back(std::move(changed));
}

} // namespace morphlane::wayland
