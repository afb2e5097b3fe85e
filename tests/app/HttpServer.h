#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the tests: it records each request and answers with a chosen
// status, or holds the answer until the test releases it.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>

namespace morphlane::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class HttpServer final : public QObject {
    Q_OBJECT

public:
    HttpServer();

    /// The address of `path` on this server.
    QUrl url(const QString& path) const;

    /// The status every later request is answered with, and the body sent with it.
    void answer(int status, const QByteArray& body = {});
    /// While holding, requests are recorded but not answered until `release()`.
    void hold() { m_holding = true; }
    void release();

    const QList<HttpRequest>& requests() const { return m_requests; }

Q_SIGNALS:
    void requestReceived();

private:
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket);

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    bool m_holding = false;
    QList<QTcpSocket*> m_held;
    QList<HttpRequest> m_requests;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

/// An address on 127.0.0.1 where nothing listens.
QUrl unusedLocalUrl(const QString& path);

} // namespace morphlane::test
