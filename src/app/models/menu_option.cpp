/*
 * Builds a menu option from its JSON object and gives its label in a language, falling back to the
 * option's own name.
 */
#include "models/menu_option.h"

#include "models/json_read.h"
#include "models/localized_name.h"

MenuOption MenuOption::fromJson(const QJsonObject &json)
{
    MenuOption option;
    option.id = JsonRead::int64(json, QStringLiteral("id"));
    option.name = JsonRead::text(json, QStringLiteral("name"));
    // The name is read first because the names are read against it.
    option.names = JsonRead::names(json, QStringLiteral("names"), option.name);
    option.priceDelta = JsonRead::real(json, QStringLiteral("price_delta"));
    return option;
}

QString MenuOption::label(const QString &language) const
{
    return localizedName(names, name, language);
}
