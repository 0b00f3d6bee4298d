/*
 * Keeps the offline files under one folder of the documents directory: the bootstrap document and
 * its binary copy, cached orders, the queue of orders waiting to be sent, and the uuids already
 * sent from that queue. Public calls take the async mutex of their file, then hand the disk work
 * to a worker thread as a lambda holding copies of the paths and data; most lambdas call sweepOnce
 * on each path before touching it. The pending queue is also held in memory with a
 * uuid-to-position index. Changes either rewrite the whole queue file at once or, when deferred,
 * only mark memory dirty until commitPendingOrders writes it.
 */
#include "core/offline_store.h"

#include "core/bootstrap_copy.h"
#include "core/offline_files.h"
#include "core/paths.h"
#include "core/run_on_worker_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

OfflineStore::PendingEntry OfflineStore::PendingEntry::of(const QJsonObject &json)
{
    // The text is left empty so writeQueue serialises the entry afresh; any uuid change in the
    // JSON is picked up here.
    return PendingEntry{json, OfflineFiles::clientUuidOf(json), QByteArray()};
}

OfflineStore::PendingQueue::PendingQueue(QString file, FileStamp fileStamp, QList<PendingEntry> queued)
    : loaded(true), path(std::move(file)), stamp(std::move(fileStamp)), entries(std::move(queued))
{
    // Every position goes in, so duplicate uuids each keep their own index; findPending and the
    // deferred removal rely on that.
    positions.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        positions.insert(entries.at(i).uuid, i);
}

QList<OfflineStore::PendingEntry> OfflineStore::PendingQueue::liveEntries() const
{
    // With nothing marked removed the list is returned as it is, without building a new one.
    if (removedCount == 0)
        return entries;
    QList<PendingEntry> live;
    live.reserve(liveCount());
    for (const PendingEntry &entry : entries) {
        if (!entry.removed)
            live.append(entry);
    }
    return live;
}

OfflineStore::OfflineStore(const Paths &paths) : m_paths(paths)
{ }

QString OfflineStore::folder() const
{
    return QDir(m_paths.documentsDir()).filePath(QString::fromLatin1(kFolder));
}

QString OfflineStore::filePath(const char *fileName) const
{
    return QDir(folder()).filePath(QString::fromLatin1(fileName));
}

// Returns the JSON file's source when a binary copy should be made: identical bytes with a copy
// present give nothing, identical bytes without a copy give the source, new bytes give the source
// of the rewritten file.
QCoro::Task<std::optional<BootstrapCopy::Source>> OfflineStore::saveBootstrap(QJsonObject document)
{
    // Held until the worker finishes, so a save never overlaps a load or a copy write of the same
    // files.
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    // Work lambdas are named: g++ 12 destroys a closure built inside a co_await operand twice.
    auto write = [sweep = m_sweep, folder = folder(), path = filePath(kBootstrapFile),
                  copyPath = filePath(kBootstrapCopyFile), document]() -> std::optional<BootstrapCopy::Source> {
        sweep->sweepOnce(path);
        const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact);
        // Every refresh brings the document again, mostly unchanged: rewriting it would wear
        // the disk for nothing and drop the copy a start reads.
        if (OfflineFiles::holds(path, text))
            return QFileInfo::exists(copyPath) ? std::nullopt : OfflineFiles::sourceOf(path);
        // The copy of the document being replaced goes first: it never outlives its document,
        // whatever happens to the write.
        QFile::remove(copyPath);
        OfflineFiles::writeText(folder, path, text);
        return OfflineFiles::sourceOf(path);
    };
    std::optional<BootstrapCopy::Source> copyToMake = co_await runOnWorkerThread(std::move(write));
    co_return copyToMake;
}

QCoro::Task<std::optional<QJsonObject>> OfflineStore::loadBootstrap()
{
    // Reads wait for writes too: on Windows a file held open for reading cannot be replaced.
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(kBootstrapFile)] {
        sweep->sweepOnce(path);
        return OfflineFiles::readObject(folder, path);
    };
    std::optional<QJsonObject> document = co_await runOnWorkerThread(std::move(read));
    co_return document;
}

// Sweeps both the document and its copy, since readBootstrap may read either.
QCoro::Task<std::optional<OfflineStore::CachedBootstrap>> OfflineStore::loadBootstrapForStart()
{
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(kBootstrapFile),
                 copyPath = filePath(kBootstrapCopyFile)] {
        sweep->sweepOnce(path);
        sweep->sweepOnce(copyPath);
        return OfflineFiles::readBootstrap(folder, path, copyPath);
    };
    std::optional<CachedBootstrap> cached = co_await runOnWorkerThread(std::move(read));
    co_return cached;
}

QCoro::Task<> OfflineStore::saveBootstrapCopy(CachedBootstrap read)
{
    // Checked before locking: a read that came from the copy has no copySource, and one whose
    // menus failed to parse has neither, so there is nothing to write.
    if (!read.copySource || !read.menus)
        co_return;
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    auto write = [path = filePath(kBootstrapFile), copyPath = filePath(kBootstrapCopyFile), read] {
        // writeBootstrapCopy compares the file's size and time with copySource again, so a
        // saveBootstrap that ran in between makes this write nothing.
        OfflineFiles::writeBootstrapCopy(path, copyPath, read.document, *read.menus, *read.copySource);
    };
    co_await runOnWorkerThread(std::move(write));
}

QCoro::Task<> OfflineStore::cacheOrders(QList<OrderedJson> orders)
{
    const AsyncMutex::Lock lock = co_await m_ordersMutex.lock();
    auto write = [sweep = m_sweep, folder = folder(), path = filePath(kOrdersFile), orders] {
        sweep->sweepOnce(path);
        // The orders are written in the key order each OrderedJson already carries.
        OfflineFiles::writeText(folder, path,
                                OrderedJson::object({{OfflineFiles::kOrdersKey, OrderedJson::array(orders)}}).toJson());
    };
    co_await runOnWorkerThread(std::move(write));
}

QCoro::Task<QList<QJsonObject>> OfflineStore::cachedOrders()
{
    QList<QJsonObject> orders = co_await readList(m_ordersMutex, kOrdersFile);
    co_return orders;
}

QCoro::Task<QList<QJsonObject>> OfflineStore::pendingOrders()
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    co_await loadPending();
    QList<QJsonObject> entries;
    entries.reserve(m_pending.liveCount());
    // Entries marked removed by a deferred removal stay in memory until the next write and are
    // skipped here.
    for (const PendingEntry &entry : std::as_const(m_pending.entries)) {
        if (!entry.removed)
            entries.append(entry.json);
    }
    co_return entries;
}

QCoro::Task<int> OfflineStore::pendingCount()
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    co_await loadPending();
    co_return static_cast<int>(m_pending.liveCount());
}

QCoro::Task<std::optional<QJsonObject>> OfflineStore::pendingOrder(QString clientUuid)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    co_await loadPending();
    const qsizetype index = findPending(clientUuid);
    if (index < 0)
        co_return std::nullopt;
    co_return m_pending.entries.at(index).json;
}

QCoro::Task<> OfflineStore::enqueueOrder(QJsonObject entry)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    co_await loadPending();
    // Works on a copy; m_pending is replaced only after writePending's worker returns, so a failed
    // write leaves memory untouched.
    QList<PendingEntry> entries = m_pending.entries;
    const qsizetype index = findPending(OfflineFiles::clientUuidOf(entry));
    // An entry with the same uuid is replaced where it stands, keeping its place in the queue;
    // otherwise the new one goes last.
    if (index >= 0)
        entries[index] = PendingEntry::of(entry);
    else
        entries.append(PendingEntry::of(entry));
    // Marked entries are dropped only after the index from findPending was used, since removing
    // first would shift it.
    entries.removeIf([](const PendingEntry &queued) { return queued.removed; });
    co_await writePending(std::move(entries));
}

QCoro::Task<bool> OfflineStore::updatePendingOrder(QString clientUuid, QJsonObject changes, Durability durability)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    co_await loadPending();
    const qsizetype index = findPending(clientUuid);
    if (index < 0)
        co_return false;
    // Each key of changes overwrites or adds that key; keys not in changes are kept. For example
    // changes {"error": "x"} on an entry without error adds it and leaves the rest.
    const auto apply = [&changes](PendingEntry &entry) {
        QJsonObject json = entry.json;
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            json.insert(it.key(), it.value());
        entry = PendingEntry::of(json);
    };
    // Deferred: the change lives only in memory until commitPendingOrders or another full write;
    // dirty also stops loadPending from reading the file over it.
    if (durability == Durability::Deferred) {
        apply(m_pending.entries[index]);
        m_pending.dirty = true;
        co_return true;
    }
    QList<PendingEntry> entries = m_pending.entries;
    apply(entries[index]);
    entries.removeIf([](const PendingEntry &queued) { return queued.removed; });
    co_await writePending(std::move(entries));
    co_return true;
}

QCoro::Task<> OfflineStore::removePendingOrder(QString clientUuid)
{
    // Rejects every entry, so all live entries with this uuid go, with removePendingOrderUnless's
    // default durability.
    EntryTest keepNone = [](const QJsonObject &) { return false; };
    co_await removePendingOrderUnless(std::move(clientUuid), std::move(keepNone));
}

QCoro::Task<> OfflineStore::removePendingOrderUnless(QString clientUuid, EntryTest keep, Durability durability)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    co_await loadPending();
    if (durability == Durability::Deferred) {
        // Marked, not taken out: the next write of the queue leaves them out.
        const QList<qsizetype> positions = m_pending.positions.values(clientUuid);
        // Every position for the uuid is visited, so duplicates that keep rejects are all marked,
        // each counted once since marked ones are skipped.
        for (const qsizetype position : positions) {
            PendingEntry &entry = m_pending.entries[position];
            if (entry.removed || keep(entry.json))
                continue;
            entry.removed = true;
            ++m_pending.removedCount;
            m_pending.dirty = true;
        }
        co_return;
    }
    // The full write drops entries marked earlier together with those rejected now.
    const auto removed = [&](const PendingEntry &entry) {
        return entry.removed || (entry.uuid == clientUuid && !keep(entry.json));
    };
    QList<PendingEntry> entries = m_pending.entries;
    entries.removeIf(removed);
    co_await writePending(std::move(entries));
}

QCoro::Task<> OfflineStore::clearPendingOrders()
{
    // No load first: the file is overwritten with an empty queue whatever it held.
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    QList<PendingEntry> none;
    co_await writePending(std::move(none));
}

QCoro::Task<> OfflineStore::commitPendingOrders()
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    // Nothing to write unless a deferred change is waiting; the queue that writePending builds
    // replaces this dirty one.
    if (!m_pending.loaded || !m_pending.dirty)
        co_return;
    QList<PendingEntry> entries = m_pending.liveEntries();
    co_await writePending(std::move(entries));
}

// Callers hold m_pendingMutex. The path is compared as well, so a change of documents directory
// reads the queue from its new place.
QCoro::Task<> OfflineStore::loadPending()
{
    const QString path = filePath(kPendingFile);
    if (m_pending.loaded && m_pending.path == path) {
        // Deferred changes are ours to write; otherwise a file replaced by someone else (another
        // run of the program on the same folder) is read again.
        if (m_pending.dirty || OfflineFiles::stampOf(path) == m_pending.stamp)
            co_return;
    }
    auto load = [sweep = m_sweep, folder = folder(), path] {
        sweep->sweepOnce(path);
        return OfflineFiles::loadQueue(folder, path);
    };
    OfflineFiles::LoadedQueue loaded = co_await runOnWorkerThread(std::move(load));
    // The rebuilt queue replaces memory entirely, with its fresh index and stamp.
    m_pending = PendingQueue(path, loaded.stamp, std::move(loaded.entries));
}

// The stamp of the file just written is kept, so the next loadPending sees its own write as
// unchanged and does not read it again.
QCoro::Task<> OfflineStore::writePending(QList<PendingEntry> entries)
{
    const QString path = filePath(kPendingFile);
    auto write = [sweep = m_sweep, folder = folder(), path, entries = std::move(entries)]() mutable {
        sweep->sweepOnce(path);
        return OfflineFiles::writeQueue(folder, path, std::move(entries));
    };
    // On failure the queue in memory stays as it was, deferred changes included.
    OfflineFiles::LoadedQueue written = co_await runOnWorkerThread(std::move(write));
    m_pending = PendingQueue(path, written.stamp, std::move(written.entries));
}

// Returns the smallest position of a live entry with this uuid, or -1. Example: positions 5 and 2
// for one uuid, with 2 marked removed, give 5.
qsizetype OfflineStore::findPending(const QString &clientUuid) const
{
    // QMultiHash gives the positions of one key latest first: the first entry is the smallest.
    qsizetype first = -1;
    for (auto it = m_pending.positions.constFind(clientUuid);
         it != m_pending.positions.constEnd() && it.key() == clientUuid; ++it) {
        if (!m_pending.entries.at(*it).removed && (first < 0 || *it < first))
            first = *it;
    }
    return first;
}

QCoro::Task<> OfflineStore::loadSentFromQueue()
{
    // Read once for the life of the store; later calls use the list in memory. Callers hold
    // m_sentMutex.
    if (m_sentFromQueue)
        co_return;
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(kSentFromQueueFile)] {
        sweep->sweepOnce(path);
        QStringList uuids;
        const std::optional<QJsonObject> object = OfflineFiles::readObject(folder, path);
        // A missing or unreadable file gives an empty list, and elements that are not strings are
        // skipped.
        for (const QJsonValue &uuid : object.value_or(QJsonObject()).value(QLatin1String("client_uuids")).toArray()) {
            if (uuid.isString())
                uuids.append(uuid.toString());
        }
        return uuids;
    };
    m_sentFromQueue = co_await runOnWorkerThread(std::move(read));
}

QCoro::Task<> OfflineStore::recordSentFromQueue(QStringList clientUuids)
{
    const AsyncMutex::Lock lock = co_await m_sentMutex.lock();
    co_await loadSentFromQueue();
    QStringList uuids = *m_sentFromQueue;
    uuids.append(clientUuids);
    // Only the newest kSentFromQueueLimit uuids are kept: with the limit at 100, 99 stored plus 3
    // new drop the 2 oldest. Duplicates are not merged.
    if (uuids.size() > kSentFromQueueLimit)
        uuids = uuids.mid(uuids.size() - kSentFromQueueLimit);
    QList<OrderedJson> values;
    values.reserve(uuids.size());
    for (const QString &uuid : std::as_const(uuids))
        values.append(OrderedJson(uuid));
    auto write = [sweep = m_sweep, folder = folder(), path = filePath(kSentFromQueueFile), values] {
        sweep->sweepOnce(path);
        OfflineFiles::writeText(
            folder, path, OrderedJson::object({{QStringLiteral("client_uuids"), OrderedJson::array(values)}}).toJson());
    };
    co_await runOnWorkerThread(std::move(write));
    // Memory takes the new list only after the worker write returns.
    m_sentFromQueue = uuids;
}

QCoro::Task<QSet<QString>> OfflineStore::sentFromQueue()
{
    const AsyncMutex::Lock lock = co_await m_sentMutex.lock();
    co_await loadSentFromQueue();
    // The list may repeat a uuid; the set holds each once.
    co_return QSet<QString>(m_sentFromQueue->cbegin(), m_sentFromQueue->cend());
}

// Shared locked read of a file's orders list; elements that are not objects are skipped and a
// missing or broken file gives an empty list.
QCoro::Task<QList<QJsonObject>> OfflineStore::readList(AsyncMutex &mutex, const char *fileName)
{
    const AsyncMutex::Lock lock = co_await mutex.lock();
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(fileName)] {
        sweep->sweepOnce(path);
        return OfflineFiles::readEntries(folder, path);
    };
    QList<QJsonObject> entries = co_await runOnWorkerThread(std::move(read));
    co_return entries;
}
