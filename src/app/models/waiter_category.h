#pragma once

#include "models/waiter_item.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// A category of a menu with its items.
struct WaiterCategory
{
    qint64 id = 0;
    QString name;
    QMap<QString, QString> names;
    QList<WaiterItem> items;

    [[nodiscard]] static WaiterCategory fromJson(const QJsonObject &json);

    bool operator==(const WaiterCategory &) const = default;
};
