#pragma once

#include "app/LaunchRequest.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace morphlane {

/// One running instance per user. The first process listens on a user-only local socket; a later launch hands
/// its request there (`InstanceProtocol`) and exits.
namespace SingleInstance {

/// The socket of the current user's instance: "morphlane-<uid>.socket" in the user's runtime folder.
QString socketPath();

/// True when the process at the other end of the connected local socket `fd` runs as `uid` (its SO_PEERCRED
/// credentials); false when they cannot be read.
bool peerIsUser(int fd, uid_t uid);

enum class ForwardResult {
    forwarded,  ///< the running instance took the request
    noInstance, ///< nobody listens at the path (no socket, or a stale one left by a crash)
    failed,     ///< an instance is there but did not take the request (another user's, no answer in time,
                ///< a request too large to send)
};

/// Hands `request` to the instance listening at `path` and waits up to `timeoutMs` for its acknowledgement.
/// Blocking, plain sockets: usable before any application object exists.
ForwardResult forward(const QString& path, const LaunchRequest& request, int timeoutMs = 5000);

} // namespace SingleInstance

/// The running instance's end: accepts requests from the same user's later launches. Main thread.
class InstanceServer final : public QObject {
    Q_OBJECT

public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    /// Listens at `path` with a socket only the user can use (mode 0600). A socket file nobody answers on (left
    /// by a process that crashed) is replaced. False when a live instance answers there or the socket cannot be
    /// made; `errorString()` says why.
    bool listen(const QString& path);
    QString errorString() const { return m_error; }

    /// How long a connection may take to send its frame before it is dropped.
    void setConnectionTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

Q_SIGNALS:
    /// A well-formed request from one of the user's own processes.
    void requestReceived(const morphlane::LaunchRequest& request);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QLocalServer* m_server;
    QString m_error;
    int m_timeoutMs = 5000;
};

} // namespace morphlane
