#include "wayland/PortalKeyboard.h"

#include "wayland/PortalSignals.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QSettings>

#include <linux/input-event-codes.h>

namespace morphlane::wayland {
namespace {

Q_LOGGING_CATEGORY(remoteLog, "morphlane.platform.portal")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr uint keyboardDevice = 1;
/// Keep the grant until the user takes it back (portal version 2 and later).
constexpr uint persistUntilRevoked = 2;

QString pathText(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QSettings store()
{
    return QSettings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
}

} // namespace

QString PortalKeyboard::restoreTokenKey()
{
    return QStringLiteral("remoteDesktop/restoreToken");
}

PortalKeyboard::PortalKeyboard(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    probe();
}

PortalKeyboard::~PortalKeyboard()
{
    // The desktop stops showing that this program may type.
    closeSession();
}

void PortalKeyboard::closeSession()
{
    if (m_session.isEmpty())
        return;
    // Without an answer: a session the portal ended already just gives an error nobody reads.
    m_bus.asyncCall(QDBusMessage::createMethodCall(
        m_portalName, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
}

bool PortalKeyboard::isValid() const
{
    return m_state != State::unavailable;
}

void PortalKeyboard::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

QString PortalKeyboard::nextToken()
{
    return QStringLiteral("morphlane_keys%1").arg(++m_tokens);
}

void PortalKeyboard::probe()
{
    if (!m_bus.isConnected()) {
        setState(State::unavailable);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    get.setArguments({remoteInterface});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *call;
        const QVariantMap properties = reply.isError() ? QVariantMap() : reply.value();
        if (reply.isError() || !(properties.value(QStringLiteral("AvailableDeviceTypes")).toUInt() & keyboardDevice)) {
            qCInfo(remoteLog) << "no RemoteDesktop portal with a keyboard"
                              << (reply.isError() ? reply.error().message() : QString());
            setState(State::unavailable);
            finish(false);
            return;
        }
        // Requests go to the portal's unique name: no owner lookup that would wait for the bus.
        m_portalName = reply.reply().service();
        m_version = properties.value(QStringLiteral("version")).toUInt();
        setState(State::idle);
        if (!m_waiting.empty())
            createSession();
    });
}

void PortalKeyboard::requestAccess(std::function<void(bool granted)> answer)
{
    switch (m_state) {
    case State::granted: answer(true); return;
    case State::unavailable: answer(false); return;
    case State::probing:
    case State::asking: m_waiting.push_back(std::move(answer)); return;
    case State::idle:
    case State::refused:
        m_waiting.push_back(std::move(answer));
        createSession();
        return;
    }
}

void PortalKeyboard::finish(bool granted)
{
    std::vector<std::function<void(bool)>> waiting;
    waiting.swap(m_waiting);
    for (auto& answer : waiting)
        answer(granted);
}

void PortalKeyboard::request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                             void (PortalKeyboard::*answered)(uint, const QVariantMap&))
{
    callPortalRequest(
        m_bus, m_portalName, remoteInterface, method, arguments, token, this,
        [this, answered](uint response, const QVariantMap& results) { (this->*answered)(response, results); },
        [this, method](const QString& error) {
            qCWarning(remoteLog) << "RemoteDesktop" << method << "failed:" << error;
            m_session.clear();
            setState(State::refused);
            finish(false);
        });
}

void PortalKeyboard::createSession()
{
    setState(State::asking);
    const QString token = nextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), QStringLiteral("morphlane_keys")}};
    request(QStringLiteral("CreateSession"), {options}, token, &PortalKeyboard::sessionCreated);
}

void PortalKeyboard::sessionCreated(uint response, const QVariantMap& results)
{
    m_session = response == 0 ? pathText(results.value(QStringLiteral("session_handle"))) : QString();
    if (m_session.isEmpty()) {
        setState(State::refused);
        finish(false);
        return;
    }
    // The user may end the session from the desktop's own indicator: the next request asks again.
    m_bus.connect(QString(), m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                  this, SLOT(sessionClosed()));
    selectDevices();
}

void PortalKeyboard::selectDevices()
{
    const QString token = nextToken();
    QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("types"), keyboardDevice}};
    if (m_version >= 2) {
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        const QString restoreToken = store().value(restoreTokenKey()).toString();
        if (!restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), restoreToken);
    }
    request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(m_session)), options}, token,
            &PortalKeyboard::devicesSelected);
}

void PortalKeyboard::devicesSelected(uint response, const QVariantMap&)
{
    if (response != 0) {
        closeSession();
        sessionClosed();
        return;
    }
    start();
}

void PortalKeyboard::start()
{
    const QString token = nextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), options}, token,
            &PortalKeyboard::started);
}

void PortalKeyboard::started(uint response, const QVariantMap& results)
{
    const bool keyboard = results.value(QStringLiteral("devices")).toUInt() & keyboardDevice;
    if (response != 0 || !keyboard) {
        qCInfo(remoteLog) << "the desktop refused the keyboard, response" << response;
        // A session without the keyboard is of no use; a refused one is ended too.
        closeSession();
        sessionClosed();
        return;
    }
    // A grant the user may keep: the next run asks with this token instead of showing the dialog again.
    const QString restoreToken = results.value(QStringLiteral("restore_token")).toString();
    if (!restoreToken.isEmpty()) {
        QSettings settings = store();
        settings.setValue(restoreTokenKey(), restoreToken);
        settings.sync();
    }
    setState(State::granted);
    finish(true);
}

void PortalKeyboard::sessionClosed()
{
    const bool wasGranted = m_state == State::granted;
    if (!m_session.isEmpty())
        m_bus.disconnect(QString(), m_session, QStringLiteral("org.freedesktop.portal.Session"),
                         QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    m_session.clear();
    // Ended from the desktop after a grant: asked again next time; otherwise the user said no.
    setState(wasGranted ? State::idle : State::refused);
    finish(false);
}

void PortalKeyboard::sendNextKey()
{
    if (m_keys.empty() || m_keyOnItsWay || m_state != State::granted) {
        if (m_state != State::granted)
            m_keys.clear();
        return;
    }
    const auto [evdevKey, down] = m_keys.front();
    m_keys.pop_front();
    QDBusMessage call = QDBusMessage::createMethodCall(m_portalName, desktopPath, remoteInterface,
                                                       QStringLiteral("NotifyKeyboardKeycode"));
    call.setArguments(
        {QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap(), int(evdevKey), uint(down ? 1 : 0)});
    // The portal may handle the calls it gets on threads of its own, in any order: each key goes once the one
    // before it has been passed on.
    m_keyOnItsWay = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (answered->isError())
            qCWarning(remoteLog) << "a key did not reach the desktop:" << answered->error().message();
        m_keyOnItsWay = false;
        sendNextKey();
    });
}

void PortalKeyboard::sendControlShortcut(std::uint32_t evdevKey)
{
    if (m_state != State::granted)
        return;
    m_keys.insert(m_keys.end(), {{KEY_LEFTCTRL, true}, {evdevKey, true}, {evdevKey, false}, {KEY_LEFTCTRL, false}});
    sendNextKey();
}

} // namespace morphlane::wayland
