#pragma once

#include "models/localized_names.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A product of a menu category.
struct WaiterItem
{
    qint64 id = 0;
    QString name;
    LocalizedNames names;
    std::optional<QString> imageUrl;
    std::optional<double> price;
    QList<qint64> optionIds; // ids of the menu's options

    [[nodiscard]] static WaiterItem fromJson(const QJsonObject &json);
    [[nodiscard]] QString label(const QString &language) const;

    bool operator==(const WaiterItem &) const = default;
};
