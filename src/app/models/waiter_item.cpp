#include "models/waiter_item.h"

#include "models/json_read.h"
#include "models/localized_name.h"

WaiterItem WaiterItem::fromJson(const QJsonObject &json)
{
    WaiterItem item;
    item.id = JsonRead::int64(json, "id");
    item.name = JsonRead::text(json, "name");
    item.names = JsonRead::names(json, "names");
    item.imageUrl = JsonRead::optionalText(json, "image_url");
    item.price = JsonRead::optionalReal(json, "price");
    item.optionIds = JsonRead::int64List(json, "option_ids");
    return item;
}

QString WaiterItem::label(const QString &language) const
{
    return localizedName(names, name, language);
}
