#include "ui/print_queue_drain.h"

#include "printing/print_queue_service.h"
#include "state/app_controller.h"

#include <utility>

PrintQueueDrain::PrintQueueDrain(AppController &controller, SessionStore &session, PrintQueuePrinters printers,
                                 QObject *parent)
    : QObject(parent), m_controller(controller), m_session(session), m_printers(std::move(printers))
{
    connect(&m_controller, &AppController::stateChanged, this, &PrintQueueDrain::stateChanged);
    stateChanged();
}

void PrintQueueDrain::stateChanged()
{
    const AppState &state = m_controller.state();
    const bool wasOnline = std::exchange(m_online, state.online);
    // The start-up reads the session first; the queue waits until it has decided.
    if (state.phase == AppPhase::Loading)
        return;
    if (!m_started) {
        m_started = true;
        drain(&m_session, m_printers);
        return;
    }
    if (state.online && !wasOnline)
        drain(&m_session, m_printers);
}

QCoro::Task<> PrintQueueDrain::drain(SessionStore *session, PrintQueuePrinters printers)
{
    // Runs on by itself: nobody waits for it, and a storage failure leaves the jobs queued.
    try {
        PrintQueueService queue(*session, std::move(printers));
        if (co_await queue.hasJobsToPrint())
            queue.startFlush();
    } catch (const std::exception &) { }
}
