#pragma once

// Reading what the virtual printers printed, for the end-to-end tests.

#include "printing/printed_job.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace printedtickets {

// Runs the event loop until the condition holds; the printers decode a job when its
// connection ends, a little after the transport is done with it.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wakeUp;
    wakeUp.start(20);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The order lines a preparation ticket printed: "2x Tajine", in order (the first printed
// line of each, when a long name wraps).
inline QStringList ticketLines(const PrintedJob &job)
{
    static const QRegularExpression itemLine(QStringLiteral("^\\[L\\]\\[B\\]\\[2x\\] (\\d+x .+)$"));
    QStringList result;
    for (const QString &line : job.transcript().split(u'\n')) {
        const QRegularExpressionMatch match = itemLine.match(line);
        if (match.hasMatch())
            result.append(match.captured(1));
    }
    return result;
}

} // namespace printedtickets
