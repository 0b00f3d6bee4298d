#pragma once

#include "printing/print_queue_printers.h"

#include <QCoro/QCoroTask>
#include <QObject>

class AppController;
class SessionStore;

// Prints what waits in the print queue when nobody asks for it: the tickets an earlier run
// left pending (or printing when it stopped) once the terminal has started, and whatever is
// pending each time the terminal comes back online. Failed jobs wait for a retry; a flush
// started here tries them too, as every flush does.
class PrintQueueDrain : public QObject
{
    Q_OBJECT
public:
    PrintQueueDrain(AppController &controller, SessionStore &session, PrintQueuePrinters printers,
                    QObject *parent = nullptr);

private:
    void stateChanged();
    static QCoro::Task<> drain(SessionStore *session, PrintQueuePrinters printers);

    AppController &m_controller;
    SessionStore &m_session;
    PrintQueuePrinters m_printers;
    bool m_started = false;
    bool m_online = false;
};
