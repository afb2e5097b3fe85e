#include "app/SingleInstance.h"

#include "app/InstanceProtocol.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "morphlane.app.instance")

namespace morphlane {
namespace {

using Clock = std::chrono::steady_clock;

/// Owns one file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class Connect { connected, nobody, error };

/// Connects `fd` to the local socket at `path`. "nobody" covers a missing file and a socket file whose process
/// has gone (ECONNREFUSED): nothing will ever answer there.
Connect connectTo(int fd, const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
        errno = ENAMETOOLONG;
        return Connect::error;
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Connect::connected;
    return errno == ENOENT || errno == ECONNREFUSED ? Connect::nobody : Connect::error;
}

/// Milliseconds left until `deadline`, at least 0.
int remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    pollfd entry{fd, events, 0};
    int result;
    do {
        result = ::poll(&entry, 1, remaining(deadline));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

bool sendAll(int fd, const QByteArray& data, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t n =
            ::send(fd, data.constData() + sent, static_cast<std::size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (n > 0)
            sent += n;
    }
    return true;
}

} // namespace

namespace SingleInstance {

QString socketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/morphlane-%1.socket").arg(::getuid());
}

bool peerIsUser(int fd, uid_t uid)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return false;
    return credentials.uid == uid;
}

ForwardResult forward(const QString& path, const LaunchRequest& request, int timeoutMs)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return ForwardResult::failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A non-blocking connect on a local socket completes at once, or fails with EAGAIN when the listener's
    // queue is full.
    Connect state = connectTo(socket.get(), path);
    while (state == Connect::error && errno == EAGAIN && remaining(deadline) > 0) {
        ::usleep(10'000);
        state = connectTo(socket.get(), path);
    }
    if (state == Connect::nobody)
        return ForwardResult::noInstance;
    if (state == Connect::error)
        return ForwardResult::failed;
    // Hand the user's files to nobody else's process.
    if (!peerIsUser(socket.get(), ::getuid()))
        return ForwardResult::failed;

    const QByteArray frame = InstanceProtocol::encode(request);
    if (frame.isEmpty() || !sendAll(socket.get(), frame, deadline))
        return ForwardResult::failed;
    char answer = 0;
    while (waitFor(socket.get(), POLLIN, deadline)) {
        const ssize_t n = ::recv(socket.get(), &answer, 1, 0);
        if (n == 1)
            return answer == InstanceProtocol::acknowledgement ? ForwardResult::forwarded : ForwardResult::failed;
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    return ForwardResult::failed;
}

} // namespace SingleInstance

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer()
{
    m_server->close(); // removes the socket file
}

bool InstanceServer::listen(const QString& path)
{
    {
        const Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.get() >= 0 && connectTo(probe.get(), path) == Connect::connected) {
            m_error = QStringLiteral("another instance is listening at %1").arg(path);
            return false;
        }
    }
    // Nobody answers: whatever file is there was left by a process that has ended.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_error = m_server->errorString();
        return false;
    }
    if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_server->close();
        return false;
    }
    return true;
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SingleInstance::peerIsUser(static_cast<int>(socket->socketDescriptor()), ::getuid())) {
            qCWarning(lcInstance) << "refused a connection from another user's process";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A peer that never finishes its frame is dropped.
        QTimer::singleShot(m_timeoutMs, socket, [socket] {
            qCWarning(lcInstance) << "dropped a connection that sent no whole request in time";
            socket->abort();
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    const InstanceProtocol::FrameStatus status =
        InstanceProtocol::frameStatus(socket->peek(InstanceProtocol::headerSize));
    if (status.state == InstanceProtocol::FrameStatus::State::malformed) {
        qCWarning(lcInstance) << "dropped a malformed request";
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (status.frameSize == 0 || static_cast<std::size_t>(socket->bytesAvailable()) < status.frameSize)
        return;
    const std::optional<LaunchRequest> request =
        InstanceProtocol::parse(socket->read(static_cast<qint64>(status.frameSize)));
    if (!request) {
        qCWarning(lcInstance) << "dropped a malformed request";
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->write(&InstanceProtocol::acknowledgement, 1);
    socket->disconnectFromServer();
    Q_EMIT requestReceived(*request);
}

} // namespace morphlane
