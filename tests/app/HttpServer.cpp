#include "HttpServer.h"

#include <QHostAddress>

namespace morphlane::test {

HttpServer::HttpServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    });
}

QUrl HttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void HttpServer::answer(int status, const QByteArray& body)
{
    m_status = status;
    m_body = body;
}

void HttpServer::release()
{
    m_holding = false;
    for (QTcpSocket* socket : std::exchange(m_held, {}))
        respond(socket);
}

void HttpServer::read(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    HttpRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length =
        request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.clear();
    m_requests.append(request);
    if (m_holding)
        m_held.append(socket);
    else
        respond(socket);
    Q_EMIT requestReceived();
}

void HttpServer::respond(QTcpSocket* socket)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status) + " Answer\r\nConnection: close\r\n";
    if (m_status != 204)
        response += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    response += "\r\n";
    if (m_status != 204)
        response += m_body;
    socket->write(response);
    socket->disconnectFromHost();
}

QUrl unusedLocalUrl(const QString& path)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

} // namespace morphlane::test
