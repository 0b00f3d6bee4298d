#pragma once

#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "exposed_controller.h"
#include "fake_printer_transport.h"
#include "fake_waiter_api.h"
#include "manual_clock.h"
#include "manual_interval_timer.h"
#include "printing/print_queue_printers.h"
#include "ui/screen_services.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>

// A controller whose state the test sets directly.
using ScriptedController = ExposedController;

// What a screen works with, over an in-memory store and a scripted backend: the services
// of the view-models, whose timers the test advances by hand, and printers that record what
// they are sent.
template <typename Api = FakeWaiterApi, typename Controller = ScriptedController>
struct ScreenFixture
{
    ScreenFixture()
    {
        driveTimers(services);
        services.setPrinters(printers());
    }

    // Lets the test advance the timers these services create (the last one is `timer`).
    void driveTimers(ScreenServices &target)
    {
        target.setTimerFactory([this](QObject *parent) {
            auto *created = new ManualIntervalTimer(parent);
            timer = created;
            return created;
        });
    }

    [[nodiscard]] PrintQueuePrinters printers() const
    {
        const std::shared_ptr<FakePrinterTransport> shared = transport;
        return PrintQueuePrinters{[shared]() -> std::shared_ptr<PrinterTransport> { return shared; }, printClock};
    }

    QTemporaryDir documents;
    FixedPaths paths{documents.path(), documents.path()};
    MemorySecureStore store;
    SessionStore session{store};
    Api api{session};
    OfflineStore offline{paths};
    ManualClock clock;
    Controller controller{session, api, offline, clock};
    std::shared_ptr<FakePrinterTransport> transport = std::make_shared<FakePrinterTransport>();
    std::shared_ptr<ManualClock> printClock = std::make_shared<ManualClock>();
    ScreenServices services{controller, api, session};
    QPointer<ManualIntervalTimer> timer;
};
