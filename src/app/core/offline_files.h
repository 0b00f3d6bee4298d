#pragma once

#include "core/bootstrap_copy.h"
#include "core/offline_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The disk work of the offline store (OfflineStore). Everything here runs on a worker thread:
// plain functions of their arguments.
namespace OfflineFiles {

extern const QString kOrdersKey;

OfflineStore::FileStamp stampOf(const QString &path);

// The JSON object in the file, or nothing for whatever else the file holds or cannot give.
std::optional<QJsonObject> readObject(const QString &folder, const QString &path);

QList<QJsonObject> readEntries(const QString &folder, const QString &path);

void writeText(const QString &folder, const QString &path, const QByteArray &text);

// The queue as it was read, with the stamp of the file it came from.
struct LoadedQueue
{
    QList<OfflineStore::PendingEntry> entries;
    OfflineStore::FileStamp stamp;
};

LoadedQueue loadQueue(const QString &folder, const QString &path);

// Writes the queue, each entry from its text (made for those that have none yet); returns the
// entries with their texts and the stamp of the new file.
LoadedQueue writeQueue(const QString &folder, const QString &path, QList<OfflineStore::PendingEntry> entries);

// The JSON file a binary copy is made from, as it is now; nothing when there is none.
std::optional<BootstrapCopy::Source> sourceOf(const QString &path);

// The cached document from its copy when the copy was made from the JSON file as it is now,
// else from the JSON file, naming the file the copy is to be made from.
std::optional<OfflineStore::CachedBootstrap> readBootstrap(const QString &folder, const QString &path,
                                                           const QString &copyPath);

// True when the file holds exactly these bytes.
bool holds(const QString &path, const QByteArray &bytes);

// Writes the copy when the JSON file is still the one it is made from.
void writeBootstrapCopy(const QString &path, const QString &copyPath, const QJsonObject &document,
                        const QList<WaiterMenu> &menus, const BootstrapCopy::Source &source);

QString clientUuidOf(const QJsonObject &entry);

} // namespace OfflineFiles
