#include "printing/socket_progress.h"

#include <QAbstractSocket>
#include <QCoro/QCoroSignal>

#include <algorithm>

SocketProgress::SocketProgress(QAbstractSocket *socket)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &SocketProgress::woken);
    connect(socket, &QAbstractSocket::stateChanged, this, &SocketProgress::woken);
    connect(socket, &QAbstractSocket::errorOccurred, this, &SocketProgress::woken);
    connect(socket, &QIODevice::bytesWritten, this, &SocketProgress::woken);
}

QCoro::Task<> SocketProgress::next(std::chrono::milliseconds limit)
{
    m_limit.start(std::max(limit, std::chrono::milliseconds(0)));
    co_await qCoro(this, &SocketProgress::woken);
    m_limit.stop();
}
