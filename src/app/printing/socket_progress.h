#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

class QAbstractSocket;

// Wakes a waiting coroutine at the socket's next change (state, written bytes, error) or once a
// time limit has passed, whichever comes first; the coroutine then looks at the socket to learn
// which. Awaiting one socket signal alone would sit out the whole limit when another one ends
// the wait, such as a refusal while connecting or a reset while writing. The wake-up is queued,
// so the coroutine never runs inside the socket's own signals.
class SocketProgress : public QObject
{
    Q_OBJECT

public:
    explicit SocketProgress(QAbstractSocket *socket);

    QCoro::Task<> next(std::chrono::milliseconds limit);

signals:
    void woken();

private:
    QTimer m_limit;
};
