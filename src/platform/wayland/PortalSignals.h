#pragma once

#include <QDBusAbstractInterface>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <QVariantMap>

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

// The signals of the portal's objects, as Qt signals: QtDBus relays a D-Bus signal to the Qt signal of the same
// name and arguments once something connects to it. Each is made on the portal's unique bus name, so that no
// owner lookup blocks.

/// A portal request object (org.freedesktop.portal.Request): its one answer.
class PortalRequestSignals final : public QDBusAbstractInterface {
    Q_OBJECT

public:
    PortalRequestSignals(const QString& portalName, const QString& path, const QDBusConnection& bus);

Q_SIGNALS:
    void Response(uint response, const QVariantMap& results);
};

/// The portal's GlobalShortcuts interface: a bound shortcut used, or the bindings changed by the user.
class PortalShortcutSignals final : public QDBusAbstractInterface {
    Q_OBJECT

public:
    PortalShortcutSignals(const QString& portalName, const QDBusConnection& bus);

Q_SIGNALS:
    void Activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);
    void ShortcutsChanged(const QDBusObjectPath& session, const morphlane::wayland::PortalShortcutList& shortcuts);
};

} // namespace morphlane::wayland

Q_DECLARE_METATYPE(morphlane::wayland::PortalShortcut)
Q_DECLARE_METATYPE(morphlane::wayland::PortalShortcutList)
