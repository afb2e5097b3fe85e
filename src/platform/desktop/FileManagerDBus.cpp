#include "desktop/FileManagerDBus.h"

#include "platform/PathText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

namespace morphlane {

bool showItemsInFileManager(const std::vector<std::filesystem::path>& items)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || items.empty())
        return false;
    QStringList uris;
    for (const auto& item : items)
        uris << QUrl::fromLocalFile(pathText(item)).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The reply is not awaited; the bus starts the file manager when none runs.
    return bus.send(call);
}

} // namespace morphlane
