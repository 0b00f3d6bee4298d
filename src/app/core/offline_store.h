#pragma once

#include "core/async_mutex.h"
#include "core/bootstrap_copy.h"
#include "core/durable_file.h"
#include "models/ordered_json.h"
#include "models/waiter_menu.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMultiHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Paths;

// The files that let the terminal start and take orders without the backend, in the folder
// "waiter_offline" of the documents folder: the last bootstrap document ("bootstrap.json"), the
// last order list ("orders.json") and the queue of orders taken offline ("pending_orders.json",
// oldest first), and a binary copy of the bootstrap document for faster starts ("bootstrap.bin").
// It only stores; the controller decides what goes in and out.
//
// Reads never fail: a missing, empty, unreadable or corrupt file reads as absent. Every write
// replaces the file durably (a crash leaves the old or the new content, never neither) and its
// failure reaches the caller. Every operation on one file, reads included, waits for the one
// before it, so read-modify-write sequences never interleave; the disk work runs on a worker
// thread. Pending entries are matched by their `client_uuid` text (none matches "").
//
// The queue is read from its file once and then kept in memory (read again only when the file
// was replaced by someone else), so that sending a long queue costs no file work per order.
// Changes that may be lost in a crash (see Durability) wait in memory for the next write.
// Files are written with their keys in a fixed order: the queue entries' keys as they are
// queued, the cached orders as WaiterOrder::toOrderedJson writes them.
class OfflineStore
{
public:
    // Decides, for one queued entry as it is at that moment, whether it stays.
    using EntryTest = std::function<bool(const QJsonObject &entry)>;

    // When a change of the queue reaches the disk.
    enum class Durability {
        Now,      // written durably before the operation completes
        Deferred, // seen by every later operation at once, written with the next durable change
                  // of the queue or by commitPendingOrders(); a crash before that loses it
    };

    explicit OfflineStore(const Paths &paths);
    OfflineStore(const OfflineStore &) = delete;
    OfflineStore &operator=(const OfflineStore &) = delete;

    // Writes the document's JSON file, and removes its binary copy (see loadBootstrapForStart).
    // A document the file already holds is not written again, and its copy stays. Returns the
    // file as it now is when it has no copy (see saveBootstrapCopy), else nothing.
    QCoro::Task<std::optional<BootstrapCopy::Source>> saveBootstrap(QJsonObject document);
    QCoro::Task<std::optional<QJsonObject>> loadBootstrap();

    // The cached document as a start needs it: `menus` holds its menus already read as records,
    // and `document` the rest; when its menus cannot be read, `menus` is empty and `document`
    // whole, for the caller to report the fault. `copySource`: read from the JSON file, whose
    // copy is still to be made (see saveBootstrapCopy).
    struct CachedBootstrap
    {
        QJsonObject document;
        std::optional<QList<WaiterMenu>> menus;
        std::optional<BootstrapCopy::Source> copySource;
    };
    // Reads the binary copy of the document ("bootstrap.bin") when it was made from the JSON file
    // as it is now, else the JSON file. Nothing when there is no usable JSON file: a copy never
    // stands in for it.
    QCoro::Task<std::optional<CachedBootstrap>> loadBootstrapForStart();
    // Makes the copy of what loadBootstrapForStart() read from the JSON file, once the start no
    // longer waits for it; nothing when it came from the copy, when its menus could not be read,
    // or when the JSON file was replaced since. A copy that cannot be written only makes the next
    // start slower: no failure reaches the caller.
    QCoro::Task<> saveBootstrapCopy(CachedBootstrap read);

    // Writes {"orders": orders}.
    QCoro::Task<> cacheOrders(QList<OrderedJson> orders);
    QCoro::Task<QList<QJsonObject>> cachedOrders();

    QCoro::Task<QList<QJsonObject>> pendingOrders();
    QCoro::Task<int> pendingCount();
    // The first entry of that client uuid as it is now, or nothing.
    QCoro::Task<std::optional<QJsonObject>> pendingOrder(QString clientUuid);
    // Replaces the entry with the same client uuid in place, or appends the new one.
    QCoro::Task<> enqueueOrder(QJsonObject entry);
    // Sets every key of `changes` on the first entry of that client uuid; writes nothing when
    // no entry has it. True when an entry was changed.
    QCoro::Task<bool> updatePendingOrder(QString clientUuid, QJsonObject changes,
                                         Durability durability = Durability::Now);
    // Removes every entry of that client uuid (the file is rewritten even when none matched).
    QCoro::Task<> removePendingOrder(QString clientUuid);
    // The same, except that entries for which `keep` is true stay. `keep` sees the entry as it
    // is at that moment.
    QCoro::Task<> removePendingOrderUnless(QString clientUuid, EntryTest keep, Durability durability = Durability::Now);
    QCoro::Task<> clearPendingOrders();
    // Writes the deferred changes of the queue, if there are any.
    QCoro::Task<> commitPendingOrders();

    // The client uuids of orders this terminal queued and later sent (their tickets carry the
    // local reference), the latest kSentFromQueueLimit of them: {"client_uuids": [...]}.
    QCoro::Task<> recordSentFromQueue(QStringList clientUuids);
    QCoro::Task<QSet<QString>> sentFromQueue();
    static constexpr qsizetype kSentFromQueueLimit = 2000;

    // The folder of the three files (looked up at every call).
    [[nodiscard]] QString folder() const;
    [[nodiscard]] QString filePath(const char *fileName) const;

    static constexpr auto kFolder = "waiter_offline";
    static constexpr auto kBootstrapFile = "bootstrap.json";
    static constexpr auto kBootstrapCopyFile = "bootstrap.bin";
    static constexpr auto kOrdersFile = "orders.json";
    static constexpr auto kPendingFile = "pending_orders.json";
    static constexpr auto kSentFromQueueFile = "sent_orders.json";

    // The file the queue was last read from or written to: what is on disk then.
    struct FileStamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime born;
        bool operator==(const FileStamp &) const = default;
    };
    // One queued entry, its client uuid (read once), and, once it was written, its text in the file.
    struct PendingEntry
    {
        QJsonObject json;
        QString uuid;
        QByteArray text;
        // Removed by a deferred change: kept in place until the queue is written, so that a
        // removal costs no shift of the entries after it.
        bool removed = false;

        [[nodiscard]] static PendingEntry of(const QJsonObject &json);
    };

private:
    struct PendingQueue
    {
        bool loaded = false;
        bool dirty = false; // deferred changes not on disk yet
        QString path;
        FileStamp stamp;
        QList<PendingEntry> entries;
        // Where each client uuid stands in `entries` (a damaged file may repeat one), and how
        // many entries are removed but still in place: a flush of a long queue looks each entry
        // up and removes it without scanning the queue again.
        QMultiHash<QString, qsizetype> positions;
        qsizetype removedCount = 0;

        PendingQueue() = default;
        PendingQueue(QString file, FileStamp fileStamp, QList<PendingEntry> queued);
        [[nodiscard]] qsizetype liveCount() const { return entries.size() - removedCount; }
        // The entries that are not removed, in their order.
        [[nodiscard]] QList<PendingEntry> liveEntries() const;
    };

    QCoro::Task<QList<QJsonObject>> readList(AsyncMutex &mutex, const char *fileName);
    // The queue as it is now (read from the file when needed); call it holding m_pendingMutex.
    QCoro::Task<> loadPending();
    // Writes these entries as the queue, then keeps them; call it holding m_pendingMutex.
    QCoro::Task<> writePending(QList<PendingEntry> entries);
    // Reads the orders sent from the queue once; call it holding m_sentMutex.
    QCoro::Task<> loadSentFromQueue();
    // The position of the first entry of this client uuid that is not removed, or -1.
    [[nodiscard]] qsizetype findPending(const QString &clientUuid) const;

    const Paths &m_paths;
    AsyncMutex m_bootstrapMutex;
    AsyncMutex m_ordersMutex;
    AsyncMutex m_pendingMutex;
    PendingQueue m_pending;
    AsyncMutex m_sentMutex;
    std::optional<QStringList> m_sentFromQueue; // read once, then kept
    // Shared with the worker threads that use it: a write still running when the store goes
    // away must not reach freed memory.
    std::shared_ptr<StaleTemporaryFileSweep> m_sweep = std::make_shared<StaleTemporaryFileSweep>();
};
