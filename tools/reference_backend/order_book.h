#pragma once

#include "backend_order.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Every order the backend knows, in the order they were created. Lists come newest first.
class OrderBook
{
public:
    enum class Numbering { Server, Local };

    // Gives the order its id, its server reference ("CMD-0001") and, for a kiosk order without
    // one, the next pickup number. With local numbering the printed reference is the terminal's
    // local reference when it sent one. Returns the stored order.
    BackendOrder add(BackendOrder order, Numbering numbering);

    [[nodiscard]] std::optional<BackendOrder> find(qint64 id) const;
    [[nodiscard]] std::optional<BackendOrder> findByClientUuid(const QString &clientUuid) const;
    [[nodiscard]] const QList<BackendOrder> &all() const { return m_orders; }
    // Orders taken by staff (kiosk orders once confirmed), of one waiter when given.
    [[nodiscard]] QList<BackendOrder> staffOrders(std::optional<qint64> waiterId) const;
    [[nodiscard]] QList<BackendOrder> kioskOrders(bool awaitingOnly) const;
    // Unpaid orders seated at the table, oldest first.
    [[nodiscard]] QList<BackendOrder> openOrdersAt(qint64 tableId) const;
    // How many stored orders carry each client uuid.
    [[nodiscard]] QHash<QString, int> clientUuidCounts() const;

    // Paying an order already paid changes nothing and succeeds: a payment re-sent after a lost
    // answer must not fail. Throws 404 for an unknown order.
    BackendOrder pay(qint64 id, const QString &method, const QString &receiptPrintMode, const QDateTime &at);
    // Confirms a kiosk order, seated at a table or not; the confirming staff member becomes its
    // waiter. Throws 404, 422 (not a kiosk order) or 409 (already confirmed).
    BackendOrder confirm(qint64 id, std::optional<qint64> tableId, const QString &tableName, qint64 waiterId,
                         const QString &waiterName, const QDateTime &at);

    // Label printing asked of the backend, kept for inspection (it drives no printer).
    void recordLabelRequest(QJsonObject request) { m_labelRequests.append(request); }
    [[nodiscard]] const QJsonArray &labelRequests() const { return m_labelRequests; }

private:
    [[nodiscard]] BackendOrder &require(qint64 id);
    [[nodiscard]] static QList<BackendOrder> newestFirst(QList<BackendOrder> orders);

    QList<BackendOrder> m_orders;
    int m_nextNumber = 1;
    int m_nextPickupNumber = 1;
    QJsonArray m_labelRequests;
};
