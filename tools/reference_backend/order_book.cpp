/*
 * Keeps every order in one list in creation order and hands out ids, server references and kiosk
 * pickup numbers from two counters. Lookups and lists scan the whole list; the staff and kiosk
 * lists copy the matches and sort them newest first by creation time, then id, while openOrdersAt
 * keeps creation order. pay and confirm reach the stored order through require, which throws a 404
 * refusal for an unknown id, change it in place and return a copy.
 */
#include "order_book.h"

#include "backend_refusal.h"

#include <algorithm>

BackendOrder OrderBook::add(BackendOrder order, Numbering numbering)
{
    // The id and the number in the reference share one counter, so the seventh order gets id 7 and
    // "CMD-0007"; the padding only fills to four digits, so order 12345 gets "CMD-12345".
    const int number = m_nextNumber++;
    order.id = number;
    order.serverReference = QStringLiteral("CMD-%1").arg(number, 4, 10, QLatin1Char('0'));
    // Local numbering applies only when the terminal actually sent a local reference; otherwise
    // the server reference is printed.
    const bool local = numbering == Numbering::Local && !order.localReference.isEmpty();
    order.reference = local ? order.localReference : order.serverReference;
    // A kiosk order that arrives with its pickup number set keeps it and leaves the pickup counter
    // untouched.
    if (order.isKiosk() && !order.pickupNumber)
        order.pickupNumber = m_nextPickupNumber++;
    // The stored copy is returned, so the caller sees the assigned id, references and pickup
    // number.
    m_orders.append(order);
    return order;
}

std::optional<BackendOrder> OrderBook::find(qint64 id) const
{
    for (const BackendOrder &order : m_orders) {
        if (order.id == id)
            return order;
    }
    return std::nullopt;
}

std::optional<BackendOrder> OrderBook::findByClientUuid(const QString &clientUuid) const
{
    // Refused up front, since an empty uuid would match any order stored without one.
    if (clientUuid.isEmpty())
        return std::nullopt;
    for (const BackendOrder &order : m_orders) {
        if (order.clientUuid == clientUuid)
            return order;
    }
    return std::nullopt;
}

QList<BackendOrder> OrderBook::staffOrders(std::optional<qint64> waiterId) const
{
    QList<BackendOrder> selected;
    for (const BackendOrder &order : m_orders) {
        // Orders still awaiting confirmation stay out of every staff list, whichever waiter is
        // asked for.
        if (order.isAwaitingConfirmation())
            continue;
        if (waiterId && order.waiterId != waiterId)
            continue;
        selected.append(order);
    }
    return newestFirst(selected);
}

QList<BackendOrder> OrderBook::kioskOrders(bool awaitingOnly) const
{
    QList<BackendOrder> selected;
    for (const BackendOrder &order : m_orders) {
        // With awaitingOnly false, every kiosk order is listed, confirmed or not.
        if (order.isKiosk() && (!awaitingOnly || order.isAwaitingConfirmation()))
            selected.append(order);
    }
    return newestFirst(selected);
}

QList<BackendOrder> OrderBook::openOrdersAt(qint64 tableId) const
{
    QList<BackendOrder> selected;
    for (const BackendOrder &order : m_orders) {
        if (order.tableId == tableId && !order.isPaid())
            selected.append(order);
    }
    // Left unsorted, so the list stays oldest first.
    return selected;
}

QHash<QString, int> OrderBook::clientUuidCounts() const
{
    QHash<QString, int> counts;
    // Orders without a uuid are not counted; a count above 1 means the same uuid was stored more
    // than once.
    for (const BackendOrder &order : m_orders) {
        if (!order.clientUuid.isEmpty())
            ++counts[order.clientUuid];
    }
    return counts;
}

BackendOrder OrderBook::pay(qint64 id, const QString &method, const QString &receiptPrintMode, const QDateTime &at)
{
    BackendOrder &order = require(id);
    // A second payment returns the order unchanged, keeping the first method, print mode and time.
    if (!order.isPaid()) {
        order.paymentStatus = QStringLiteral("paid");
        order.paymentMethod = method;
        order.receiptPrintMode = receiptPrintMode;
        order.paidAt = at;
    }
    return order;
}

BackendOrder OrderBook::confirm(qint64 id, std::optional<qint64> tableId, const QString &tableName, qint64 waiterId,
                                const QString &waiterName, const QDateTime &at)
{
    BackendOrder &order = require(id);
    // Checks run in a fixed order: unknown id (404 from require), then not a kiosk order (422),
    // then already confirmed (409).
    if (!order.isKiosk())
        throw BackendRefusal::invalid(QStringLiteral("Cette commande ne vient pas d’une borne."),
                                      QStringLiteral("not_kiosk_order"));
    if (!order.isAwaitingConfirmation())
        throw BackendRefusal(409, QStringLiteral("Commande déjà confirmée."), QStringLiteral("already_confirmed"));
    order.confirmedAt = at;
    order.waiterId = waiterId;
    order.waiterName = waiterName;
    // Without a table, the order keeps its earlier table fields and its place label.
    if (tableId) {
        order.tableId = tableId;
        order.tableName = tableName;
        // Seated at a table, the order is known by the table's name from now on.
        order.placeLabel.clear();
    }
    return order;
}

BackendOrder &OrderBook::require(qint64 id)
{
    // Returns a reference into m_orders, valid only until the list is next changed.
    const auto found =
        std::find_if(m_orders.begin(), m_orders.end(), [id](const BackendOrder &order) { return order.id == id; });
    if (found == m_orders.end())
        throw BackendRefusal::notFound(QStringLiteral("Commande introuvable."), QStringLiteral("order_not_found"));
    return *found;
}

QList<BackendOrder> OrderBook::newestFirst(QList<BackendOrder> orders)
{
    // Orders with equal creation times fall back to id, so ids 3 and 5 come out as 5 then 3.
    std::stable_sort(orders.begin(), orders.end(), [](const BackendOrder &a, const BackendOrder &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return a.id > b.id;
    });
    return orders;
}
