/*
 * Bundles the references and factories that the screens' view-models use, and falls back to
 * platform implementations wherever no replacement has been set. The controller and API are held
 * through QPointer, so their getters return null once those objects are destroyed. The session
 * store is a plain pointer that must outlive the services. install creates one instance parented
 * to the QML engine and exposes it under the name screens.
 */
#include "ui/screen_services.h"

#include "core/interval_timer.h"
#include "core/waiter_api.h"
#include "core/windows_startup.h"
#include "printing/network_interfaces.h"
#include "printing/printer_channel.h"
#include "printing/printer_discovery.h"
#include "printing/windows_printer.h"
#include "state/app_controller.h"

#include <QQmlContext>
#include <QQmlEngine>

ScreenServices::ScreenServices(AppController &controller, WaiterApi &api, SessionStore &session, QObject *parent)
    : QObject(parent),
      m_controller(&controller),
      m_api(&api),
      m_session(&session),
      m_printers(PrintQueuePrinters::system()),
      m_startup(WindowsStartup::platform())
{ }

ScreenServices::~ScreenServices() = default;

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

std::unique_ptr<PrinterDiscovery> ScreenServices::createDiscovery() const
{
    // An empty std::function means no factory was set.
    if (m_discoveryFactory)
        return m_discoveryFactory();
    // Only the program itself scans the real networks.
    static const SystemNetworkInterfaces interfaces;
    return std::make_unique<PrinterDiscovery>(interfaces, PrinterChannel::platform());
}

QStringList ScreenServices::installedPrinters() const
{
    if (m_installedPrinters)
        return m_installedPrinters();
    return WindowsPrinter().listPrinters();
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
