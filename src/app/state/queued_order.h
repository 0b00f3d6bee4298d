#pragma once

#include "models/order_request_line.h"
#include "models/waiter_order.h"
#include "models/waiter_profile.h"
#include "models/waiter_table.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The entries of the queue of orders taken offline, as plain functions of their JSON: how an
// entry is read, whose it is, what it asks the backend to create, and how queued orders show on
// the floor plan and in the order list. Entries are read leniently: a value of another type
// than expected, or a number out of its range, counts as absent.
namespace QueuedOrder {

inline const QString kClientUuid = QStringLiteral("client_uuid");
inline const QString kWaiterId = QStringLiteral("waiter_id");
// Who queued the entry, for the manager who sees the orders kept for others (a later field:
// entries queued before it have only the id).
inline const QString kWaiterName = QStringLiteral("waiter_name");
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

// An entry belongs to the staff member whose id its `waiter_id` holds: it is sent under that
// person's session only. An entry without a readable `waiter_id` belongs to nobody (a manager
// sends or discards it); without a staff member, no entry belongs.
[[nodiscard]] bool belongsTo(const QJsonObject &entry, const std::optional<qint64> &waiterId);

// The entry written when an order is queued: the twelve keys in their order, then
// `waiter_name` when the staff member has a name.
[[nodiscard]] QJsonObject entryOf(const WaiterOrder &order, const QList<OrderRequestLine> &items,
                                  const std::optional<qint64> &tableId, const std::optional<QString> &serviceMode,
                                  const QString &preparationPrintMode);

// What a queued entry asks the backend to create.
struct Submission
{
    QList<OrderRequestLine> items;
    QString reference;
    QString note;
    std::optional<QDateTime> occurredAt; // nothing when `created_at` does not read
    QString preparationPrintMode;
    QString serviceMode;
    std::optional<qint64> tableId;
};
// Nothing when a line of the entry does not read (a damaged queue file): the order is sent whole
// or not at all.
[[nodiscard]] std::optional<Submission> submissionOf(const QJsonObject &entry);

// The tables with the queued orders of `waiterId` laid over them: every entry with a table, no
// payment and a local id not yet shown on that table adds an open order and occupies it. Takes
// time in proportion to the tables plus the entries.
[[nodiscard]] QList<WaiterTable> withPendingOrders(QList<WaiterTable> tables, const QList<QJsonObject> &entries,
                                                   const std::optional<qint64> &waiterId);

// The lines of a queued order, priced from the menus (the entry holds the submitted items).
using LinePricing = std::function<QList<OrderLine>(const QList<OrderRequestLine> &items)>;

// The entries of `waiter` as orders of the order list, with their lines.
[[nodiscard]] QList<WaiterOrder> asWaiterOrders(const QList<QJsonObject> &entries, const QList<WaiterTable> &tables,
                                                const std::optional<WaiterProfile> &waiter,
                                                const LinePricing &pricing = {});

// The submitted items of an entry that read (for showing and pricing a queued order).
[[nodiscard]] QList<OrderRequestLine> itemsOf(const QJsonObject &entry);

// Orders queued by somebody else than `waiterId` (or by nobody the entry names), kept on this
// terminal until their staff member signs in again or a manager deals with them.
struct KeptOrder
{
    QString clientUuid;
    QString reference;
    std::optional<qint64> waiterId;
    QString waiterName; // empty when the entry does not name one
    std::optional<QString> createdAt;
    double total = 0;
    bool operator==(const KeptOrder &) const = default;
};
[[nodiscard]] QList<KeptOrder> keptOrders(const QList<QJsonObject> &entries, const std::optional<qint64> &waiterId);
// The entries of `waiterId`.
[[nodiscard]] int countOf(const QList<QJsonObject> &entries, const std::optional<qint64> &waiterId);

// A fresh client uuid (version 4, from the system's random source): the backend recognises an
// order sent again by it.
[[nodiscard]] QString newClientUuid();

} // namespace QueuedOrder
