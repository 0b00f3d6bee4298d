/*
 * Reads a floor-plan table from JSON with its open orders and an optional reservation, and tells
 * the table's state from its status text.
 */
#include "models/waiter_table.h"

#include "models/json_read.h"

WaiterTable WaiterTable::fromJson(const QJsonObject &json)
{
    WaiterTable table;
    table.id = JsonRead::int64(json, QStringLiteral("id"));
    table.code = JsonRead::text(json, QStringLiteral("code"));
    table.name = JsonRead::text(json, QStringLiteral("name"));
    table.capacity = JsonRead::optionalInt32(json, QStringLiteral("capacity"));
    table.menuId = JsonRead::optionalInt64(json, QStringLiteral("menu_id"));
    // The initializer "free" is passed as the third argument.
    table.status = JsonRead::text(json, QStringLiteral("status"), table.status);
    table.openOrders = JsonRead::records<OpenOrderSummary>(json, QStringLiteral("open_orders"));
    // A reservation that is not an object is no reservation, not a failure.
    if (const auto reservation = JsonRead::objectOrNothing(json, QStringLiteral("reservation"))) {
        // The reservation object is turned into a TableReservation inside JsonRead::nested under
        // the "reservation" key.
        table.reservation =
            JsonRead::nested(QStringLiteral("reservation"), [&] { return TableReservation::fromJson(*reservation); });
    }
    return table;
}

bool WaiterTable::isOccupied() const
{
    // Only the exact text counts. Any other status, an unknown one included, is neither occupied
    // nor reserved.
    return status == QLatin1String("occupied");
}

bool WaiterTable::isReserved() const
{
    return status == QLatin1String("reserved");
}
