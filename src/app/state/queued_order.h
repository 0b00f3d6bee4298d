#pragma once

#include "models/waiter_order.h"
#include "models/waiter_profile.h"
#include "models/waiter_table.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The entries of the queue of orders taken offline, as plain functions of their JSON: how an
// entry is read, whose it is, what it asks the backend to create, and how queued orders show on
// the floor plan and in the order list. Entries are read leniently: a value of another type
// than expected, or a number out of its range, counts as absent.
namespace QueuedOrder {

inline const QString kClientUuid = QStringLiteral("client_uuid");
inline const QString kWaiterId = QStringLiteral("waiter_id");
inline const QString kLocalId = QStringLiteral("local_id");
inline const QString kReference = QStringLiteral("reference");
inline const QString kTableId = QStringLiteral("table_id");
inline const QString kServiceMode = QStringLiteral("service_mode");
inline const QString kNote = QStringLiteral("note");
inline const QString kItems = QStringLiteral("items");
inline const QString kPreparationPrintMode = QStringLiteral("preparation_print_mode");
inline const QString kCreatedAt = QStringLiteral("created_at");
inline const QString kTotal = QStringLiteral("total");
inline const QString kItemsCount = QStringLiteral("items_count");
inline const QString kServerId = QStringLiteral("server_id");
inline const QString kPaymentMethod = QStringLiteral("payment_method");
inline const QString kError = QStringLiteral("error");

[[nodiscard]] std::optional<qint64> integerAt(const QJsonObject &json, const QString &key);
[[nodiscard]] std::optional<int> countAt(const QJsonObject &json, const QString &key);
[[nodiscard]] std::optional<QString> textAt(const QJsonObject &json, const QString &key);
[[nodiscard]] bool hasValue(const QJsonObject &json, const QString &key);

// An entry belongs to the staff member unless both its `waiter_id` and the staff member's id
// are known and differ (without a staff member, every entry belongs).
[[nodiscard]] bool belongsTo(const QJsonObject &entry, const std::optional<qint64> &waiterId);

// The entry written when an order is queued: the twelve keys, in their order.
[[nodiscard]] QJsonObject entryOf(const WaiterOrder &order, const QList<QJsonObject> &items,
                                  const std::optional<qint64> &tableId, const std::optional<QString> &serviceMode,
                                  const QString &preparationPrintMode);

// What a queued entry asks the backend to create.
struct Submission
{
    QJsonArray items; // only the elements that are objects
    QString reference;
    QString note;
    std::optional<QDateTime> occurredAt; // nothing when `created_at` does not read
    QString preparationPrintMode;
    QString serviceMode;
    std::optional<qint64> tableId;
};
[[nodiscard]] Submission submissionOf(const QJsonObject &entry);

// The tables with the queued orders of `waiterId` laid over them: every entry with a table, no
// payment and a local id not yet shown on that table adds an open order and occupies it. Takes
// time in proportion to the tables plus the entries.
[[nodiscard]] QList<WaiterTable> withPendingOrders(QList<WaiterTable> tables, const QList<QJsonObject> &entries,
                                                   const std::optional<qint64> &waiterId);

// The entries of `waiter` (every entry without a staff member) as orders of the order list.
[[nodiscard]] QList<WaiterOrder> asWaiterOrders(const QList<QJsonObject> &entries, const QList<WaiterTable> &tables,
                                                const std::optional<WaiterProfile> &waiter);

} // namespace QueuedOrder
