#include "wayland/PortalSignals.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

namespace morphlane::wayland {

namespace {

Q_LOGGING_CATEGORY(signalLog, "morphlane.platform.portal")

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

/// A QtDBus value as the type asked for: plain values come as themselves, containers as a QDBusArgument.
template <typename T> T argumentAs(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>() && value.userType() == qMetaTypeId<QDBusArgument>()) {
        T result;
        value.value<QDBusArgument>() >> result;
        return result;
    }
    return value.value<T>();
}

QDBusObjectPath pathOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>();
    return QDBusObjectPath(value.toString());
}

bool subscribe(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name,
               QObject* receiver, const char* slot)
{
    if (bus.connect(QString(), path, interface, name, receiver, slot))
        return true;
    qCWarning(signalLog) << "cannot listen to" << interface << name << "at" << path << bus.lastError().message();
    return false;
}

} // namespace

void callPortalRequest(const QDBusConnection& bus, const QString& portalName, const QString& interface,
                       const QString& method, const QList<QVariant>& arguments, const QString& token, QObject* context,
                       std::function<void(uint response, const QVariantMap& results)> answered,
                       std::function<void(const QString& error)> failed)
{
    // The answer comes as a Response signal on a request object whose path the token makes known in advance:
    // listen there before asking, so that an answer cannot come first.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = desktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // The one listener of this request; replaced when the portal answers on another path.
    auto listener = std::make_shared<QPointer<PortalRequestSignals>>();
    auto listen = [=](const QString& at) {
        delete listener->data();
        auto* signals = new PortalRequestSignals(portalName, at, bus);
        signals->setParent(context);
        *listener = signals;
        QObject::connect(signals, &PortalRequestSignals::Response, context,
                         [signals, answered](uint response, const QVariantMap& results) {
                             // The request object is gone once it answered.
                             signals->deleteLater();
                             answered(response, results);
                         });
    };
    listen(path);

    QDBusMessage call = QDBusMessage::createMethodCall(portalName, desktopPath, interface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [=](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            delete listener->data();
            failed(reply.error().message());
            return;
        }
        // A portal older than the handle tokens answers on a path of its own choosing.
        if (reply.value().path() != path && !listener->isNull())
            listen(reply.value().path());
    });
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
    : m_portalName(portalName)
    , m_path(path)
    , m_bus(bus)
{
    subscribe(m_bus, m_path, requestInterface, QStringLiteral("Response"), this, SLOT(relay(QDBusMessage)));
}

PortalRequestSignals::~PortalRequestSignals()
{
    m_bus.disconnect(QString(), m_path, requestInterface, QStringLiteral("Response"), this, SLOT(relay(QDBusMessage)));
}

void PortalRequestSignals::relay(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.service() != m_portalName || arguments.size() < 2)
        return;
    Q_EMIT Response(arguments.at(0).toUInt(), argumentAs<QVariantMap>(arguments.at(1)));
}

PortalShortcutSignals::PortalShortcutSignals(const QString& portalName, const QDBusConnection& bus)
    : m_portalName(portalName)
    , m_bus(bus)
{
    registerPortalTypes();
    const bool activated = subscribe(m_bus, desktopPath, shortcutsInterface, QStringLiteral("Activated"), this,
                                     SLOT(relayActivated(QDBusMessage)));
    const bool changed = subscribe(m_bus, desktopPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                                   SLOT(relayShortcutsChanged(QDBusMessage)));
    m_subscribed = activated && changed;
}

PortalShortcutSignals::~PortalShortcutSignals()
{
    m_bus.disconnect(QString(), desktopPath, shortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(relayActivated(QDBusMessage)));
    m_bus.disconnect(QString(), desktopPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(relayShortcutsChanged(QDBusMessage)));
}

void PortalShortcutSignals::relayActivated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.service() != m_portalName || arguments.size() < 2)
        return;
    Q_EMIT Activated(pathOf(arguments.at(0)), arguments.at(1).toString(), arguments.value(2).toULongLong(),
                     argumentAs<QVariantMap>(arguments.value(3)));
}

void PortalShortcutSignals::relayShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.service() != m_portalName || arguments.size() < 2)
        return;
    Q_EMIT ShortcutsChanged(pathOf(arguments.at(0)), argumentAs<PortalShortcutList>(arguments.at(1)));
}

} // namespace morphlane::wayland
