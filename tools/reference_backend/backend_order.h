#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// One order as the backend keeps it. toJson() gives the `order` object of the answers, with
// the keys the terminal reads (id, reference, client_uuid, server_reference, local_reference,
// status, payment_status, total, items_count, note, created_at, table, waiter, items, channel,
// confirmed_at, pickup_number, kiosk_terminal, place_label) and a few more for people reading
// the answers.
struct BackendOrder
{
    qint64 id = 0;
    QString reference;       // printed on tickets: the server number, or the terminal's own
    QString serverReference; // "CMD-0001"
    QString localReference;  // as the terminal sent it
    QString clientUuid;
    QString channel = QStringLiteral("waiter"); // or "kiosk"
    QString serviceMode;
    QString note;
    QString preparationPrintMode;
    QJsonArray lines;
    double total = 0;
    int itemsCount = 0;
    QDateTime createdAt;
    std::optional<qint64> tableId;
    QString tableName;
    std::optional<qint64> waiterId;
    QString waiterName;
    QString placeLabel;
    // Payment.
    QString paymentStatus = QStringLiteral("unpaid");
    QString paymentMethod;
    QString receiptPrintMode;
    QDateTime paidAt;
    // Kiosk orders.
    std::optional<int> pickupNumber;
    QString kioskTerminalName;
    QDateTime confirmedAt;

    [[nodiscard]] bool isPaid() const { return paymentStatus == QLatin1String("paid"); }
    [[nodiscard]] bool isKiosk() const { return channel == QLatin1String("kiosk"); }
    // Kiosk orders wait for a staff member before they count as taken.
    [[nodiscard]] bool isAwaitingConfirmation() const { return isKiosk() && !confirmedAt.isValid(); }
    // "open" while unpaid, "closed" once paid; kiosk orders are "awaiting_confirmation" first.
    [[nodiscard]] QString status() const;

    [[nodiscard]] QJsonObject toJson() const;
    // The entry of a table's `open_orders`.
    [[nodiscard]] QJsonObject openOrderJson() const;
};
