#include "core/offline_store.h"

#include "core/durable_file.h"
#include "core/paths.h"
#include "core/run_on_worker_thread.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString kOrdersKey = QStringLiteral("orders");
const QString kClientUuidKey = QStringLiteral("client_uuid");

// Everything below runs on a worker thread: plain functions of their arguments.

void ensureFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw DurableFileException(QStringLiteral("Could not create the folder %1")
                                       .arg(QDir::toNativeSeparators(folder)));
}

// The JSON object in the file, or nothing for whatever else the file holds or cannot give.
std::optional<QJsonObject> readObject(const QString &folder, const QString &path)
{
    QDir().mkpath(folder); // a read never fails, so a folder that cannot be made reads as empty
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError || text.trimmed().isEmpty())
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

void writeObject(const QString &folder, const QString &path, const QJsonObject &object)
{
    ensureFolder(folder);
    writeFileDurably(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void writeEntries(const QString &folder, const QString &path, const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    writeObject(folder, path, QJsonObject{{kOrdersKey, array}});
}

QString clientUuidOf(const QJsonObject &entry)
{
    return entry.value(kClientUuidKey).toString();
}

} // namespace

OfflineStore::OfflineStore(const Paths &paths) : m_paths(paths) {}

QString OfflineStore::folder() const
{
    return QDir(m_paths.documentsDir()).filePath(QString::fromLatin1(kFolder));
}

QString OfflineStore::filePath(const char *fileName) const
{
    return QDir(folder()).filePath(QString::fromLatin1(fileName));
}

QCoro::Task<> OfflineStore::saveBootstrap(QJsonObject document)
{
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    // Work lambdas are named: g++ 12 destroys a closure built inside a co_await operand twice.
    auto write = [folder = folder(), path = filePath(kBootstrapFile), document] {
        writeObject(folder, path, document);
    };
    co_await runOnWorkerThread(std::move(write));
}

QCoro::Task<std::optional<QJsonObject>> OfflineStore::loadBootstrap()
{
    // Reads wait for writes too: on Windows a file held open for reading cannot be replaced.
    const AsyncMutex::Lock lock = co_await m_bootstrapMutex.lock();
    auto read = [folder = folder(), path = filePath(kBootstrapFile)] { return readObject(folder, path); };
    std::optional<QJsonObject> document = co_await runOnWorkerThread(std::move(read));
    co_return document;
}

QCoro::Task<> OfflineStore::cacheOrders(QList<QJsonObject> orders)
{
    co_await writeList(m_ordersMutex, kOrdersFile, std::move(orders));
}

QCoro::Task<QList<QJsonObject>> OfflineStore::cachedOrders()
{
    QList<QJsonObject> orders = co_await readList(m_ordersMutex, kOrdersFile);
    co_return orders;
}

QCoro::Task<QList<QJsonObject>> OfflineStore::pendingOrders()
{
    QList<QJsonObject> entries = co_await readList(m_pendingMutex, kPendingFile);
    co_return entries;
}

QCoro::Task<int> OfflineStore::pendingCount()
{
    const QList<QJsonObject> entries = co_await pendingOrders();
    co_return static_cast<int>(entries.size());
}

QCoro::Task<> OfflineStore::enqueueOrder(QJsonObject entry)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    auto update = [folder = folder(), path = filePath(kPendingFile), entry] {
        QList<QJsonObject> entries = readEntries(folder, path);
        const QString uuid = clientUuidOf(entry);
        bool replaced = false;
        for (QJsonObject &existing : entries) {
            if (clientUuidOf(existing) == uuid) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            entries.append(entry);
        writeEntries(folder, path, entries);
    };
    co_await runOnWorkerThread(std::move(update));
}

QCoro::Task<> OfflineStore::updatePendingOrder(QString clientUuid, QJsonObject changes)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    auto update = [folder = folder(), path = filePath(kPendingFile), clientUuid, changes] {
        QList<QJsonObject> entries = readEntries(folder, path);
        for (QJsonObject &entry : entries) {
            if (clientUuidOf(entry) != clientUuid)
                continue;
            for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
                entry.insert(it.key(), it.value());
            writeEntries(folder, path, entries);
            return;
        }
    };
    co_await runOnWorkerThread(std::move(update));
}

QCoro::Task<> OfflineStore::removePendingOrder(QString clientUuid)
{
    EntryTest keepNone = [](const QJsonObject &) { return false; };
    co_await removePendingOrderUnless(std::move(clientUuid), std::move(keepNone));
}

QCoro::Task<> OfflineStore::removePendingOrderUnless(QString clientUuid, EntryTest keep)
{
    const AsyncMutex::Lock lock = co_await m_pendingMutex.lock();
    auto update = [folder = folder(), path = filePath(kPendingFile), clientUuid, keep] {
        QList<QJsonObject> entries = readEntries(folder, path);
        entries.removeIf([&](const QJsonObject &entry) { return clientUuidOf(entry) == clientUuid && !keep(entry); });
        writeEntries(folder, path, entries);
    };
    co_await runOnWorkerThread(std::move(update));
}

QCoro::Task<> OfflineStore::clearPendingOrders()
{
    QList<QJsonObject> none;
    co_await writeList(m_pendingMutex, kPendingFile, std::move(none));
}

QCoro::Task<QList<QJsonObject>> OfflineStore::readList(AsyncMutex &mutex, const char *fileName)
{
    const AsyncMutex::Lock lock = co_await mutex.lock();
    auto read = [folder = folder(), path = filePath(fileName)] { return readEntries(folder, path); };
    QList<QJsonObject> entries = co_await runOnWorkerThread(std::move(read));
    co_return entries;
}

QCoro::Task<> OfflineStore::writeList(AsyncMutex &mutex, const char *fileName, QList<QJsonObject> entries)
{
    const AsyncMutex::Lock lock = co_await mutex.lock();
    auto write = [folder = folder(), path = filePath(fileName), entries] { writeEntries(folder, path, entries); };
    co_await runOnWorkerThread(std::move(write));
}
