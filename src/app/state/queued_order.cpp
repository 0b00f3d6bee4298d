/*
 * Reads and writes the entries of the offline order queue as plain JSON objects and keeps no state
 * of its own. The lenient readers at the top (integerAt, countAt, textAt, hasValue) underlie the
 * rest. belongsTo, built on them, decides which entries go into the floor-plan overlay, the order
 * list, the kept orders and the counts. entryOf writes an entry when an order is queued, and
 * submissionOf reads it back into what is sent to the backend. newClientUuid makes the uuid that
 * lets the backend recognise an order sent twice.
 */
#include "state/queued_order.h"

#include "models/json_read.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <array>

namespace QueuedOrder {

namespace {

// An absent optional is written as JSON null rather than left out, so entryOf writes the table,
// service mode and waiter id keys whether or not they are set, and integerAt, textAt and hasValue
// read that null back as absent.
QJsonValue valueOrNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue valueOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<qint64> integerAt(const QJsonObject &json, const QString &key)
{
    return JsonRead::integerOrNothing(json.value(key));
}

std::optional<int> countAt(const QJsonObject &json, const QString &key)
{
    return JsonRead::int32OrNothing(json.value(key));
}

std::optional<QString> textAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // A number or null under the key counts as absent here; nothing is converted to text.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool hasValue(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // A missing key and a null count the same, so an entry whose payment_method is null reads as
    // unpaid.
    return !value.isUndefined() && !value.isNull();
}

bool belongsTo(const QJsonObject &entry, const std::optional<qint64> &waiterId)
{
    const std::optional<qint64> owner = integerAt(entry, kWaiterId);
    // Both ids must be present: with no staff member, or no readable waiter_id, the entry belongs
    // to nobody, even when both sides are absent.
    return owner && waiterId && *owner == *waiterId;
}

QJsonObject entryOf(const WaiterOrder &order, const QList<OrderRequestLine> &items,
                    const std::optional<qint64> &tableId, const std::optional<QString> &serviceMode,
                    const QString &preparationPrintMode)
{
    // An absent uuid, note or creation time is stored as an empty string. An empty created_at
    // later fails to parse in submissionOf and leaves occurredAt empty.
    QJsonObject entry{{kClientUuid, order.clientUuid.value_or(QString())},
                      {kWaiterId, valueOrNull(order.waiterId)},
                      {kLocalId, order.id},
                      {kReference, order.reference},
                      {kTableId, valueOrNull(tableId)},
                      {kServiceMode, valueOrNull(serviceMode)},
                      {kNote, order.note.value_or(QString())},
                      {kItems, toJsonArray(items)},
                      {kPreparationPrintMode, preparationPrintMode},
                      {kCreatedAt, order.createdAt.value_or(QString())},
                      {kTotal, order.total},
                      {kItemsCount, order.itemsCount}};
    if (order.waiterName && !order.waiterName->isEmpty())
        entry.insert(kWaiterName, *order.waiterName);
    return entry;
}

QList<OrderRequestLine> itemsOf(const QJsonObject &entry)
{
    QList<OrderRequestLine> items;
    // Lines that do not read are skipped one by one here, unlike submissionOf, which rejects the
    // whole entry over a single bad line.
    for (const QJsonValue &item : entry.value(kItems).toArray()) {
        if (std::optional<OrderRequestLine> line = OrderRequestLine::fromJson(item))
            items.append(std::move(*line));
    }
    return items;
}

QList<KeptOrder> keptOrders(const QList<QJsonObject> &entries, const std::optional<qint64> &waiterId)
{
    QList<KeptOrder> kept;
    for (const QJsonObject &entry : entries) {
        // The exact complement of belongsTo. With no staff member, belongsTo is false for each
        // entry, so the whole queue is listed as kept.
        if (belongsTo(entry, waiterId))
            continue;
        KeptOrder order;
        order.clientUuid = textAt(entry, kClientUuid).value_or(QString());
        order.reference = textAt(entry, kReference).value_or(QString());
        order.waiterId = integerAt(entry, kWaiterId);
        order.waiterName = textAt(entry, kWaiterName).value_or(QString());
        order.createdAt = textAt(entry, kCreatedAt);
        // A total that is not a number reads as 0.
        order.total = entry.value(kTotal).toDouble(0);
        kept.append(order);
    }
    return kept;
}

int countOf(const QList<QJsonObject> &entries, const std::optional<qint64> &waiterId)
{
    return static_cast<int>(std::count_if(entries.cbegin(), entries.cend(), [&waiterId](const QJsonObject &entry) {
        return belongsTo(entry, waiterId);
    }));
}

std::optional<Submission> submissionOf(const QJsonObject &entry)
{
    // Nothing as soon as any line fails to read, so a partly damaged entry is never sent with
    // lines missing.
    std::optional<QList<OrderRequestLine>> items = orderRequestLinesOf(entry.value(kItems).toArray());
    if (!items)
        return std::nullopt;
    Submission submission;
    submission.items = std::move(*items);
    submission.reference = textAt(entry, kReference).value_or(QString());
    submission.note = textAt(entry, kNote).value_or(QString());
    // A creation time that does not parse as an ISO date with milliseconds only leaves occurredAt
    // empty; the submission still goes out.
    const QDateTime createdAt = QDateTime::fromString(textAt(entry, kCreatedAt).value_or(QString()), Qt::ISODateWithMs);
    if (createdAt.isValid())
        submission.occurredAt = createdAt;
    submission.preparationPrintMode = textAt(entry, kPreparationPrintMode).value_or(QString());
    // A null service mode becomes an empty string, while a null table id stays absent.
    submission.serviceMode = textAt(entry, kServiceMode).value_or(QString());
    submission.tableId = integerAt(entry, kTableId);
    return submission;
}

QList<WaiterTable> withPendingOrders(QList<WaiterTable> tables, const QList<QJsonObject> &entries,
                                     const std::optional<qint64> &waiterId)
{
    // The table of each id (the first one listed, when a damaged floor plan repeats an id, as
    // the order list names it), and the open orders each already shows: one pass over each.
    QHash<qint64, qsizetype> tableOfId;
    tableOfId.reserve(tables.size());
    // The first index of an id wins: for tables with ids [5, 7, 5], id 5 maps to index 0 and id 7
    // to index 1.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (!tableOfId.contains(tables.at(i).id))
            tableOfId.insert(tables.at(i).id, i);
    }
    // Built per table only when an entry first reaches it, seeded with the open orders that table
    // already lists, so an order already shown is not added again.
    QHash<qsizetype, QSet<qint64>> shown;

    for (const QJsonObject &entry : entries) {
        const std::optional<qint64> tableId = integerAt(entry, kTableId);
        // Entries with no table, entries of someone else, and entries paid while queued add
        // nothing to the floor plan.
        if (!tableId || !belongsTo(entry, waiterId) || hasValue(entry, kPaymentMethod))
            continue;
        const auto target = tableOfId.constFind(*tableId);
        if (target == tableOfId.constEnd())
            continue;
        // A missing local id or item count reads as 0. Two such entries on one table therefore
        // show as a single open order.
        const qint64 localId = integerAt(entry, kLocalId).value_or(0);
        const int itemsCount = countAt(entry, kItemsCount).value_or(0);
        const qsizetype index = *target;
        WaiterTable &table = tables[index];
        auto ids = shown.find(index);
        if (ids == shown.end()) {
            QSet<qint64> open;
            for (const OpenOrderSummary &summary : std::as_const(table.openOrders))
                open.insert(summary.id);
            ids = shown.insert(index, open);
        }
        if (ids->contains(localId))
            continue;
        ids->insert(localId);
        // The first queued order added to a table marks it occupied, whatever its status was.
        table.status = QStringLiteral("occupied");
        table.openOrders.append(OpenOrderSummary{.id = localId, .itemsCount = itemsCount});
    }
    return tables;
}

QList<WaiterOrder> asWaiterOrders(const QList<QJsonObject> &entries, const QList<WaiterTable> &tables,
                                  const std::optional<WaiterProfile> &waiter, const LinePricing &pricing)
{
    // As in withPendingOrders, a repeated table id takes the name of its first table.
    QHash<qint64, QString> tableNames; // the first table of each id names it
    for (const WaiterTable &table : tables) {
        if (!tableNames.contains(table.id))
            tableNames.insert(table.id, table.name);
    }
    // With no staff member, belongsTo is false for each entry, so the list comes back empty.
    const std::optional<qint64> waiterId = waiter ? std::optional<qint64>(waiter->id) : std::nullopt;
    QList<WaiterOrder> orders;
    for (const QJsonObject &entry : entries) {
        if (!belongsTo(entry, waiterId))
            continue;
        WaiterOrder order;
        order.id = integerAt(entry, kLocalId).value_or(0);
        order.reference = textAt(entry, kReference).value_or(QString());
        order.clientUuid = textAt(entry, kClientUuid);
        // Both references come from the same key: reference falls back to an empty string, while
        // localReference stays absent when the key does not read.
        order.localReference = textAt(entry, kReference);
        order.status = QStringLiteral("pending");
        order.paymentStatus = hasValue(entry, kPaymentMethod) ? QStringLiteral("paid") : QStringLiteral("unpaid");
        order.total = entry.value(kTotal).toDouble(0);
        order.itemsCount = countAt(entry, kItemsCount).value_or(0);
        order.note = textAt(entry, kNote);
        order.createdAt = textAt(entry, kCreatedAt);
        if (const std::optional<qint64> tableId = integerAt(entry, kTableId)) {
            const auto name = tableNames.constFind(*tableId);
            if (name != tableNames.constEnd())
                order.tableName = *name;
        }
        order.waiterId = waiterId;
        if (waiter)
            order.waiterName = waiter->name;
        // With the default empty pricing, the lines are left empty and only the totals show.
        if (pricing)
            order.items = pricing(itemsOf(entry));
        orders.append(order);
    }
    return orders;
}

QString newClientUuid()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes{};
    // The four random words are spread low byte first: byte i takes bits 8*(i%4) upward of word
    // i/4. For example, byte 5 is bits 8 to 15 of words[1].
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<quint8>(words[i / 4] >> (8 * (i % 4)));
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant
    // The sixteen bytes give 32 hex digits, which are cut into groups of 8, 4, 4, 4 and 12.
    const QString hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

} // namespace QueuedOrder
