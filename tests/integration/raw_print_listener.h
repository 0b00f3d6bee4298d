#pragma once

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

// A raw printer on 127.0.0.1: accepts connections on a free port and records, per connection,
// every byte received and whether the sender closed it. Replies nothing.
class RawPrintListener
{
public:
    struct Connection
    {
        QByteArray bytes;
        bool closed = false;
    };

    RawPrintListener()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptPending(); });
    }

    [[nodiscard]] bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QList<Connection> connections() const { return m_connections; }

    // Spins the event loop until `count` connections were closed by their sender, at most
    // `timeoutMs`.
    [[nodiscard]] bool waitForClosed(qsizetype count, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return closedCount() >= count; }, timeoutMs);
    }

private:
    [[nodiscard]] qsizetype closedCount() const
    {
        return std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const Connection &connection) { return connection.closed; });
    }

    void acceptPending()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            const qsizetype index = m_connections.size();
            m_connections.append(Connection{});
            QObject::connect(socket, &QIODevice::readyRead, socket,
                             [this, socket, index] { m_connections[index].bytes += socket->readAll(); });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket, index] {
                m_connections[index].bytes += socket->readAll();
                m_connections[index].closed = true;
                socket->deleteLater();
            });
        }
    }

    // Declared first so it outlives the server, whose sockets report their close when it goes.
    QList<Connection> m_connections;
    QTcpServer m_server;
};
