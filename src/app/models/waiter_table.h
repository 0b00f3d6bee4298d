#pragma once

#include "models/open_order_summary.h"
#include "models/table_reservation.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A table of the floor plan with its open orders and reservation.
struct WaiterTable
{
    qint64 id = 0;
    QString code;
    QString name;
    std::optional<int> capacity;
    std::optional<qint64> menuId;
    QString status = QStringLiteral("free"); // "free", "occupied" or "reserved"
    QList<OpenOrderSummary> openOrders;
    std::optional<TableReservation> reservation;

    [[nodiscard]] static WaiterTable fromJson(const QJsonObject &json);

    [[nodiscard]] bool isOccupied() const;
    [[nodiscard]] bool isReserved() const;

    bool operator==(const WaiterTable &) const = default;
};
