#pragma once

#include "printing/print_queue_printers.h"
#include "printing/print_queue_routing.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class IntervalTimer;
class PrinterDiscovery;
class QQmlEngine;
class SessionStore;
class WaiterApi;
class WindowsStartup;

// What the screens' view-models work with: the controller, the backend client, the session
// store (print modes and printer settings), what the print queue prints with, the printer
// discovery, the installed printers, the start-with-Windows entry, and the source of their
// timers. The application provides one to QML as the context property "screens"; tests build
// their own with fakes.
class ScreenServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen services are provided by the application")
public:
    using TimerFactory = std::function<IntervalTimer *(QObject *parent)>;
    using DiscoveryFactory = std::function<std::unique_ptr<PrinterDiscovery>()>;
    using PrinterListing = std::function<QStringList()>;

    ScreenServices(AppController &controller, WaiterApi &api, SessionStore &session, QObject *parent = nullptr);
    ~ScreenServices() override;

    [[nodiscard]] AppController *controller() const;
    [[nodiscard]] WaiterApi *api() const;
    [[nodiscard]] SessionStore &session() const { return *m_session; }

    // The platform's printers unless tests set others.
    [[nodiscard]] const PrintQueuePrinters &printers() const { return m_printers; }
    void setPrinters(PrintQueuePrinters printers) { m_printers = std::move(printers); }

    // A discovery over the terminal's own networks and the native printer channel, unless tests
    // set another factory (tests scan loopback only).
    [[nodiscard]] std::unique_ptr<PrinterDiscovery> createDiscovery() const;
    void setDiscoveryFactory(DiscoveryFactory factory) { m_discoveryFactory = std::move(factory); }

    // The printers installed in the system's spooler, sorted.
    [[nodiscard]] QStringList installedPrinters() const;
    void setInstalledPrinters(PrinterListing listing) { m_installedPrinters = std::move(listing); }

    // The start-with-Windows entry of the running executable.
    [[nodiscard]] std::shared_ptr<WindowsStartup> startup() const { return m_startup; }
    void setStartup(std::shared_ptr<WindowsStartup> startup) { m_startup = std::move(startup); }

    // The print routing of one request; its messages go to `showMessage`.
    [[nodiscard]] PrintQueueRouting routing(PrintQueueRouting::MessageSink showMessage) const;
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
    DiscoveryFactory m_discoveryFactory;
    PrinterListing m_installedPrinters;
    std::shared_ptr<WindowsStartup> m_startup;
    TimerFactory m_timerFactory;
};
