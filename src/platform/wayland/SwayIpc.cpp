#include "wayland/SwayIpc.h"

#include "FileManagers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

#include <chrono>
#include <cstring>

namespace morphlane::wayland {

namespace SwayIpc {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicSize = 6;
constexpr qsizetype headerSize = magicSize + 8;

std::optional<FocusedWindow> findFocused(const QJsonObject& node)
{
    if (node.value(QStringLiteral("focused")).toBool()) {
        const QString type = node.value(QStringLiteral("type")).toString();
        // Only a window can be in front: a focused workspace or output holds no window.
        if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
            return std::nullopt;
        const QJsonObject properties = node.value(QStringLiteral("window_properties")).toObject();
        return FocusedWindow{node.value(QStringLiteral("app_id")).toString(),
                             properties.value(QStringLiteral("instance")).toString(),
                             properties.value(QStringLiteral("class")).toString()};
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(key)).toArray())
            if (auto found = findFocused(child.toObject()))
                return found;
    }
    return std::nullopt;
}

} // namespace

QByteArray encode(std::uint32_t type, const QByteArray& payload)
{
    QByteArray message(magic, magicSize);
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + payload;
}

std::optional<Message> take(QByteArray& buffer)
{
    if (std::memcmp(buffer.constData(), magic, static_cast<std::size_t>(std::min(buffer.size(), magicSize))) != 0) {
        buffer.clear();
        return std::nullopt;
    }
    if (buffer.size() < headerSize)
        return std::nullopt;
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::memcpy(&length, buffer.constData() + magicSize, 4);
    std::memcpy(&type, buffer.constData() + magicSize + 4, 4);
    if (static_cast<std::uint64_t>(buffer.size()) < headerSize + static_cast<std::uint64_t>(length))
        return std::nullopt;
    Message message{type, buffer.mid(headerSize, length)};
    buffer.remove(0, headerSize + length);
    return message;
}

std::optional<FocusedWindow> focusedWindow(const QJsonObject& tree)
{
    return findFocused(tree);
}

std::optional<QByteArray> request(const QString& socketPath, std::uint32_t type, const QByteArray& payload,
                                  int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    };
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(left()))
        return std::nullopt;
    socket.write(encode(type, payload));
    if (!socket.waitForBytesWritten(left()))
        return std::nullopt;
    QByteArray buffer;
    for (;;) {
        if (auto message = take(buffer); message && message->type == type)
            return message->payload;
        if (!socket.waitForReadyRead(left()))
            return std::nullopt;
        buffer += socket.readAll();
    }
}

} // namespace SwayIpc

SwayActiveApplication::SwayActiveApplication(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SwayActiveApplication::~SwayActiveApplication() = default;

QString SwayActiveApplication::socketFromEnvironment()
{
    return qEnvironmentVariable("SWAYSOCK");
}

bool SwayActiveApplication::isFileManagerFrontmost()
{
    const auto answer = SwayIpc::request(m_socketPath, SwayIpc::getTree, {});
    if (!answer)
        return false;
    const auto focused = SwayIpc::focusedWindow(QJsonDocument::fromJson(*answer).object());
    if (!focused)
        return false;
    // A Wayland window names its application by its app id; the file managers use their desktop names there.
    if (!focused->appId.isEmpty())
        return isFileManagerWindowClass(focused->appId.toStdString(), focused->appId.toStdString());
    return isFileManagerWindowClass(focused->instance.toStdString(), focused->windowClass.toStdString());
}

void SwayActiveApplication::addActivationObserver(std::function<void()> changed)
{
    m_observers.push_back(std::move(changed));
    subscribeToFocus();
}

void SwayActiveApplication::subscribeToFocus()
{
    if (m_events)
        return;
    m_events = new QLocalSocket(this);
    connect(m_events, &QLocalSocket::readyRead, this, &SwayActiveApplication::readEvents);
    connect(m_events, &QLocalSocket::connected, this,
            [this] { m_events->write(SwayIpc::encode(SwayIpc::subscribe, R"(["window"])")); });
    m_events->connectToServer(m_socketPath);
}

void SwayActiveApplication::readEvents()
{
    m_buffer += m_events->readAll();
    while (auto message = SwayIpc::take(m_buffer)) {
        if (message->type != SwayIpc::windowEvent)
            continue;
        const QJsonObject event = QJsonDocument::fromJson(message->payload).object();
        if (event.value(QStringLiteral("change")).toString() != QLatin1String("focus"))
            continue;
        // Observers may add observers; walk a copy.
        const auto observers = m_observers;
        for (const auto& observer : observers)
            observer();
    }
}

} // namespace morphlane::wayland
