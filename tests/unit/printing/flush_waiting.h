#pragma once

#include "printing/print_queue_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

// Runs the event loop until no flush is in progress: the routing functions start theirs
// without waiting for it.
inline void waitForFlushToEnd(int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wakeUp; // keeps the blocking wait below from sleeping past the deadline
    wakeUp.start(20);
    while (PrintQueueService::flushInProgress()) {
        if (deadline.hasExpired())
            throw std::runtime_error("waitForFlushToEnd: the flush did not end in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
