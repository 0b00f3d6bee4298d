/*
 * Converts between an order's JSON and the WaiterOrder record. fromJson reads the flat keys and
 * flattens the nested table, waiter and kiosk_terminal objects into plain fields. toOrderedJson
 * rebuilds those nested objects, and both toJson and toJsonBytes are built from it. copyWithItems
 * derives an order holding a subset of the lines.
 */
#include "models/waiter_order.h"

#include "models/json_read.h"

namespace {

// The text under `name` of the object under `key`; nothing when that value is not an object.
std::optional<QString> nestedName(const QJsonObject &json, const QString &key)
{
    const auto object = JsonRead::objectOrNothing(json, key);
    if (!object)
        return std::nullopt;
    // The inner read runs through JsonRead::nested with the outer key, the same way the waiter
    // object is read in fromJson.
    return JsonRead::nested(key, [&] { return JsonRead::optionalText(*object, "name"); });
}

OrderedJson nameObjectOrNull(const std::optional<QString> &name)
{
    // Inverse of nestedName: a name becomes {"name": …}, and no name becomes a default OrderedJson
    // (null), which nestedName reads back as nothing.
    return name ? OrderedJson::object({{"name", *name}}) : OrderedJson();
}

} // namespace

WaiterOrder WaiterOrder::fromJson(const QJsonObject &json)
{
    WaiterOrder order;
    order.id = JsonRead::int64(json, "id");
    order.reference = JsonRead::text(json, "reference");
    order.clientUuid = JsonRead::optionalText(json, "client_uuid");
    order.serverReference = JsonRead::optionalText(json, "server_reference");
    order.localReference = JsonRead::optionalText(json, "local_reference");
    order.status = JsonRead::text(json, "status");
    order.paymentStatus = JsonRead::text(json, "payment_status");
    order.total = JsonRead::real(json, "total");
    order.itemsCount = JsonRead::int32(json, "items_count");
    order.note = JsonRead::optionalText(json, "note");
    order.createdAt = JsonRead::optionalText(json, "created_at");
    order.tableName = nestedName(json, "table");
    // Both waiter fields are read only when `waiter` is an object; otherwise both stay empty.
    if (const auto waiter = JsonRead::objectOrNothing(json, "waiter")) {
        JsonRead::nested(QStringLiteral("waiter"), [&] {
            order.waiterId = JsonRead::optionalInt64(*waiter, "id");
            order.waiterName = JsonRead::optionalText(*waiter, "name");
        });
    }
    // Each element of `items` becomes an OrderLine. items_count is read separately and is not
    // checked against that list.
    order.items = JsonRead::records<OrderLine>(json, "items");
    order.channel = JsonRead::optionalText(json, "channel");
    order.confirmedAt = JsonRead::optionalText(json, "confirmed_at");
    order.pickupNumber = JsonRead::optionalInt32(json, "pickup_number");
    order.kioskTerminalName = nestedName(json, "kiosk_terminal");
    order.placeLabel = JsonRead::optionalText(json, "place_label");
    return order;
}

OrderedJson WaiterOrder::toOrderedJson() const
{
    QList<OrderedJson> lines;
    lines.reserve(items.size());
    for (const OrderLine &line : items)
        lines.append(line.toOrderedJson());

    // A waiter object is written when either field is set. With both fields absent the key is
    // null, which fromJson reads back as no waiter.
    const bool hasWaiter = waiterId || waiterName;
    return OrderedJson::object({
        {"id", id},
        {"reference", reference},
        {"client_uuid", clientUuid},
        {"server_reference", serverReference},
        {"local_reference", localReference},
        {"status", status},
        {"payment_status", paymentStatus},
        {"total", total},
        {"items_count", itemsCount},
        {"note", note},
        {"created_at", createdAt},
        {"table", nameObjectOrNull(tableName)},
        {"waiter", hasWaiter ? OrderedJson::object({{"id", waiterId}, {"name", waiterName}}) : OrderedJson()},
        {"items", OrderedJson::array(lines)},
        {"channel", channel},
        {"confirmed_at", confirmedAt},
        {"pickup_number", pickupNumber},
        {"kiosk_terminal", nameObjectOrNull(kioskTerminalName)},
        {"place_label", placeLabel},
    });
}

QJsonObject WaiterOrder::toJson() const
{
    // QJsonObject does not keep insertion order, so the key order that toOrderedJson builds is
    // lost here; toJsonBytes keeps it.
    return toOrderedJson().toJsonValue().toObject();
}

QByteArray WaiterOrder::toJsonBytes() const
{
    return toOrderedJson().toJson();
}

bool WaiterOrder::isKiosk() const
{
    // An absent channel compares unequal, so such an order is not a kiosk order.
    return channel == QLatin1String("kiosk");
}

WaiterOrder WaiterOrder::copyWithItems(const QList<OrderLine> &lines) const
{
    WaiterOrder copy = *this;
    // Everything else, total included, is copied unchanged. For example, copying a 3-line order
    // with 1 line gives itemsCount 1 and the old total.
    copy.items = lines;
    copy.itemsCount = static_cast<int>(lines.size());
    return copy;
}
