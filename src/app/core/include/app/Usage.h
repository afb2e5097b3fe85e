#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

class QNetworkAccessManager;
class QTimer;

namespace morphlane {

class Defaults;
class Preferences;

/// A counted kind of action.
enum class UsageAction { image, pdf, document, audio, video, shrink, crop, resize, rotate, mute, merge };

/// The text an action is counted under ("image", "pdf", …, "merge").
QString rawValue(UsageAction action);
/// The action counted under `text` (a file kind's raw value names its conversion); nothing for other texts.
std::optional<UsageAction> usageActionFromRaw(const QString& text);

/// The anonymous usage count. Keeps a lifetime total ("usage.lifetime") and, while sharing is on and the
/// build is not a development build, pending counts per action ("usage.pending") that are posted as JSON
/// to the usage endpoint at most once every three hours, one post at a time, with a 20 s time-out; only
/// what the service accepted is taken off the pending counts. Every failure is silent. Main thread only.
class Usage final : public QObject {
    Q_OBJECT

public:
    struct Config {
        QUrl endpoint;
        QString version;
        bool isDevelopmentBuild = false;
        /// How long a post may take in all, in milliseconds.
        int timeout = 20'000;
    };

    /// The application's counter over `Defaults::standard()` and `Preferences::shared()`.
    static Usage& shared();

    /// A counter over `defaults` and `preferences`, which must outlive it.
    Usage(Defaults& defaults, const Preferences& preferences, Config config, QObject* parent = nullptr);
    ~Usage() override;

    /// Counts one action; nothing for no action (a file of an unsupported kind). Then sends if due.
    void record(std::optional<UsageAction> action);

    /// Posts the pending counts when sharing is on, the build is not a development build, no post is in
    /// flight, something is pending and the last accepted post is at least three hours old.
    void sendIfDue();

    /// One `sendIfDue()` now, then one every hour for the life of the process.
    void start();

    /// The installation's random identifier (a lower-case UUID), made and stored on first use.
    QString installID();

    /// All actions ever recorded.
    qint64 lifetime() const;

    /// Whether a post is in flight.
    bool isSending() const { return m_sending; }

    /// The pending counts as stored.
    std::map<QString, qint64> pending() const;

Q_SIGNALS:
    void lifetimeChanged(qint64 lifetime);
    /// A post started (true) or ended in any way (false).
    void sendingChanged(bool sending);

private:
    void finishPost(const std::map<QString, qint64>& sent, bool accepted);

    Defaults& m_defaults;
    const Preferences& m_preferences;
    Config m_config;
    QNetworkAccessManager* m_network;
    QTimer* m_timer = nullptr;
    bool m_sending = false;
};

} // namespace morphlane
