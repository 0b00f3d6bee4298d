#pragma once

#include "core/api_exception.h"
#include "models/waiter_menu.h"
#include "state/state_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class OfflineStore;
class SessionStore;
class WaiterApi;

// The restaurant's bootstrap document and its refreshes: the online load (with its stored copy
// and the binary copy of the menus), the start from the stored copy, the reload asked for by
// the screens and the floor-plan poll that notices a reconnection.
class BootstrapLoader
{
public:
    // What loading asks of the rest of the terminal.
    struct Hooks
    {
        // Loads and applies the document (the controller's own, so that it can be replaced).
        std::function<QCoro::Task<>()> loadBootstrap;
        // Sends the queued orders of the staff member signed in.
        std::function<QCoro::Task<>()> flushOwnOrders;
        // The reaction to rejected credentials.
        std::function<QCoro::Task<>(ApiException)> unauthorized;
        // The profile of a document names this staff member; true when that changed.
        std::function<QCoro::Task<bool>(qint64)> adoptStaff;
        // The background synchronisation after a reconnection has ended.
        std::function<void()> synchronised;
    };

    BootstrapLoader(StateOwner &owner, SessionStore &session, WaiterApi &api, OfflineStore &offline, Hooks hooks);

    // Loads the document online and applies it. Failures reach the caller.
    QCoro::Task<> load();
    // True when a stored copy of the document was applied (offline start).
    QCoro::Task<bool> loadCached();
    // Throws SessionEnded (and has stopped writing) when the session ends while it runs.
    // `readMenus`: the document's menus already read as records (the document then has none).
    QCoro::Task<> apply(QJsonObject document, bool online, std::optional<QList<WaiterMenu>> readMenus = std::nullopt);

    // Reloads the whole document; does nothing while busy or before the home screen.
    QCoro::Task<> refresh();
    // Polls the floor plan; the first success after a period offline starts the reconnection
    // synchronisation without waiting for it.
    QCoro::Task<> refreshTables();
    // Sends the queued orders, then reloads the document; every failure is dropped.
    QCoro::Task<> syncAfterReconnect();

private:
    StateOwner &m_owner;
    SessionStore &m_session;
    WaiterApi &m_api;
    OfflineStore &m_offline;
    Hooks m_hooks;
    // Ends the memory release that a document asked for when the loader goes.
    QObject m_timerContext;
};
