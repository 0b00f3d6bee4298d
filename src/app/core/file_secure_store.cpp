/*
 * Keeps secrets as one JSON object in a file and serializes all access through m_mutex. Each
 * operation takes the lock and then does its disk work on a worker thread through
 * runOnWorkerThread. That work sweeps stale temporary files the first time and loads the whole
 * object. write and remove then change the object and save it durably with owner-only access. The
 * lock is held until the worker finishes, so each read-modify-save completes before the next
 * begins.
 */
#include "core/file_secure_store.h"

#include "core/durable_file.h"
#include "core/run_on_worker_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The functions below run on a worker thread.

QJsonObject loadEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file is an empty store; an existing file that cannot be opened is an error.
        if (!file.exists())
            return {};
        throw SecureStoreException(QStringLiteral("Could not read the secure store file %1: %2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SecureStoreException(QStringLiteral("Could not read the secure store file %1: %2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
    // A damaged file must not stop the program: it reads as empty until the next write.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

void ensureOwnerOnlyFolder(const QString &folder)
{
    const QDir dir(folder);
    if (dir.exists())
        return;
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    // Only the last folder is created with owner-only rights (0700); missing parents get the usual
    // rights, and a folder that already exists is left as it is.
    if (!QDir().mkpath(parent)
        || !QDir(parent).mkdir(info.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw SecureStoreException(
            QStringLiteral("Could not create the folder %1").arg(QDir::toNativeSeparators(folder)));
}

void saveEntries(const QString &path, const QJsonObject &entries)
{
    ensureOwnerOnlyFolder(QFileInfo(path).absolutePath());
    try {
        // Compact JSON with owner-only rights; a failed replace keeps the old file and surfaces as
        // SecureStoreException.
        writeFileDurably(path, QJsonDocument(entries).toJson(QJsonDocument::Compact), FileAccess::OwnerOnly);
    } catch (const DurableFileException &error) {
        throw SecureStoreException(error.message());
    }
}

} // namespace

FileSecureStore::FileSecureStore(QString filePath) : m_filePath(std::move(filePath))
{ }

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    const AsyncMutex::Lock lock = co_await m_mutex.lock();
    // Work lambdas are named: g++ 12 destroys a closure built inside a co_await operand twice.
    auto load = [sweep = m_sweep, path = m_filePath] {
        sweep->sweepOnce(path);
        return loadEntries(path);
    };
    const QJsonObject entries = co_await runOnWorkerThread(std::move(load));
    const QJsonValue value = entries.value(key);
    // A missing key and a key holding a non-string value both read as absent.
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> FileSecureStore::write(QString key, QString value)
{
    const AsyncMutex::Lock lock = co_await m_mutex.lock();
    auto update = [sweep = m_sweep, path = m_filePath, key, value] {
        sweep->sweepOnce(path);
        QJsonObject entries = loadEntries(path);
        entries.insert(key, value);
        saveEntries(path, entries);
    };
    co_await runOnWorkerThread(std::move(update));
}

QCoro::Task<> FileSecureStore::remove(QString key)
{
    const AsyncMutex::Lock lock = co_await m_mutex.lock();
    auto update = [sweep = m_sweep, path = m_filePath, key] {
        sweep->sweepOnce(path);
        QJsonObject entries = loadEntries(path);
        // Nothing is saved when the key is absent, so removing it leaves even an unparsable file
        // as it is.
        if (!entries.contains(key))
            return;
        entries.remove(key);
        saveEntries(path, entries);
    };
    co_await runOnWorkerThread(std::move(update));
}
