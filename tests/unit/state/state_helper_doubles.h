#pragma once

#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "fake_waiter_api.h"
#include "manual_clock.h"
#include "state/state_owner.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// The owner of the state as the controller's helpers see it, without the controller: the
// state, a session generation and a staff member that a test sets, and the replacements counted.
class StateOwnerDouble : public StateOwner
{
public:
    AppState current;
    quint64 generation = 0;
    std::optional<qint64> staff;
    int updates = 0;

    [[nodiscard]] const AppState &state() const override { return current; }
    void update(const AppStateChanges &changes) override
    {
        current = current.copyWith(changes);
        ++updates;
    }
    [[nodiscard]] quint64 sessionGeneration() const override { return generation; }
    [[nodiscard]] std::optional<qint64> staffId() const override { return staff; }
};

// What the controller's helpers work on, as test doubles: the secure store in memory, a scripted
// backend, the offline files in a fresh temporary folder, a clock that stands still, and the
// owner of the state above.
struct StateHelperDoubles
{
    QTemporaryDir documents;
    FixedPaths paths{documents.path(), documents.path()};
    MemorySecureStore store;
    SessionStore session{store};
    FakeWaiterApi api{session};
    OfflineStore offline{paths};
    ManualClock clock;
    StateOwnerDouble owner;
};

// The client uuids of recorded backend calls, in order.
inline QStringList clientUuidsOf(const QList<QVariantMap> &calls)
{
    QStringList uuids;
    for (const QVariantMap &call : calls)
        uuids.append(call.value("client_uuid").toString());
    return uuids;
}
