#include "models/menu_option.h"

#include "models/json_read.h"
#include "models/localized_name.h"

MenuOption MenuOption::fromJson(const QJsonObject &json)
{
    MenuOption option;
    option.id = JsonRead::int64(json, "id");
    option.name = JsonRead::text(json, "name");
    option.names = JsonRead::names(json, "names");
    option.priceDelta = JsonRead::real(json, "price_delta");
    return option;
}

QString MenuOption::label(const QString &language) const
{
    return localizedName(names, name, language);
}
