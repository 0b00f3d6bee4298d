#pragma once

#include "models/localized_names.h"
#include "models/menu_option.h"
#include "models/waiter_category.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A menu (an element of the bootstrap's `menus`): categories and the options its items use.
struct WaiterMenu
{
    qint64 id = 0;
    QString name;
    LocalizedNames names;
    QList<WaiterCategory> categories;
    QList<MenuOption> options;

    [[nodiscard]] static WaiterMenu fromJson(const QJsonObject &json);

    // The first option with this id, or nothing.
    [[nodiscard]] std::optional<MenuOption> option(qint64 optionId) const;

    bool operator==(const WaiterMenu &) const = default;
};
