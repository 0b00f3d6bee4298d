#pragma once

#include "models/localized_names.h"
#include "models/waiter_item.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// A category of a menu with its items.
struct WaiterCategory
{
    qint64 id = 0;
    QString name;
    LocalizedNames names;
    QList<WaiterItem> items;

    [[nodiscard]] static WaiterCategory fromJson(const QJsonObject &json);

    bool operator==(const WaiterCategory &) const = default;
};
