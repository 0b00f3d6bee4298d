/*
 * Reads a menu category from JSON: its id, its name, its localized names with the plain name as
 * third argument, and its items as WaiterItem records.
 */
#include "models/waiter_category.h"

#include "models/json_read.h"

WaiterCategory WaiterCategory::fromJson(const QJsonObject &json)
{
    WaiterCategory category;
    category.id = JsonRead::int64(json, QStringLiteral("id"));
    category.name = JsonRead::text(json, QStringLiteral("name"));
    category.names = JsonRead::names(json, QStringLiteral("names"), category.name);
    category.items = JsonRead::records<WaiterItem>(json, QStringLiteral("items"));
    return category;
}
