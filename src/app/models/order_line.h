#pragma once

#include "models/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One line of an order.
struct OrderLine
{
    std::optional<qint64> menuItemId;
    QString name;
    int quantity = 1;
    std::optional<double> unitPrice;
    std::optional<double> lineTotal;
    QStringList options; // option names

    [[nodiscard]] static OrderLine fromJson(const QJsonObject &json);

    // Keys in this order: menu_item_id, name, quantity, unit_price, line_total, options;
    // absent values are null.
    [[nodiscard]] OrderedJson toOrderedJson() const;
    [[nodiscard]] QJsonObject toJson() const;
    // Compact JSON text with the keys in the order above.
    [[nodiscard]] QByteArray toJsonBytes() const;

    bool operator==(const OrderLine &) const = default;
};
