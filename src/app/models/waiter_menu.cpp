/*
 * Reads a menu with its categories and options from JSON, and finds an option by id with a linear
 * scan.
 */
#include "models/waiter_menu.h"

#include "models/json_read.h"

#include <algorithm>

WaiterMenu WaiterMenu::fromJson(const QJsonObject &json)
{
    WaiterMenu menu;
    menu.id = JsonRead::int64(json, QStringLiteral("id"));
    menu.name = JsonRead::text(json, QStringLiteral("name"));
    menu.names = JsonRead::names(json, QStringLiteral("names"), menu.name);
    menu.categories = JsonRead::records<WaiterCategory>(json, QStringLiteral("categories"));
    menu.options = JsonRead::records<MenuOption>(json, QStringLiteral("options"));
    return menu;
}

std::optional<MenuOption> WaiterMenu::option(qint64 optionId) const
{
    // Returns a copy of the first match. With duplicate ids the later ones are never reached, and
    // an empty option list always gives nothing.
    const auto found =
        std::find_if(options.cbegin(), options.cend(), [optionId](const MenuOption &o) { return o.id == optionId; });
    if (found == options.cend())
        return std::nullopt;
    return *found;
}
