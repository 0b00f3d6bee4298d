#include "core/offline_files.h"

#include "core/memory_release.h"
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

void ensureOfflineFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw DurableFileException(
            QStringLiteral("Could not create the folder %1").arg(QDir::toNativeSeparators(folder)));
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

// The objects of the `orders` list, in order; every other element is skipped.
QList<QJsonObject> entriesOf(const std::optional<QJsonObject> &object)
{
    QList<QJsonObject> entries;
    if (!object)
        return entries;
    const QJsonValue orders = object->value(OfflineFiles::kOrdersKey);
    if (!orders.isArray())
        return entries;
    const QJsonArray array = orders.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            entries.append(element.toObject());
    }
    return entries;
}

} // namespace

namespace OfflineFiles {

const QString kOrdersKey = QStringLiteral("orders");

OfflineStore::FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return OfflineStore::FileStamp{true, info.size(), info.lastModified(), info.birthTime()};
}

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

QList<QJsonObject> readEntries(const QString &folder, const QString &path)
{
    return entriesOf(readObject(folder, path));
}

void writeText(const QString &folder, const QString &path, const QByteArray &text)
{
    ensureOfflineFolder(folder);
    writeFileDurably(path, text);
}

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

std::optional<BootstrapCopy::Source> sourceOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return BootstrapCopy::Source{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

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

bool holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return contentOf(file) == bytes && file.error() == QFileDevice::NoError;
}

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

} // namespace OfflineFiles
