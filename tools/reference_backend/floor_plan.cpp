/*
 * Keeps the seed's tables in their order, each as its static record plus an optional reservation.
 * Lookups by id scan that list; an unknown id gives no menu, an empty name, and a seat() that does
 * nothing. toJson() joins each table with its open orders from an OrderBook and works out the
 * status at output time.
 */
#include "floor_plan.h"

#include "json_fields.h"

#include <QSet>

#include <algorithm>

#include <stdexcept>

FloorPlan::FloorPlan(const QJsonArray &tables)
{
    QSet<qint64> ids;
    for (const QJsonValue value : tables) {
        QJsonObject record = value.toObject();
        const std::optional<qint64> id = jsonfields::integerOf(record.value(QLatin1String("id")));
        // A table without an integer id, or with the id of an earlier table, stops construction.
        if (!id || ids.contains(*id))
            throw std::runtime_error("tables: every table needs its own integer id");
        ids.insert(*id);
        Table table{*id, record, std::nullopt};
        if (record.value(QLatin1String("reservation")).isObject())
            table.reservation = record.value(QLatin1String("reservation")).toObject();
        // Live fields are taken out of the stored record, because the reservation is kept apart
        // and toJson() recomputes status and open_orders.
        table.record.remove(QLatin1String("reservation"));
        table.record.remove(QLatin1String("status"));
        table.record.remove(QLatin1String("open_orders"));
        m_tables.append(table);
    }
}

bool FloorPlan::contains(qint64 tableId) const
{
    return std::any_of(m_tables.cbegin(), m_tables.cend(),
                       [tableId](const Table &table) { return table.id == tableId; });
}

std::optional<qint64> FloorPlan::menuId(qint64 tableId) const
{
    for (const Table &table : m_tables) {
        if (table.id == tableId)
            return jsonfields::integerOf(table.record.value(QLatin1String("menu_id")));
    }
    return std::nullopt;
}

QString FloorPlan::name(qint64 tableId) const
{
    for (const Table &table : m_tables) {
        if (table.id == tableId)
            return table.record.value(QLatin1String("name")).toString();
    }
    return {};
}

void FloorPlan::seat(qint64 tableId)
{
    for (Table &table : m_tables) {
        if (table.id == tableId)
            table.reservation.reset();
    }
}

QJsonArray FloorPlan::toJson(const OrderBook &orders) const
{
    QJsonArray tables;
    for (const Table &table : m_tables) {
        QJsonObject json = table.record;
        QJsonArray openOrders;
        for (const BackendOrder &order : orders.openOrdersAt(table.id))
            openOrders.append(order.openOrderJson());
        QString status = QStringLiteral("free");
        // Open orders come before a reservation, so a reserved table with an order reads
        // "occupied".
        if (!openOrders.isEmpty())
            status = QStringLiteral("occupied");
        else if (table.reservation)
            status = QStringLiteral("reserved");
        json.insert(QStringLiteral("status"), status);
        json.insert(QStringLiteral("open_orders"), openOrders);
        // A table without a reservation shows null.
        json.insert(QStringLiteral("reservation"), table.reservation ? QJsonValue(*table.reservation) : QJsonValue());
        tables.append(json);
    }
    return tables;
}
