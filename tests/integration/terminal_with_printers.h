#pragma once

// A terminal's screens printing over TCP to virtual printers that stand in for the demo
// restaurant's own, for the end-to-end tests of the screens.

#include "../unit/printing/flush_waiting.h"
#include "terminal_backend_fixture.h"
#include "virtual_printer_server.h"

#include "core/clock.h"
#include "printing/print_queue_printers.h"
#include "printing/printer_transport.h"
#include "ui/screen_services.h"

#include <QFile>
#include <QHash>

#include <functional>

namespace e2e {

constexpr std::chrono::milliseconds kPrinterTimeout{5000};

// The demo restaurant's data with its printers moved to the virtual printers' ports, and
// whatever else `adjust` changes in it.
inline QJsonObject seedJsonWithPrinters(quint16 kitchen, quint16 bar, quint16 till,
                                        const std::function<void(QJsonObject &)> &adjust = {})
{
    QFile file(RestaurantSeed::demoPath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo restaurant not readable");
    QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject printer = seed.value("printer").toObject();
    QJsonArray printers = printer.value("printers").toArray();
    const QHash<QString, quint16> ports{{"Cuisine", kitchen}, {"Bar", bar}, {"Caisse", till}};
    for (qsizetype i = 0; i < printers.size(); ++i) {
        QJsonObject entry = printers.at(i).toObject();
        entry.insert("port", ports.value(entry.value("name").toString()));
        printers.replace(i, entry);
    }
    printer.insert("printers", printers);
    seed.insert("printer", printer);
    if (adjust)
        adjust(seed);
    return seed;
}

inline RestaurantSeed seedWithPrinters(quint16 kitchen, quint16 bar, quint16 till,
                                       const std::function<void(QJsonObject &)> &adjust = {})
{
    return RestaurantSeed::fromJson(seedJsonWithPrinters(kitchen, bar, till, adjust));
}

// The screens' services of a terminal as the program builds it, printing over TCP.
inline std::unique_ptr<ScreenServices> screensOf(Terminal &terminal)
{
    auto services = std::make_unique<ScreenServices>(terminal.controller(), terminal.api(), terminal.session());
    const auto transport = [] {
        auto made = std::make_shared<PrinterTransport>(nullptr, nullptr, kPrinterTimeout, kPrinterTimeout);
        // The virtual printers answer the status request at once; on a loaded machine the
        // answer must still count.
        made->setStatusTimeout(kPrinterTimeout);
        return made;
    };
    services->setPrinters(PrintQueuePrinters{transport, std::make_shared<SystemClock>()});
    return services;
}

// The demo restaurant's backend and one terminal signed in on it, whose kitchen, bar and till
// printers are virtual printers, all on 127.0.0.1.
struct PrintingShift
{
    // Starts the printers and the backend, pairs the terminal and signs in with that PIN;
    // false when a listener could not start (a failed sign-in throws). `adjust` changes the
    // demo restaurant first.
    [[nodiscard]] bool start(const QString &pin, const std::function<void(QJsonObject &)> &adjust = {},
                             WaiterApi::Timeouts timeouts = kShortTimeouts)
    {
        kitchen = std::make_unique<VirtualPrinterServer>();
        bar = std::make_unique<VirtualPrinterServer>();
        till = std::make_unique<VirtualPrinterServer>();
        if (!kitchen->listen(0) || !bar->listen(0) || !till->listen(0))
            return false;
        backend =
            std::make_unique<ReferenceBackend>(seedWithPrinters(kitchen->port(), bar->port(), till->port(), adjust));
        if (!backend->listen(0))
            return false;
        admin = std::make_unique<BackendAdmin>(backend->baseUrl());
        terminal = std::make_unique<Terminal>(backend->baseUrl(), timeouts);
        terminal->pairAndSignIn(*admin, pin);
        services = screensOf(*terminal);
        return true;
    }
    // Lets the printing end, then stops everything in the reverse order.
    void stop()
    {
        waitForFlushToEnd(kWaitMs);
        services.reset();
        terminal.reset();
        admin.reset();
        backend.reset();
        till.reset();
        bar.reset();
        kitchen.reset();
    }

    std::unique_ptr<VirtualPrinterServer> kitchen;
    std::unique_ptr<VirtualPrinterServer> bar;
    std::unique_ptr<VirtualPrinterServer> till;
    std::unique_ptr<ReferenceBackend> backend;
    std::unique_ptr<BackendAdmin> admin;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<ScreenServices> services;
};

} // namespace e2e
