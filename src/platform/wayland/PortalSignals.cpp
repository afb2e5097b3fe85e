#include "wayland/PortalSignals.h"

#include <QDBusMetaType>

namespace morphlane::wayland {

namespace {
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerPortalTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

PortalRequestSignals::PortalRequestSignals(const QString& portalName, const QString& path, const QDBusConnection& bus)
    : QDBusAbstractInterface(portalName, path, "org.freedesktop.portal.Request", bus, nullptr)
{
}

PortalShortcutSignals::PortalShortcutSignals(const QString& portalName, const QDBusConnection& bus)
    : QDBusAbstractInterface(portalName, desktopPath, "org.freedesktop.portal.GlobalShortcuts", bus, nullptr)
{
    registerPortalTypes();
}

} // namespace morphlane::wayland
