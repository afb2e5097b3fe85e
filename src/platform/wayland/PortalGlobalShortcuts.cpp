#include "wayland/PortalGlobalShortcuts.h"

#include "wayland/PortalSignals.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace morphlane::wayland {
namespace {

Q_LOGGING_CATEGORY(portalLog, "morphlane.platform.portal")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QString pathText(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

QString PortalGlobalShortcuts::shortcutId()
{
    return QStringLiteral("trigger");
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    registerPortalTypes();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() = default;

void PortalGlobalShortcuts::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

QString PortalGlobalShortcuts::nextToken()
{
    return QStringLiteral("morphlane%1").arg(++m_tokens);
}

void PortalGlobalShortcuts::probe()
{
    if (!m_bus.isConnected()) {
        setState(State::unavailable);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({shortcutsInterface, QStringLiteral("version")});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            qCInfo(portalLog) << "no GlobalShortcuts portal:" << reply.error().message();
            setState(State::unavailable);
            return;
        }
        // Signals and requests go to the portal's unique name: no owner lookup that would wait for the bus.
        m_portalName = reply.reply().service();
        setState(State::available);
        if (m_bindWanted)
            bind(m_preferredTrigger);
    });
}

void PortalGlobalShortcuts::bind(const QString& preferredTrigger)
{
    m_preferredTrigger = preferredTrigger;
    m_bindWanted = true;
    // Before the portal answered the probe, and while a request is on its way, the wish waits for its turn.
    if (m_state == State::probing || m_state == State::binding || m_state == State::unavailable)
        return;
    m_bindWanted = false;
    if (m_session.isEmpty())
        createSession();
    else
        sendBinding();
}

void PortalGlobalShortcuts::request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                                    ResponseHandler handler)
{
    setState(State::binding);
    callPortalRequest(
        m_bus, m_portalName, shortcutsInterface, method, arguments, token, this,
        [this, handler](uint response, const QVariantMap& results) { (this->*handler)(response, results); },
        [this](const QString& error) {
            qCWarning(portalLog) << "GlobalShortcuts request failed:" << error;
            setState(State::refused);
        });
}

PortalShortcutList PortalGlobalShortcuts::shortcuts() const
{
    QVariantMap properties{
        {QStringLiteral("description"), QStringLiteral("Convert the files selected in the file manager")}};
    if (!m_preferredTrigger.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), m_preferredTrigger);
    return {{shortcutId(), properties}};
}

void PortalGlobalShortcuts::createSession()
{
    if (!m_signals) {
        m_signals = std::make_unique<PortalShortcutSignals>(m_portalName, m_bus);
        connect(m_signals.get(), &PortalShortcutSignals::Activated, this,
                [this](const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
                    shortcutActivated(session, id);
                });
        connect(m_signals.get(), &PortalShortcutSignals::ShortcutsChanged, this,
                [this](const QDBusObjectPath& session, const PortalShortcutList& shortcuts) {
                    if (session.path() == m_session)
                        takeDescription(QVariant::fromValue(shortcuts));
                });
    }
    // KDE's backend (xdg-desktop-portal-kde 5.27) registers a session's shortcuts with the desktop only from a
    // "shortcuts" option of CreateSession, which the interface does not define; other backends ignore it.
    const QVariantMap options{{QStringLiteral("handle_token"), nextToken()},
                              {QStringLiteral("session_handle_token"), QStringLiteral("morphlane")},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts())}};
    request(QStringLiteral("CreateSession"), {options}, options.value(QStringLiteral("handle_token")).toString(),
            &PortalGlobalShortcuts::sessionCreated);
}

void PortalGlobalShortcuts::sessionCreated(uint response, const QVariantMap& results)
{
    m_session = response == 0 ? pathText(results.value(QStringLiteral("session_handle"))) : QString();
    if (m_session.isEmpty()) {
        setState(State::refused);
        return;
    }
    sendBinding();
}

void PortalGlobalShortcuts::sendBinding()
{
    const QString token = nextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts()), QString(), options},
            token, &PortalGlobalShortcuts::bindingAnswered);
}

void PortalGlobalShortcuts::bindingAnswered(uint response, const QVariantMap& results)
{
    if (response != 0) {
        setState(State::refused);
    } else {
        takeDescription(results.value(QStringLiteral("shortcuts")));
        setState(State::bound);
    }
    // A shortcut changed while this request was on its way is bound now.
    if (m_bindWanted)
        bind(m_preferredTrigger);
}

void PortalGlobalShortcuts::takeDescription(const QVariant& shortcuts)
{
    PortalShortcutList list;
    if (shortcuts.canConvert<PortalShortcutList>() && shortcuts.userType() == qMetaTypeId<PortalShortcutList>())
        list = shortcuts.value<PortalShortcutList>();
    else if (shortcuts.canConvert<QDBusArgument>())
        shortcuts.value<QDBusArgument>() >> list;
    for (const PortalShortcut& shortcut : list)
        if (shortcut.id == shortcutId()) {
            m_triggerDescription = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
            Q_EMIT stateChanged();
        }
}

void PortalGlobalShortcuts::shortcutActivated(const QDBusObjectPath& session, const QString& id)
{
    if (session.path() == m_session && id == shortcutId())
        Q_EMIT activated();
}

} // namespace morphlane::wayland
