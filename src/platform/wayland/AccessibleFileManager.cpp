#include "wayland/AccessibleFileManager.h"

#include "desktop/FileManagerDBus.h"
#include "platform/LatencyTrace.h"
#include "wayland/AtspiSelection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace morphlane::wayland {

AccessibleFileManager::AccessibleFileManager(std::unique_ptr<FileManager> copying)
    : m_copying(std::move(copying))
{
}

AccessibleFileManager::~AccessibleFileManager() = default;

void AccessibleFileManager::setCopying(std::unique_ptr<FileManager> copying)
{
    m_copying = std::move(copying);
}

FileManager::Selection AccessibleFileManager::fetchSelection()
{
    LatencyTrace::mark("fetch: reading the tree");
    const std::optional<AtspiSelection::Reading> reading = AtspiSelection::read();
    LatencyTrace::mark(!reading                       ? "fetch: the tree did not answer"
                       : !reading->fileManagerInFront ? "fetch: the tree has no file manager in front"
                       : reading->paths               ? "fetch: the tree gave paths"
                                                      : "fetch: a file manager in front, no paths");
    if (reading && reading->fileManagerInFront && reading->paths)
        return Selection{true, *reading->paths};
    if (m_copying)
        return m_copying->fetchSelection();
    // Another window in front has no file selection to give; a file manager whose tree gives no paths cannot be
    // read here at all.
    if (reading && !reading->fileManagerInFront)
        return Selection{true, {}};
    return Selection{false, {}};
}

void AccessibleFileManager::askForAccess()
{
    if (m_copying)
        m_copying->askForAccess();
}

bool AccessibleFileManager::showItems(const std::vector<std::filesystem::path>& items)
{
    return showItemsInFileManager(items);
}

void AccessibleFileManager::probeAccessibilityBus(std::function<void(bool reachable)> answer)
{
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<QString> reply = *call;
                         answer(!reply.isError() && !reply.value().isEmpty());
                     });
}

} // namespace morphlane::wayland
