/*
 * Reads a menu product from JSON and gives its label for a language.
 */
#include "models/waiter_item.h"

#include "models/json_read.h"
#include "models/localized_name.h"

WaiterItem WaiterItem::fromJson(const QJsonObject &json)
{
    WaiterItem item;
    item.id = JsonRead::int64(json, QStringLiteral("id"));
    item.name = JsonRead::text(json, QStringLiteral("name"));
    // Needs item.name read first, because it is passed here as the third argument.
    item.names = JsonRead::names(json, QStringLiteral("names"), item.name);
    item.imageUrl = JsonRead::optionalText(json, QStringLiteral("image_url"));
    item.price = JsonRead::optionalReal(json, QStringLiteral("price"));
    // These ids are meant to be found among the menu's options, which WaiterMenu::option looks up
    // by id.
    item.optionIds = JsonRead::int64List(json, QStringLiteral("option_ids"));
    return item;
}

QString WaiterItem::label(const QString &language) const
{
    return localizedName(names, name, language);
}
