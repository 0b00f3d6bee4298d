#include "ui/terminal_work_guard.h"

#include "core/wake_up.h"
#include "printing/print_queue_service.h"
#include "state/app_controller.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <memory>

namespace {

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

// Runs the work without waiting longer than the deadline; true when it ended in time (a failure
// counts as ended: the caller looks at what is still held afterwards).
QCoro::Task<bool> endsBefore(QCoro::Task<> work, QDeadlineTimer deadline)
{
    struct Flight
    {
        bool ended = false;
        QPointer<WakeUp> wake;
    };
    auto flight = std::make_shared<Flight>();
    WakeUp wake;
    flight->wake = &wake;
    [](QCoro::Task<> inner, std::shared_ptr<Flight> shared) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &) { }
        shared->ended = true;
        if (shared->wake)
            shared->wake->wake();
    }(std::move(work), flight);
    while (!flight->ended && !deadline.hasExpired())
        co_await wake.next(remainingOf(deadline));
    co_return flight->ended;
}

} // namespace

TerminalWorkGuard::TerminalWorkGuard(AppController &controller, SessionStore &session, PrintQueuePrinters printers,
                                     Limits limits)
    : m_controller(&controller), m_session(session), m_printers(std::move(printers)), m_limits(limits)
{ }

QCoro::Task<HeldWork> TerminalWorkGuard::finishWork()
{
    const QDeadlineTimer deadline(m_limits.total);
    co_await sendQueuedOrders(deadline);
    const bool settled = co_await printQueueSettled(deadline);
    HeldWork held;
    held.unsentOrders = m_controller ? m_controller->state().pendingCount : 0;
    held.printing = !settled;
    co_return held;
}

QCoro::Task<> TerminalWorkGuard::sendQueuedOrders(QDeadlineTimer deadline)
{
    if (!m_controller || m_controller->state().pendingCount == 0)
        co_return;
    // A refresh, a sign-in or a session change may be running: wait until it has ended.
    WakeUp idle;
    QObject::connect(m_controller, &AppController::stateChanged, &idle, &WakeUp::wake);
    while (m_controller && m_controller->state().busy && !deadline.hasExpired())
        co_await idle.next(remainingOf(deadline));
    if (!m_controller || m_controller->state().busy || m_controller->state().phase != AppPhase::Ready)
        co_return;
    // The refresh sends the queued orders first, then reloads the restaurant's document.
    QCoro::Task<> refresh = m_controller->refresh();
    co_await endsBefore(std::move(refresh), deadline);
}

QCoro::Task<bool> TerminalWorkGuard::printQueueSettled(QDeadlineTimer deadline)
{
    WakeUp poll;
    for (;;) {
        while (PrintQueueService::flushInProgress() && !deadline.hasExpired())
            co_await poll.next(std::min(m_limits.printPoll, remainingOf(deadline)));
        if (PrintQueueService::flushInProgress())
            co_return false;
        // Jobs left after this flush (a printer that is off) stay queued in the secure store
        // and print after the restart; only a print cut off half-way would be harmed.
        PrintQueueService queue(m_session, m_printers);
        auto flushed = std::make_shared<PrintFlushResult>();
        QCoro::Task<> flush = [](PrintQueueService service, std::shared_ptr<PrintFlushResult> result) -> QCoro::Task<> {
            *result = co_await service.flush();
        }(queue, flushed);
        const bool ended = co_await endsBefore(std::move(flush), deadline);
        if (!ended)
            co_return false;
        if (!flushed->busy)
            co_return true;
        // Another flush started in between: wait for it, then flush again.
        if (deadline.hasExpired())
            co_return !PrintQueueService::flushInProgress();
    }
}
