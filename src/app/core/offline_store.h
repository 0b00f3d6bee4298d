#pragma once

#include "core/async_mutex.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Paths;

// The files that let the terminal start and take orders without the backend, in the folder
// "waiter_offline" of the documents folder: the last bootstrap document ("bootstrap.json"), the
// last order list ("orders.json") and the queue of orders taken offline ("pending_orders.json",
// oldest first). It only stores; the controller decides what goes in and out.
//
// Reads never fail: a missing, empty, unreadable or corrupt file reads as absent. Every write
// replaces the file durably (a crash leaves the old or the new content, never neither) and its
// failure reaches the caller. Every operation on one file, reads included, waits for the one
// before it, so read-modify-write sequences never interleave; the disk work runs on a worker
// thread. Pending entries are matched by their `client_uuid` text (none matches "").
class OfflineStore
{
public:
    // Decides, for one queued entry as it is in the file, whether it stays.
    using EntryTest = std::function<bool(const QJsonObject &entry)>;

    explicit OfflineStore(const Paths &paths);
    OfflineStore(const OfflineStore &) = delete;
    OfflineStore &operator=(const OfflineStore &) = delete;

    QCoro::Task<> saveBootstrap(QJsonObject document);
    QCoro::Task<std::optional<QJsonObject>> loadBootstrap();

    // Writes {"orders": orders}.
    QCoro::Task<> cacheOrders(QList<QJsonObject> orders);
    QCoro::Task<QList<QJsonObject>> cachedOrders();

    QCoro::Task<QList<QJsonObject>> pendingOrders();
    QCoro::Task<int> pendingCount();
    // Replaces the entry with the same client uuid in place, or appends the new one.
    QCoro::Task<> enqueueOrder(QJsonObject entry);
    // Sets every key of `changes` on the first entry of that client uuid; writes nothing when
    // no entry has it.
    QCoro::Task<> updatePendingOrder(QString clientUuid, QJsonObject changes);
    // Removes every entry of that client uuid (the file is rewritten even when none matched).
    QCoro::Task<> removePendingOrder(QString clientUuid);
    // The same, except that entries for which `keep` is true stay. `keep` sees the entry as it is
    // in the file at that moment and runs on the worker thread: it must not touch other state.
    QCoro::Task<> removePendingOrderUnless(QString clientUuid, EntryTest keep);
    QCoro::Task<> clearPendingOrders();

    // The folder of the three files (looked up at every call).
    [[nodiscard]] QString folder() const;
    [[nodiscard]] QString filePath(const char *fileName) const;

    static constexpr auto kFolder = "waiter_offline";
    static constexpr auto kBootstrapFile = "bootstrap.json";
    static constexpr auto kOrdersFile = "orders.json";
    static constexpr auto kPendingFile = "pending_orders.json";

private:
    QCoro::Task<QList<QJsonObject>> readList(AsyncMutex &mutex, const char *fileName);
    QCoro::Task<> writeList(AsyncMutex &mutex, const char *fileName, QList<QJsonObject> entries);

    const Paths &m_paths;
    AsyncMutex m_bootstrapMutex;
    AsyncMutex m_ordersMutex;
    AsyncMutex m_pendingMutex;
};
