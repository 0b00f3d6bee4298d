#include "core/offline_store.h"

#include "core/bootstrap_copy.h"
#include "core/memory_release.h"
#include "core/paths.h"
#include "core/run_on_worker_thread.h"
#include "models/json_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

#include <utility>

namespace {

const QString kOrdersKey = QStringLiteral("orders");
const QString kClientUuidKey = QStringLiteral("client_uuid");
const QString kItemsKey = QStringLiteral("items");
const QString kMenusKey = QStringLiteral("menus");

// The keys of a queued entry in the order they are written: the twelve written when an order is
// queued, then those added later. Other keys follow in Qt's order.
const QStringList kEntryKeys{QStringLiteral("client_uuid"),
                             QStringLiteral("waiter_id"),
                             QStringLiteral("local_id"),
                             QStringLiteral("reference"),
                             QStringLiteral("table_id"),
                             QStringLiteral("service_mode"),
                             QStringLiteral("note"),
                             kItemsKey,
                             QStringLiteral("preparation_print_mode"),
                             QStringLiteral("created_at"),
                             QStringLiteral("total"),
                             QStringLiteral("items_count"),
                             QStringLiteral("server_id"),
                             QStringLiteral("payment_method"),
                             QStringLiteral("error")};
// The keys of a submitted item, as the order screen builds it.
const QStringList kItemKeys{QStringLiteral("item_id"), QStringLiteral("quantity"), QStringLiteral("options")};

// Everything below runs on a worker thread: plain functions of their arguments.

void ensureOfflineFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw DurableFileException(QStringLiteral("Could not create the folder %1")
                                       .arg(QDir::toNativeSeparators(folder)));
}

// The object with the keys of `leading` first, in that order, then its other keys.
OrderedJson withKeyOrder(const QJsonObject &object, const QStringList &leading,
                         const std::function<OrderedJson(const QString &, const QJsonValue &)> &write)
{
    OrderedJson ordered = OrderedJson::object();
    for (const QString &key : leading) {
        const auto found = object.constFind(key);
        if (found != object.constEnd())
            ordered.append(key, write(key, found.value()));
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!leading.contains(it.key()))
            ordered.append(it.key(), write(it.key(), it.value()));
    }
    return ordered;
}

OrderedJson orderedItems(const QJsonValue &items)
{
    if (!items.isArray())
        return items;
    const QJsonArray array = items.toArray();
    QList<OrderedJson> elements;
    elements.reserve(array.size());
    const auto plain = [](const QString &, const QJsonValue &value) { return OrderedJson(value); };
    for (const QJsonValue &element : array)
        elements.append(element.isObject() ? withKeyOrder(element.toObject(), kItemKeys, plain) : OrderedJson(element));
    return OrderedJson::array(elements);
}

QByteArray entryText(const QJsonObject &entry)
{
    const auto write = [](const QString &key, const QJsonValue &value) {
        return key == kItemsKey ? orderedItems(value) : OrderedJson(value);
    };
    return withKeyOrder(entry, kEntryKeys, write).toJson();
}

OfflineStore::FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return OfflineStore::FileStamp{true, info.size(), info.lastModified(), info.birthTime()};
}

// The whole content of an open file. It is read where it lies when the file can be mapped (the
// bytes then stay valid while the file is open): a large document is not copied into a growing
// buffer first.
QByteArray contentOf(QFile &file)
{
    const qint64 size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (mapped)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
    return file.readAll();
}

// The JSON object in the file, or nothing for whatever else the file holds or cannot give.
std::optional<QJsonObject> readObject(const QString &folder, const QString &path)
{
    QDir().mkpath(folder); // a read never fails, so a folder that cannot be made reads as empty
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = contentOf(file);
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const bool blank = std::all_of(text.cbegin(), text.cend(), isBlank);
    if (file.error() != QFileDevice::NoError || blank)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The objects of the `orders` list, in order; every other element is skipped.
QList<QJsonObject> entriesOf(const std::optional<QJsonObject> &object)
{
    QList<QJsonObject> entries;
    if (!object)
        return entries;
    const QJsonValue orders = object->value(kOrdersKey);
    if (!orders.isArray())
        return entries;
    const QJsonArray array = orders.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            entries.append(element.toObject());
    }
    return entries;
}

QList<QJsonObject> readEntries(const QString &folder, const QString &path)
{
    return entriesOf(readObject(folder, path));
}

void writeText(const QString &folder, const QString &path, const QByteArray &text)
{
    ensureOfflineFolder(folder);
    writeFileDurably(path, text);
}

// The queue as it was read, with the stamp of the file it came from.
struct LoadedQueue
{
    QList<OfflineStore::PendingEntry> entries;
    OfflineStore::FileStamp stamp;
};

LoadedQueue loadQueue(const QString &folder, const QString &path)
{
    LoadedQueue loaded;
    loaded.stamp = stampOf(path);
    const QList<QJsonObject> entries = readEntries(folder, path);
    loaded.entries.reserve(entries.size());
    for (const QJsonObject &entry : entries)
        loaded.entries.append(OfflineStore::PendingEntry::of(entry));
    return loaded;
}

// Writes the queue, each entry from its text (made for those that have none yet); returns the
// entries with their texts and the stamp of the new file.
LoadedQueue writeQueue(const QString &folder, const QString &path, QList<OfflineStore::PendingEntry> entries)
{
    qsizetype length = 16;
    for (OfflineStore::PendingEntry &entry : entries) {
        if (entry.text.isEmpty())
            entry.text = entryText(entry.json);
        length += entry.text.size() + 1;
    }
    QByteArray text;
    text.reserve(length);
    text += "{\"orders\":[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ',';
        text += entries.at(i).text;
    }
    text += "]}";
    writeText(folder, path, text);
    return LoadedQueue{std::move(entries), stampOf(path)};
}

// The JSON file a binary copy is made from, as it is now; nothing when there is none.
std::optional<BootstrapCopy::Source> sourceOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return BootstrapCopy::Source{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// The cached document from its copy when the copy was made from the JSON file as it is now,
// else from the JSON file, naming the file the copy is to be made from.
std::optional<OfflineStore::CachedBootstrap> readBootstrap(const QString &folder, const QString &path,
                                                           const QString &copyPath)
{
    const std::optional<BootstrapCopy::Source> source = sourceOf(path);
    if (!source)
        return std::nullopt;
    QFile copyFile(copyPath);
    if (copyFile.open(QIODevice::ReadOnly)) {
        if (std::optional<BootstrapCopy::Content> copy = BootstrapCopy::read(contentOf(copyFile), *source))
            return OfflineStore::CachedBootstrap{std::move(copy->document), std::move(copy->menus), std::nullopt};
        copyFile.close();
    }
    std::optional<QJsonObject> document = readObject(folder, path);
    if (!document)
        return std::nullopt;
    QList<WaiterMenu> menus;
    try {
        menus = JsonRead::records<WaiterMenu>(*document, kMenusKey);
    } catch (const JsonFormatException &) {
        // Left to the caller, which reads the whole document and reports the fault.
        return OfflineStore::CachedBootstrap{std::move(*document), std::nullopt, std::nullopt};
    }
    document->remove(kMenusKey);
    return OfflineStore::CachedBootstrap{std::move(*document), std::move(menus), source};
}

// True when the file holds exactly these bytes.
bool holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return contentOf(file) == bytes && file.error() == QFileDevice::NoError;
}

// Writes the copy when the JSON file is still the one it is made from.
void writeBootstrapCopy(const QString &path, const QString &copyPath, const QJsonObject &document,
                        const QList<WaiterMenu> &menus, const BootstrapCopy::Source &source)
{
    if (sourceOf(path) != source)
        return;
    try {
        writeFileDurably(copyPath, BootstrapCopy::write(document, menus, source));
    } catch (const DurableFileException &) {
        // Without a copy the next start reads the JSON file again: slower, nothing lost.
    }
    // The copy's bytes, as large as the document, were made after the memory of the start
    // was handed back.
    releaseFreedMemory();
}

QString clientUuidOf(const QJsonObject &entry)
{
    return entry.value(kClientUuidKey).toString();
}

} // namespace

OfflineStore::PendingEntry OfflineStore::PendingEntry::of(const QJsonObject &json)
{
    return PendingEntry{json, clientUuidOf(json), QByteArray()};
}

OfflineStore::PendingQueue::PendingQueue(QString file, FileStamp fileStamp, QList<PendingEntry> queued)
    : loaded(true), path(std::move(file)), stamp(std::move(fileStamp)), entries(std::move(queued))
{
    positions.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        positions.insert(entries.at(i).uuid, i);
}

QList<OfflineStore::PendingEntry> OfflineStore::PendingQueue::liveEntries() const
{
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

OfflineStore::OfflineStore(const Paths &paths) : m_paths(paths) {}

QString OfflineStore::folder() const
{
    return QDir(m_paths.documentsDir()).filePath(QString::fromLatin1(kFolder));
}

QString OfflineStore::filePath(const char *fileName) const
{
    return QDir(folder()).filePath(QString::fromLatin1(fileName));
}

QCoro::Task<std::optional<BootstrapCopy::Source>> OfflineStore::saveBootstrap(QJsonObject document)
{
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    // Work lambdas are named: g++ 12 destroys a closure built inside a co_await operand twice.
    auto write = [sweep = m_sweep, folder = folder(), path = filePath(kBootstrapFile),
                  copyPath = filePath(kBootstrapCopyFile), document]() -> std::optional<BootstrapCopy::Source> {
        sweep->sweepOnce(path);
        const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact);
        // Every refresh brings the document again, mostly unchanged: rewriting it would wear
        // the disk for nothing and drop the copy a start reads.
        if (holds(path, text))
            return QFileInfo::exists(copyPath) ? std::nullopt : sourceOf(path);
        // The copy of the document being replaced goes first: it never outlives its document,
        // whatever happens to the write.
        QFile::remove(copyPath);
        writeText(folder, path, text);
        return sourceOf(path);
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
        return readObject(folder, path);
    };
    std::optional<QJsonObject> document = co_await runOnWorkerThread(std::move(read));
    co_return document;
}

QCoro::Task<std::optional<OfflineStore::CachedBootstrap>> OfflineStore::loadBootstrapForStart()
{
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(kBootstrapFile),
                 copyPath = filePath(kBootstrapCopyFile)] {
        sweep->sweepOnce(path);
        sweep->sweepOnce(copyPath);
        return readBootstrap(folder, path, copyPath);
    };
    std::optional<CachedBootstrap> cached = co_await runOnWorkerThread(std::move(read));
    co_return cached;
}

QCoro::Task<> OfflineStore::saveBootstrapCopy(CachedBootstrap read)
{
    if (!read.copySource || !read.menus)
        co_return;
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    auto write = [path = filePath(kBootstrapFile), copyPath = filePath(kBootstrapCopyFile), read] {
        writeBootstrapCopy(path, copyPath, read.document, *read.menus, *read.copySource);
    };
    co_await runOnWorkerThread(std::move(write));
}

QCoro::Task<> OfflineStore::cacheOrders(QList<OrderedJson> orders)
{
    const AsyncMutex::Lock lock = co_await m_ordersMutex.lock();
    auto write = [sweep = m_sweep, folder = folder(), path = filePath(kOrdersFile), orders] {
        sweep->sweepOnce(path);
        writeText(folder, path, OrderedJson::object({{kOrdersKey, OrderedJson::array(orders)}}).toJson());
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
    QList<PendingEntry> entries = m_pending.entries;
    const qsizetype index = findPending(clientUuidOf(entry));
    if (index >= 0)
        entries[index] = PendingEntry::of(entry);
    else
        entries.append(PendingEntry::of(entry));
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
    const auto apply = [&changes](PendingEntry &entry) {
        QJsonObject json = entry.json;
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            json.insert(it.key(), it.value());
        entry = PendingEntry::of(json);
    };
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
    const auto removed = [&](const PendingEntry &entry) {
        return entry.removed || (entry.uuid == clientUuid && !keep(entry.json));
    };
    QList<PendingEntry> entries = m_pending.entries;
    entries.removeIf(removed);
    co_await writePending(std::move(entries));
}

QCoro::Task<> OfflineStore::clearPendingOrders()
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    QList<PendingEntry> none;
    co_await writePending(std::move(none));
}

QCoro::Task<> OfflineStore::commitPendingOrders()
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    if (!m_pending.loaded || !m_pending.dirty)
        co_return;
    QList<PendingEntry> entries = m_pending.liveEntries();
    co_await writePending(std::move(entries));
}

QCoro::Task<> OfflineStore::loadPending()
{
    const QString path = filePath(kPendingFile);
    if (m_pending.loaded && m_pending.path == path) {
        // Deferred changes are ours to write; otherwise a file replaced by someone else (another
        // run of the program on the same folder) is read again.
        if (m_pending.dirty || stampOf(path) == m_pending.stamp)
            co_return;
    }
    auto load = [sweep = m_sweep, folder = folder(), path] {
        sweep->sweepOnce(path);
        return loadQueue(folder, path);
    };
    LoadedQueue loaded = co_await runOnWorkerThread(std::move(load));
    m_pending = PendingQueue(path, loaded.stamp, std::move(loaded.entries));
}

QCoro::Task<> OfflineStore::writePending(QList<PendingEntry> entries)
{
    const QString path = filePath(kPendingFile);
    auto write = [sweep = m_sweep, folder = folder(), path, entries = std::move(entries)]() mutable {
        sweep->sweepOnce(path);
        return writeQueue(folder, path, std::move(entries));
    };
    // On failure the queue in memory stays as it was, deferred changes included.
    LoadedQueue written = co_await runOnWorkerThread(std::move(write));
    m_pending = PendingQueue(path, written.stamp, std::move(written.entries));
}

qsizetype OfflineStore::findPending(const QString &clientUuid) const
{
    // QMultiHash gives the positions of one key latest first: the first entry is the smallest.
    qsizetype first = -1;
    for (auto it = m_pending.positions.constFind(clientUuid); it != m_pending.positions.constEnd() && it.key() == clientUuid;
         ++it) {
        if (!m_pending.entries.at(*it).removed && (first < 0 || *it < first))
            first = *it;
    }
    return first;
}

QCoro::Task<> OfflineStore::loadSentFromQueue()
{
    if (m_sentFromQueue)
        co_return;
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(kSentFromQueueFile)] {
        sweep->sweepOnce(path);
        QStringList uuids;
        const std::optional<QJsonObject> object = readObject(folder, path);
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
    if (uuids.size() > kSentFromQueueLimit)
        uuids = uuids.mid(uuids.size() - kSentFromQueueLimit);
    QList<OrderedJson> values;
    values.reserve(uuids.size());
    for (const QString &uuid : std::as_const(uuids))
        values.append(OrderedJson(uuid));
    auto write = [sweep = m_sweep, folder = folder(), path = filePath(kSentFromQueueFile), values] {
        sweep->sweepOnce(path);
        writeText(folder, path,
                  OrderedJson::object({{QStringLiteral("client_uuids"), OrderedJson::array(values)}}).toJson());
    };
    co_await runOnWorkerThread(std::move(write));
    m_sentFromQueue = uuids;
}

QCoro::Task<QSet<QString>> OfflineStore::sentFromQueue()
{
    const AsyncMutex::Lock lock = co_await m_sentMutex.lock();
    co_await loadSentFromQueue();
    co_return QSet<QString>(m_sentFromQueue->cbegin(), m_sentFromQueue->cend());
}

QCoro::Task<QList<QJsonObject>> OfflineStore::readList(AsyncMutex &mutex, const char *fileName)
{
    const AsyncMutex::Lock lock = co_await mutex.lock();
    auto read = [sweep = m_sweep, folder = folder(), path = filePath(fileName)] {
        sweep->sweepOnce(path);
        return readEntries(folder, path);
    };
    QList<QJsonObject> entries = co_await runOnWorkerThread(std::move(read));
    co_return entries;
}
