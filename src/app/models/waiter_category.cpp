#include "models/waiter_category.h"

#include "models/json_read.h"

WaiterCategory WaiterCategory::fromJson(const QJsonObject &json)
{
    WaiterCategory category;
    category.id = JsonRead::int64(json, "id");
    category.name = JsonRead::text(json, "name");
    category.names = JsonRead::names(json, "names");
    category.items = JsonRead::records<WaiterItem>(json, "items");
    return category;
}
