#pragma once

#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "exposed_controller.h"
#include "fake_waiter_api.h"
#include "manual_clock.h"

#include <QList>
#include <QTemporaryDir>

// A controller and its shared objects on test doubles: the secure store in memory, a scripted
// backend, the offline files in a fresh temporary folder, a clock that stands still.
template <typename Controller = ExposedController>
struct ControllerHarness
{
    QTemporaryDir documents;
    FixedPaths paths{documents.path(), documents.path()};
    MemorySecureStore store;
    SessionStore session{store};
    FakeWaiterApi api{session};
    OfflineStore offline{paths};
    ManualClock clock;
    Controller controller{session, api, offline, clock};

    [[nodiscard]] const AppState &state() const { return controller.state(); }
};

// The ids of the open orders shown on a table, in order.
inline QList<qint64> openOrderIds(const WaiterTable &table)
{
    QList<qint64> ids;
    for (const OpenOrderSummary &open : table.openOrders)
        ids.append(open.id);
    return ids;
}
