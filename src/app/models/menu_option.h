#pragma once

#include "models/localized_names.h"

#include <QJsonObject>
#include <QString>

// An option or modifier of a menu; items of the same menu refer to it by id.
struct MenuOption
{
    qint64 id = 0;
    QString name;
    LocalizedNames names;
    double priceDelta = 0; // added to the item's price

    [[nodiscard]] static MenuOption fromJson(const QJsonObject &json);
    [[nodiscard]] QString label(const QString &language) const;

    bool operator==(const MenuOption &) const = default;
};
