#pragma once

#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "exposed_controller.h"
#include "fake_waiter_api.h"
#include "manual_clock.h"
#include "manual_interval_timer.h"
#include "ui/screen_services.h"

#include <QPointer>
#include <QTemporaryDir>

// A controller whose state the test sets directly.
using ScriptedController = ExposedController;

// What a screen works with, over an in-memory store and a scripted backend: the services
// of the view-models, whose timers the test advances by hand.
template <typename Api = FakeWaiterApi>
struct ScreenFixture
{
    ScreenFixture() { driveTimers(services); }

    // Lets the test advance the timers these services create (the last one is `timer`).
    void driveTimers(ScreenServices &target)
    {
        target.setTimerFactory([this](QObject *parent) {
            auto *created = new ManualIntervalTimer(parent);
            timer = created;
            return created;
        });
    }

    QTemporaryDir documents;
    FixedPaths paths{documents.path(), documents.path()};
    MemorySecureStore store;
    SessionStore session{store};
    Api api{session};
    OfflineStore offline{paths};
    ManualClock clock;
    ScriptedController controller{session, api, offline, clock};
    ScreenServices services{controller, api, session};
    QPointer<ManualIntervalTimer> timer;
};
