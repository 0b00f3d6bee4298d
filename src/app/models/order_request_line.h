#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

// One line of an order as the terminal sends it and keeps it in the offline queue: a product, a
// quantity and the ids of the options chosen for it. Written as {"item_id", "options",
// "quantity"}; read back (from the queue file) only when every field is one the terminal writes.
struct OrderRequestLine
{
    // The most the backend accepts for one line; the screens never go above it.
    static constexpr int kMaxQuantity = 999;

    qint64 itemId = 0;
    int quantity = 1;
    QList<qint64> optionIds;

    [[nodiscard]] QJsonObject toJson() const;
    // Nothing unless `value` is an object with an integer "item_id", an integer "quantity" from
    // 1 to kMaxQuantity (1 when absent) and an array of integer "options" (none when absent).
    [[nodiscard]] static std::optional<OrderRequestLine> fromJson(const QJsonValue &value);

    bool operator==(const OrderRequestLine &) const = default;
};

[[nodiscard]] QJsonArray toJsonArray(const QList<OrderRequestLine> &lines);
// Nothing when one element does not read: an order is sent whole or not at all.
[[nodiscard]] std::optional<QList<OrderRequestLine>> orderRequestLinesOf(const QJsonArray &array);
