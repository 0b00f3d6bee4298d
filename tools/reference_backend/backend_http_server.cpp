#include "backend_http_server.h"

#include "backend_connection.h"

#include <QTcpSocket>

#include <algorithm>

BackendHttpServer::BackendHttpServer(HttpLimits limits, Handler handler, QObject *parent)
    : QTcpServer(parent), m_limits(std::move(limits)), m_handler(std::move(handler))
{ }

void BackendHttpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    // What a connection holds before the reader takes it: room for a whole head, no more. The
    // rest stays in the kernel, which holds the client back.
    socket->setReadBufferSize(std::max<qint64>(64 * 1024, 2 * m_limits.maxHeadBytes));
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_connections.size() < m_limits.maxConnections)
        serve(socket);
    else
        m_waiting.append(socket);
}

void BackendHttpServer::serve(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        delete socket;
        return;
    }
    auto *connection = new BackendConnection(socket, m_limits, this);
    m_connections.append(connection);
    connect(connection, &BackendConnection::requestReceived, this,
            [this, connection](const BackendRequest &request) { m_handler(request, connection); });
    connect(connection, &BackendConnection::refused, this, &BackendHttpServer::refused);
    connect(connection, &BackendConnection::finished, this, [this, connection]() { release(connection); });
    // Connections the kernel has queued meanwhile wait there (a few taken in the same pass wait
    // in m_waiting).
    if (m_connections.size() >= m_limits.maxConnections && isListening())
        pauseAccepting();
}

void BackendHttpServer::release(BackendConnection *connection)
{
    m_connections.removeOne(connection);
    connection->deleteLater();
    while (m_connections.size() < m_limits.maxConnections && !m_waiting.isEmpty())
        serve(m_waiting.takeFirst());
    if (m_connections.size() < m_limits.maxConnections && isListening())
        resumeAccepting();
}
