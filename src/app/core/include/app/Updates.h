#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

class QTimer;

namespace morphlane {

/// What the update feed announces.
struct UpdateInfo {
    QString version;
    /// Where the new version is downloaded (always https).
    QUrl page;
};

/// Reads the update feed, a JSON object {"version": "1.2.0", "page": "https://…"}, and compares its version
/// with the running one. One check at a time; the result arrives as one of the three signals. Main thread.
class UpdateChecker final : public QObject {
    Q_OBJECT

public:
    UpdateChecker(QUrl feed, QString currentVersion, QObject* parent = nullptr);

    /// Starts a check; does nothing while one is running.
    void check();
    bool isChecking() const { return m_reply != nullptr; }

    /// The feed's content; nothing when it is not such an object, the version is not a version number or
    /// the page is not an https address.
    static std::optional<UpdateInfo> parseFeed(const QByteArray& json);

Q_SIGNALS:
    void updateAvailable(const morphlane::UpdateInfo& update);
    void upToDate();
    void failed();

private:
    QUrl m_feed;
    QString m_currentVersion;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
};

/// The application's updater. Outside development builds it checks by itself (a minute after start, then
/// daily) and offers a newer version in a message box; `checkForUpdates()` checks on request and always
/// answers. Created on first use; not in the command-line modes. Main thread.
class Updates final : public QObject {
    Q_OBJECT

public:
    static Updates& shared();
    /// Whether this is a development build (no updater, no usage counts, "DEV" badges).
    static bool isDev();

    /// Checks now and tells the user the outcome.
    void checkForUpdates();
    /// Whether the updater checks by itself.
    bool isStarted() const { return m_started; }

private:
    Updates();
    void offer(const UpdateInfo& update);

    UpdateChecker* m_checker;
    QTimer* m_timer;
    bool m_started;
    bool m_userAsked = false;
};

} // namespace morphlane
