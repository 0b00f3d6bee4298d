#pragma once

#include "printing/print_queue_printers.h"
#include "printing/print_queue_routing.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppController;
class IntervalTimer;
class QQmlEngine;
class SessionStore;
class WaiterApi;

// What the screens' view-models work with: the controller, the backend client, the session
// store (print modes and printer settings), what the print queue prints with, and the source
// of their timers. The application provides one to QML as the context property "screens";
// tests build their own with fakes.
class ScreenServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen services are provided by the application")
public:
    using TimerFactory = std::function<IntervalTimer *(QObject *parent)>;

    ScreenServices(AppController &controller, WaiterApi &api, SessionStore &session, QObject *parent = nullptr);

    [[nodiscard]] AppController *controller() const;
    [[nodiscard]] WaiterApi *api() const;
    [[nodiscard]] SessionStore &session() const { return *m_session; }

    // The print routing of one request; its messages go to `showMessage`.
    [[nodiscard]] PrintQueueRouting routing(PrintQueueRouting::MessageSink showMessage) const;
    // The platform's printers unless tests set others.
    void setPrinters(PrintQueuePrinters printers) { m_printers = std::move(printers); }

    // A new stopped timer owned by parent (a real one unless a factory was set).
    [[nodiscard]] IntervalTimer *createTimer(QObject *parent) const;
    void setTimerFactory(TimerFactory factory) { m_timerFactory = std::move(factory); }

    // Creates services owned by the engine and publishes them as "screens".
    static ScreenServices *install(QQmlEngine &engine, AppController &controller, WaiterApi &api,
                                   SessionStore &session);

private:
    QPointer<AppController> m_controller;
    QPointer<WaiterApi> m_api;
    SessionStore *m_session;
    PrintQueuePrinters m_printers;
    TimerFactory m_timerFactory;
};
