#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace morphlane::wayland {

/// One shortcut as the GlobalShortcuts portal lists it: its identifier and its properties (a(sa{sv})).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);
/// Registers the list type with QtDBus; safe to call more than once.
void registerPortalTypes();

// The signals of the portal's objects, as Qt signals. Each subscribes with an explicit match rule on the
// object's path and interface, made without a sender (a sender in the rule would have QtDBus look up its owner
// with a call that blocks); a signal is taken only from the portal's unique name and read argument by argument,
// so that a backend's slightly different integer type still counts.

/// A portal request object (org.freedesktop.portal.Request): its one answer.
class PortalRequestSignals final : public QObject {
    Q_OBJECT

public:
    PortalRequestSignals(const QString& portalName, const QString& path, const QDBusConnection& bus);
    ~PortalRequestSignals() override;

Q_SIGNALS:
    void Response(uint response, const QVariantMap& results);

private Q_SLOTS:
    void relay(const QDBusMessage& message);

private:
    QString m_portalName;
    QString m_path;
    QDBusConnection m_bus;
};

/// Calls `method` of the portal's `interface` at its desktop object with `arguments`, whose options carry `token`
/// as their `handle_token`, without waiting: the request's one answer (its Response signal) goes to `answered`, a
/// call the portal refuses to `failed`, on the GUI thread and only while `context` lives.
void callPortalRequest(const QDBusConnection& bus, const QString& portalName, const QString& interface,
                       const QString& method, const QList<QVariant>& arguments, const QString& token, QObject* context,
                       std::function<void(uint response, const QVariantMap& results)> answered,
                       std::function<void(const QString& error)> failed);

/// The portal's GlobalShortcuts interface: a bound shortcut used, or the bindings changed by the user.
class PortalShortcutSignals final : public QObject {
    Q_OBJECT

public:
    PortalShortcutSignals(const QString& portalName, const QDBusConnection& bus);
    ~PortalShortcutSignals() override;

    /// Whether the bus took both subscriptions.
    bool isSubscribed() const { return m_subscribed; }

Q_SIGNALS:
    void Activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);
    void ShortcutsChanged(const QDBusObjectPath& session, const morphlane::wayland::PortalShortcutList& shortcuts);

private Q_SLOTS:
    void relayActivated(const QDBusMessage& message);
    void relayShortcutsChanged(const QDBusMessage& message);

private:
    QString m_portalName;
    QDBusConnection m_bus;
    bool m_subscribed = false;
};

} // namespace morphlane::wayland

Q_DECLARE_METATYPE(morphlane::wayland::PortalShortcut)
Q_DECLARE_METATYPE(morphlane::wayland::PortalShortcutList)
