/*
 * Reads an order line from JSON and writes it back with its keys in a fixed order. toJson and
 * toJsonBytes both go through toOrderedJson, so they hold the same values.
 */
#include "models/order_line.h"

#include "models/json_read.h"

#include <QJsonArray>

OrderLine OrderLine::fromJson(const QJsonObject &json)
{
    OrderLine line;
    line.menuItemId = JsonRead::optionalInt64(json, "menu_item_id");
    line.name = JsonRead::text(json, "name");
    line.quantity = JsonRead::int32(json, "quantity", line.quantity);
    line.unitPrice = JsonRead::optionalReal(json, "unit_price");
    line.lineTotal = JsonRead::optionalReal(json, "line_total");
    line.options = JsonRead::textList(json, "options");
    return line;
}

OrderedJson OrderLine::toOrderedJson() const
{
    // Optional fields become null through OrderedJson's optional constructor, and options become a
    // JSON array of their texts.
    return OrderedJson::object({
        {"menu_item_id", menuItemId},
        {"name", name},
        {"quantity", quantity},
        {"unit_price", unitPrice},
        {"line_total", lineTotal},
        {"options", QJsonArray::fromStringList(options)},
    });
}

QJsonObject OrderLine::toJson() const
{
    // Qt's object sorts the keys, so only toJsonBytes keeps this order.
    return toOrderedJson().toJsonValue().toObject();
}

QByteArray OrderLine::toJsonBytes() const
{
    return toOrderedJson().toJson();
}
