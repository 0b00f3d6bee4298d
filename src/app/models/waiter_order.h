#pragma once

#include "models/order_line.h"
#include "models/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// An order, as the backend sends it or as built on this terminal. An order created offline
// has a negative id. toJson() reads back to an equal record (the offline cache and the print
// queue store orders this way).
struct WaiterOrder
{
    qint64 id = 0;
    QString reference; // the number printed on tickets
    std::optional<QString> clientUuid;
    std::optional<QString> serverReference;
    std::optional<QString> localReference;
    QString status;        // "pending" while waiting in the offline queue
    QString paymentStatus; // "paid", "unpaid"
    double total = 0;
    int itemsCount = 0;
    std::optional<QString> note;
    std::optional<QString> createdAt;  // ISO 8601 date and time
    std::optional<QString> tableName;  // JSON table.name
    std::optional<qint64> waiterId;    // JSON waiter.id
    std::optional<QString> waiterName; // JSON waiter.name
    QList<OrderLine> items;
    std::optional<QString> channel; // "kiosk" for orders placed at a kiosk
    std::optional<QString> confirmedAt;
    std::optional<int> pickupNumber;
    std::optional<QString> kioskTerminalName; // JSON kiosk_terminal.name
    std::optional<QString> placeLabel;

    [[nodiscard]] static WaiterOrder fromJson(const QJsonObject &json);

    // Keys in this order: id, reference, client_uuid, server_reference, local_reference,
    // status, payment_status, total, items_count, note, created_at, table, waiter, items,
    // channel, confirmed_at, pickup_number, kiosk_terminal, place_label; absent values are null.
    [[nodiscard]] OrderedJson toOrderedJson() const;
    [[nodiscard]] QJsonObject toJson() const;
    // Compact JSON text with the keys in the order above.
    [[nodiscard]] QByteArray toJsonBytes() const;

    [[nodiscard]] bool isKiosk() const;

    // The same order holding only `lines`; itemsCount becomes the number of lines.
    [[nodiscard]] WaiterOrder copyWithItems(const QList<OrderLine> &lines) const;

    bool operator==(const WaiterOrder &) const = default;
};
