#pragma once

#include "printing/print_queue_printers.h"
#include "update/update_work_guard.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <chrono>

class AppController;
class SessionStore;

// Finishes the terminal's work before an update ends it, through the controller's and the print
// queue's own operations: while orders wait in the offline queue, the controller's refresh
// (which sends the queue first) runs once the controller is idle; then the print queue is
// flushed once a flush already running has ended. Everything waits at most `limit` in all;
// what is still held then is reported, and the update does not end the terminal.
class TerminalWorkGuard : public UpdateWorkGuard
{
public:
    struct Limits
    {
        std::chrono::milliseconds total{60000};
        // How often a running print flush is looked at (it signals nothing when it ends).
        std::chrono::milliseconds printPoll{200};
    };

    TerminalWorkGuard(AppController &controller, SessionStore &session, PrintQueuePrinters printers, Limits limits);

    QCoro::Task<HeldWork> finishWork() override;

private:
    QCoro::Task<> sendQueuedOrders(QDeadlineTimer deadline);
    QCoro::Task<bool> printQueueSettled(QDeadlineTimer deadline);

    QPointer<AppController> m_controller;
    SessionStore &m_session;
    PrintQueuePrinters m_printers;
    Limits m_limits;
};
