#include "app/Updates.h"

#include "app/AppInfo.h"
#include "ui/DarkDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QVersionNumber>

namespace morphlane {
namespace {

constexpr int firstCheckDelay = 60 * 1000;
constexpr int checkInterval = 24 * 60 * 60 * 1000;
constexpr int feedTimeout = 20'000;

// A message of the update check, in the dark look of the application's windows; it does not hold up the event
// loop, and goes away when closed.
void tell(QMessageBox::Icon icon, const QString& text)
{
    auto* box = new QMessageBox(icon, QStringLiteral("Morphlane"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    DarkDialog::apply(box);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

UpdateChecker::UpdateChecker(QUrl feed, QString currentVersion, QObject* parent)
    : QObject(parent)
    , m_feed(std::move(feed))
    , m_currentVersion(std::move(currentVersion))
    , m_network(new QNetworkAccessManager(this))
{
}

std::optional<UpdateInfo> UpdateChecker::parseFeed(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    const QJsonValue page = document.object().value(QStringLiteral("page"));
    if (!version.isString() || !page.isString() || QVersionNumber::fromString(version.toString()).isNull())
        return std::nullopt;
    // Only a web page is ever opened from the feed, never a local file or another program's scheme.
    const QUrl pageURL(page.toString(), QUrl::StrictMode);
    if (!pageURL.isValid() || pageURL.scheme() != QLatin1String("https") || pageURL.host().isEmpty())
        return std::nullopt;
    return UpdateInfo{version.toString(), pageURL};
}

void UpdateChecker::check()
{
    if (m_reply)
        return;
    if (!AppInfo::mayContact(m_feed)) {
        QTimer::singleShot(0, this, &UpdateChecker::failed);
        return;
    }
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(feedTimeout);
    m_reply = m_network->get(request);
    QTimer::singleShot(feedTimeout, m_reply, &QNetworkReply::abort);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] {
        reply->deleteLater();
        m_reply = nullptr;
        const std::optional<UpdateInfo> update =
            reply->error() == QNetworkReply::NoError ? parseFeed(reply->read(1 << 20)) : std::nullopt;
        if (!update)
            Q_EMIT failed();
        else if (QVersionNumber::fromString(update->version) > QVersionNumber::fromString(m_currentVersion))
            Q_EMIT updateAvailable(*update);
        else
            Q_EMIT upToDate();
    });
}

Updates& Updates::shared()
{
    static Updates* updates = new Updates;
    return *updates;
}

bool Updates::isDev()
{
    return AppInfo::isDevelopmentBuild();
}

Updates::Updates()
    : m_checker(new UpdateChecker(AppInfo::updateFeed(), AppInfo::version(), this))
    , m_timer(new QTimer(this))
    , m_started(!isDev())
{
    connect(m_checker, &UpdateChecker::updateAvailable, this, &Updates::offer);
    connect(m_checker, &UpdateChecker::upToDate, this, [this] {
        if (std::exchange(m_userAsked, false))
            tell(QMessageBox::Information,
                 QStringLiteral("You're up to date: Morphlane %1 is the newest version.").arg(AppInfo::version()));
    });
    connect(m_checker, &UpdateChecker::failed, this, [this] {
        // Checks the updater makes by itself fail silently; the user who asked is told.
        if (std::exchange(m_userAsked, false))
            tell(QMessageBox::Warning, QStringLiteral("Couldn't check for updates."));
    });
    if (!m_started)
        return;
    connect(m_timer, &QTimer::timeout, m_checker, &UpdateChecker::check);
    QTimer::singleShot(firstCheckDelay, m_checker, &UpdateChecker::check);
    m_timer->start(checkInterval);
}

void Updates::checkForUpdates()
{
    m_userAsked = true;
    m_checker->check();
}

void Updates::offer(const UpdateInfo& update)
{
    m_userAsked = false;
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Morphlane"),
        QStringLiteral("Morphlane %1 is available (you have %2).").arg(update.version, AppInfo::version()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    DarkDialog::apply(box);
    QPushButton* download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::finished, box, [box, download, page = update.page] {
        if (box->clickedButton() == download)
            QDesktopServices::openUrl(page);
    });
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace morphlane
