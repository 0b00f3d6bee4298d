/*
 * Connects the socket's state, error, bytes-written and ready-read signals to one WakeUp, so
 * whichever change comes first resumes the waiting coroutine.
 */
#include "printing/socket_progress.h"

#include <QAbstractSocket>

SocketProgress::SocketProgress(QAbstractSocket *socket)
{
    QObject::connect(socket, &QAbstractSocket::stateChanged, &m_wakeUp, &WakeUp::wake);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_wakeUp, &WakeUp::wake);
    QObject::connect(socket, &QIODevice::bytesWritten, &m_wakeUp, &WakeUp::wake);
    QObject::connect(socket, &QIODevice::readyRead, &m_wakeUp, &WakeUp::wake);
}
