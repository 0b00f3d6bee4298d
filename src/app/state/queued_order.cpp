#include "state/queued_order.h"

#include "models/json_read.h"

#include <QHash>
#include <QSet>

namespace QueuedOrder {

namespace {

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
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool hasValue(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return !value.isUndefined() && !value.isNull();
}

bool belongsTo(const QJsonObject &entry, const std::optional<qint64> &waiterId)
{
    const std::optional<qint64> owner = integerAt(entry, kWaiterId);
    return !owner || !waiterId || *owner == *waiterId;
}

QJsonObject entryOf(const WaiterOrder &order, const QList<QJsonObject> &items, const std::optional<qint64> &tableId,
                    const std::optional<QString> &serviceMode, const QString &preparationPrintMode)
{
    QJsonArray itemArray;
    for (const QJsonObject &item : items)
        itemArray.append(item);
    return QJsonObject{{kClientUuid, order.clientUuid.value_or(QString())},
                       {kWaiterId, valueOrNull(order.waiterId)},
                       {kLocalId, order.id},
                       {kReference, order.reference},
                       {kTableId, valueOrNull(tableId)},
                       {kServiceMode, valueOrNull(serviceMode)},
                       {kNote, order.note.value_or(QString())},
                       {kItems, itemArray},
                       {kPreparationPrintMode, preparationPrintMode},
                       {kCreatedAt, order.createdAt.value_or(QString())},
                       {kTotal, order.total},
                       {kItemsCount, order.itemsCount}};
}

Submission submissionOf(const QJsonObject &entry)
{
    Submission submission;
    const QJsonArray items = entry.value(kItems).toArray();
    for (const QJsonValue &item : items) {
        if (item.isObject())
            submission.items.append(item);
    }
    submission.reference = textAt(entry, kReference).value_or(QString());
    submission.note = textAt(entry, kNote).value_or(QString());
    const QDateTime createdAt = QDateTime::fromString(textAt(entry, kCreatedAt).value_or(QString()), Qt::ISODateWithMs);
    if (createdAt.isValid())
        submission.occurredAt = createdAt;
    submission.preparationPrintMode = textAt(entry, kPreparationPrintMode).value_or(QString());
    submission.serviceMode = textAt(entry, kServiceMode).value_or(QString());
    submission.tableId = integerAt(entry, kTableId);
    return submission;
}

QList<WaiterTable> withPendingOrders(QList<WaiterTable> tables, const QList<QJsonObject> &entries,
                                     const std::optional<qint64> &waiterId)
{
    // Tables by id, and the open orders each already shows: one pass over each, instead of one
    // scan of the tables and their orders per entry.
    QHash<qint64, QList<qsizetype>> tablesById;
    for (qsizetype i = 0; i < tables.size(); ++i)
        tablesById[tables.at(i).id].append(i);
    QHash<qsizetype, QSet<qint64>> shown;

    for (const QJsonObject &entry : entries) {
        const std::optional<qint64> tableId = integerAt(entry, kTableId);
        if (!tableId || !belongsTo(entry, waiterId) || hasValue(entry, kPaymentMethod))
            continue;
        const auto target = tablesById.constFind(*tableId);
        if (target == tablesById.constEnd())
            continue;
        const qint64 localId = integerAt(entry, kLocalId).value_or(0);
        const int itemsCount = countAt(entry, kItemsCount).value_or(0);
        for (const qsizetype index : *target) {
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
            table.status = QStringLiteral("occupied");
            table.openOrders.append(OpenOrderSummary{.id = localId, .itemsCount = itemsCount});
        }
    }
    return tables;
}

QList<WaiterOrder> asWaiterOrders(const QList<QJsonObject> &entries, const QList<WaiterTable> &tables,
                                  const std::optional<WaiterProfile> &waiter)
{
    QHash<qint64, QString> tableNames; // the first table of each id names it
    for (const WaiterTable &table : tables) {
        if (!tableNames.contains(table.id))
            tableNames.insert(table.id, table.name);
    }
    const std::optional<qint64> waiterId = waiter ? std::optional<qint64>(waiter->id) : std::nullopt;
    QList<WaiterOrder> orders;
    for (const QJsonObject &entry : entries) {
        if (!belongsTo(entry, waiterId))
            continue;
        WaiterOrder order;
        order.id = integerAt(entry, kLocalId).value_or(0);
        order.reference = textAt(entry, kReference).value_or(QString());
        order.clientUuid = textAt(entry, kClientUuid);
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
        orders.append(order);
    }
    return orders;
}

} // namespace QueuedOrder
