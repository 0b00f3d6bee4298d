#pragma once

#include "backend_request.h"
#include "http_limits.h"

#include <QList>
#include <QTcpServer>

#include <functional>

class BackendConnection;
class QTcpSocket;

// The backend's HTTP/1.1 server: its own request reading (HttpRequestReader), so that limits
// hold where a request is parsed: a body is refused from its announced length before it is
// read, a slow client is cut off, and at most `maxConnections` connections are served at once
// (the others wait, unread, and are taken in turn as connections close). Every request is
// handed to one function, which answers through the connection at once, later or never.
class BackendHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<void(const BackendRequest &request, BackendConnection *connection)>;

    BackendHttpServer(HttpLimits limits, Handler handler, QObject *parent = nullptr);

    // Connections being served, those waiting for their turn not counted.
    [[nodiscard]] int connectionCount() const { return static_cast<int>(m_connections.size()); }

signals:
    // A request answered with an error before it reached the handler (for the log).
    void refused(const QByteArray &method, const QString &path, int status);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket);
    void release(BackendConnection *connection);

    HttpLimits m_limits;
    Handler m_handler;
    QList<BackendConnection *> m_connections;
    QList<QTcpSocket *> m_waiting;
};
