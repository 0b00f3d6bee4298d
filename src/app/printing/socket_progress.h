#pragma once

#include "core/wake_up.h"

#include <chrono>

class QAbstractSocket;

// Wakes a waiting coroutine at the socket's next change (state, written bytes, bytes to read,
// error) or once a time limit has passed, whichever comes first; the coroutine then looks at the
// socket to learn which. Awaiting one socket signal alone would sit out the whole limit when another one ends
// the wait, such as a refusal while connecting or a reset while writing. Several changes in one
// pass of the event loop wake the coroutine once, after the socket's own signals.
class SocketProgress
{
public:
    explicit SocketProgress(QAbstractSocket *socket);

    [[nodiscard]] WakeUp::Awaiter next(std::chrono::milliseconds limit) { return m_wakeUp.next(limit); }

private:
    WakeUp m_wakeUp;
};
