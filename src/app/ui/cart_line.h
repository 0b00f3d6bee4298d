#pragma once

#include "models/menu_option.h"
#include "models/order_request_line.h"
#include "models/waiter_item.h"

#include <QList>
#include <QString>

// One line of the order screen's cart: a product, the options chosen for it (in the order the
// product lists them) and a quantity. Lines are values: a copy is a separate line.
struct CartLine
{
    // The most the backend accepts for one line; the screens never go above it.
    static constexpr int kMaxQuantity = OrderRequestLine::kMaxQuantity;

    WaiterItem item;
    QList<MenuOption> options;
    int quantity = 1;

    // The item's id, ":" and the chosen options' ids in ascending order joined by "," ("12:3,7";
    // "12:" without options). Lines with the same key are one line of the cart.
    [[nodiscard]] QString key() const;
    // The item's price (0 without one) plus the options' deltas.
    [[nodiscard]] double unitPrice() const;
    [[nodiscard]] double total() const { return unitPrice() * quantity; }
    // The options' names in the language, joined by ", ".
    [[nodiscard]] QString optionsText(const QString &language) const;
    // The line as the order sends it.
    [[nodiscard]] OrderRequestLine requestLine() const;

    bool operator==(const CartLine &) const = default;
};

// The sum of the quantities.
[[nodiscard]] int itemCountOf(const QList<CartLine> &lines);
// The sum of the line totals.
[[nodiscard]] double totalOf(const QList<CartLine> &lines);
