#pragma once

#include "models/order_line.h"
#include "models/order_request_line.h"
#include "models/waiter_menu.h"

#include <QList>
#include <QString>

// The price of an order taken offline, worked out here from the menus the terminal holds.
namespace LocalPricing {

// The lines of the submitted items, named in `locale` and priced from `menus`: the item's price
// plus its options' deltas, times the quantity. An item the menus lack is a nameless line at 0;
// an option they lack is left out.
[[nodiscard]] QList<OrderLine> linesOf(const QList<OrderRequestLine> &items, const QList<WaiterMenu> &menus,
                                       const QString &locale);

} // namespace LocalPricing
