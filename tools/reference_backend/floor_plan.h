#pragma once

#include "order_book.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The tables of the restaurant. A table's status follows from the orders: "occupied" while it
// has an unpaid order, otherwise "reserved" while it holds a reservation, otherwise "free".
class FloorPlan
{
public:
    FloorPlan() = default;
    // Throws std::runtime_error for a table without an integer id, or a repeated id.
    explicit FloorPlan(const QJsonArray &tables);

    [[nodiscard]] bool contains(qint64 tableId) const;
    [[nodiscard]] QString name(qint64 tableId) const;
    // The menu served at the table, or nothing when the table names none.
    [[nodiscard]] std::optional<qint64> menuId(qint64 tableId) const;
    // Guests sit down: a reservation of the table has been honoured and is dropped.
    void seat(qint64 tableId);

    // The `tables` list of the bootstrap and the floor-plan answer.
    [[nodiscard]] QJsonArray toJson(const OrderBook &orders) const;

private:
    struct Table
    {
        qint64 id = 0;
        QJsonObject record; // id, code, name, capacity, menu_id as configured
        std::optional<QJsonObject> reservation;
    };

    QList<Table> m_tables;
};
