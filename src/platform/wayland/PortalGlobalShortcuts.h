#pragma once

#include "wayland/PortalSignals.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace morphlane::wayland {

/// The trigger bound through the desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts):
/// one session of this process holding one shortcut, "trigger", bound with the stored shortcut as its preferred
/// trigger; the desktop may ask the user to confirm or choose another key, and says what it bound. Every call to
/// the portal is asynchronous (the portal answers a request with a Response signal on a request object), so
/// nothing here waits for the bus. GUI thread only.
class PortalGlobalShortcuts final : public QObject {
    Q_OBJECT

public:
    enum class State {
        /// Not asked yet, or the question is on its way.
        probing,
        /// The session bus has no portal, or the portal has no GlobalShortcuts.
        unavailable,
        /// The portal offers GlobalShortcuts; nothing bound (yet).
        available,
        /// A session or a binding request is on its way.
        binding,
        /// The desktop bound the trigger (`triggerDescription` says how, when it says).
        bound,
        /// The desktop refused the session or the binding, or the user cancelled its dialog.
        refused,
    };

    /// The shortcut's identifier inside the session.
    static QString shortcutId();

    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;
    PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
    PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

    /// Asks the portal whether it offers GlobalShortcuts; `stateChanged` follows with `available` or
    /// `unavailable`.
    void probe();
    /// Binds the trigger with `preferredTrigger` (the freedesktop shortcuts notation, "CTRL+ALT+space"; empty
    /// lets the desktop choose), creating the session first when there is none. Only once the portal is known
    /// to be available; a later call rebinds.
    void bind(const QString& preferredTrigger);

    State state() const { return m_state; }
    /// How the desktop says the trigger is used ("Ctrl+Alt+Space"); empty until it said so.
    QString triggerDescription() const { return m_triggerDescription; }
    /// The session's object path; empty before the portal created it.
    QString sessionHandle() const { return m_session; }

Q_SIGNALS:
    void stateChanged();
    /// The user used the bound shortcut.
    void activated();

private:
    using ResponseHandler = void (PortalGlobalShortcuts::*)(uint response, const QVariantMap& results);
    void request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                 ResponseHandler handler);
    PortalShortcutList shortcuts() const;
    void createSession();
    void sendBinding();
    void sessionCreated(uint response, const QVariantMap& results);
    void bindingAnswered(uint response, const QVariantMap& results);
    void shortcutActivated(const QDBusObjectPath& session, const QString& id);
    void takeDescription(const QVariant& shortcuts);
    void setState(State state);
    QString nextToken();

    QDBusConnection m_bus;
    State m_state = State::probing;
    QString m_portalName;
    QString m_session;
    QString m_preferredTrigger;
    QString m_triggerDescription;
    bool m_bindWanted = false;
    int m_tokens = 0;
    std::unique_ptr<PortalShortcutSignals> m_signals;
};

} // namespace morphlane::wayland
