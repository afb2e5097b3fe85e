#pragma once

#include "wayland/ShortcutKeyboard.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace morphlane::wayland {

/// The keyboard of a remote-desktop session of the desktop's RemoteDesktop portal (GNOME's backend hands it to
/// Mutter): the desktop asks the user once, in its own dialog, whether this program may type; the session it
/// grants is kept while the program runs (a portal of version 2 or later also gives a restore token, kept in the
/// settings file, so that later runs are not asked again). Every call to the bus is asynchronous. GUI thread only.
class PortalKeyboard final : public QObject, public ShortcutKeyboard {
    Q_OBJECT

public:
    enum class State {
        probing,     ///< asking the portal what it offers
        unavailable, ///< no portal, or one without a keyboard
        idle,        ///< offered; no session yet
        asking,      ///< the session's requests are on their way (the desktop may be asking the user)
        granted,     ///< a started session with a keyboard
        refused,     ///< the user said no (asked again at the next request)
    };

    explicit PortalKeyboard(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalKeyboard() override;

    State state() const { return m_state; }

    /// True unless the portal is known to be missing or keyboard-less.
    bool isValid() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    bool asksUser() const override { return true; }
    /// Sends the shortcut through the granted session (nothing without one).
    void sendControlShortcut(std::uint32_t evdevKey) override;

    /// The settings key of the restore token.
    static QString restoreTokenKey();

Q_SIGNALS:
    void stateChanged();

private Q_SLOTS:
    void sessionClosed();

private:
    void setState(State state);
    void probe();
    void createSession();
    void selectDevices();
    void start();
    void finish(bool granted);
    void closeSession();
    QString nextToken();
    void request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                 void (PortalKeyboard::*answered)(uint, const QVariantMap&));
    void sessionCreated(uint response, const QVariantMap& results);
    void devicesSelected(uint response, const QVariantMap& results);
    void started(uint response, const QVariantMap& results);
    void sendNextKey();

    QDBusConnection m_bus;
    QString m_portalName;
    State m_state = State::probing;
    uint m_version = 0;
    QString m_session;
    int m_tokens = 0;
    std::vector<std::function<void(bool)>> m_waiting;
    /// Keys still to send (Linux input code, pressed), and whether one is on its way.
    std::deque<std::pair<std::uint32_t, bool>> m_keys;
    bool m_keyOnItsWay = false;
};

} // namespace morphlane::wayland
