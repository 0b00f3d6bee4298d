#pragma once

// Plain TCP sends for the printing benchmarks: the yardstick the print queue is measured
// against (connect, write, close once written, no wait for the printer).

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace plaintcp {

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Sends each stream over its own plain TCP connection to the port on 127.0.0.1; returns the
// milliseconds it took. Exits the program when a connection fails.
inline double send(const QList<QByteArray> &streams, quint16 port)
{
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &bytes : streams) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!waitUntil([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
            std::fprintf(stderr, "raw TCP: no connection\n");
            std::exit(1);
        }
        socket.write(bytes);
        socket.disconnectFromHost(); // sends what is buffered, then closes
        if (!waitUntil([&socket] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000)) {
            std::fprintf(stderr, "raw TCP: the connection did not close\n");
            std::exit(1);
        }
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace plaintcp
