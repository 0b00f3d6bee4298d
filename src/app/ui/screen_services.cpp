#include "ui/screen_services.h"

#include "core/waiter_api.h"
#include "state/app_controller.h"
#include "ui/interval_timer.h"

#include <QQmlContext>
#include <QQmlEngine>

ScreenServices::ScreenServices(AppController &controller, WaiterApi &api, SessionStore &session, QObject *parent)
    : QObject(parent), m_controller(&controller), m_api(&api), m_session(&session),
      m_printers(PrintQueuePrinters::system())
{
}

AppController *ScreenServices::controller() const
{
    return m_controller;
}

WaiterApi *ScreenServices::api() const
{
    return m_api;
}

PrintQueueRouting ScreenServices::routing(PrintQueueRouting::MessageSink showMessage) const
{
    return PrintQueueRouting(*m_session, m_printers, std::move(showMessage));
}

IntervalTimer *ScreenServices::createTimer(QObject *parent) const
{
    if (m_timerFactory)
        return m_timerFactory(parent);
    return new IntervalTimer(parent);
}

ScreenServices *ScreenServices::install(QQmlEngine &engine, AppController &controller, WaiterApi &api,
                                        SessionStore &session)
{
    auto *services = new ScreenServices(controller, api, session, &engine);
    engine.rootContext()->setContextProperty(QStringLiteral("screens"), services);
    return services;
}
