#include "desktop/DesktopPreviewer.h"

#include "platform/PathText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QUrl>

#include <functional>

namespace morphlane {

namespace {

const QString previewerService = QStringLiteral("org.gnome.NautilusPreviewer");
const QString previewerPath = QStringLiteral("/org/gnome/NautilusPreviewer");

void openWithDefaultApplication(const QString& opener, const QString& file)
{
    // An argument list, never a shell: the file name reaches the opener as one argument, whatever it holds.
    QProcess process;
    process.setProgram(opener);
    process.setArguments({file});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

// Calls ShowFile on the previewer's current interface, then on its older one; `fallback` runs when
// neither answers (also when the previewer is neither running nor can be started: the bus answers
// ServiceUnknown at once).
void showInPreviewer(QDBusConnection bus, const QString& uri, std::function<void()> fallback)
{
    QDBusMessage current = QDBusMessage::createMethodCall(
        previewerService, previewerPath, QStringLiteral("org.gnome.NautilusPreviewer2"), QStringLiteral("ShowFile"));
    current << uri << QString() << false;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(current));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [bus, uri, fallback](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!w->isError())
            return;
        QDBusMessage older = QDBusMessage::createMethodCall(previewerService, previewerPath, previewerService,
                                                            QStringLiteral("ShowFile"));
        older << uri << 0 << false;
        auto* second = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(older));
        QObject::connect(second, &QDBusPendingCallWatcher::finished, [fallback](QDBusPendingCallWatcher* s) {
            s->deleteLater();
            if (s->isError())
                fallback();
        });
    });
}

} // namespace

DesktopPreviewer::DesktopPreviewer(QString opener)
    : m_opener(std::move(opener))
{
}

void DesktopPreviewer::preview(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return;
    const QString first = pathText(files.front());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithDefaultApplication(m_opener, first);
        return;
    }
    const QString opener = m_opener;
    showInPreviewer(bus, QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded),
                    [opener, first] { openWithDefaultApplication(opener, first); });
}

} // namespace morphlane
