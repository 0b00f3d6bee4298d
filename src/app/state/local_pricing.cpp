/*
 * Prices each submitted item from the menus held: the first menu item with a matching id gives the
 * base price and the name in `locale`, and each option found in a menu adds its price delta before
 * the sum is multiplied by the quantity.
 */
#include "state/local_pricing.h"

namespace LocalPricing {

QList<OrderLine> linesOf(const QList<OrderRequestLine> &items, const QList<WaiterMenu> &menus, const QString &locale)
{
    QList<OrderLine> lines;
    for (const OrderRequestLine &item : items) {
        const qint64 itemId = item.itemId;
        const int quantity = item.quantity;
        std::optional<WaiterItem> menuItem;
        for (const WaiterMenu &menu : menus) {
            for (const WaiterCategory &category : menu.categories) {
                for (const WaiterItem &candidate : category.items) {
                    // The first match wins when an id repeats across menus or categories.
                    if (!menuItem && candidate.id == itemId)
                        menuItem = candidate;
                }
            }
        }
        // An unknown or unpriced item starts at 0, but its options still add. Example: 4.5 plus an
        // option at +1, quantity 2, gives 5.5 each and 11.
        double unitPrice = menuItem ? menuItem->price.value_or(0) : 0;
        OrderLine line;
        for (const qint64 optionId : item.optionIds) {
            for (const WaiterMenu &menu : menus) {
                const std::optional<MenuOption> option = menu.option(optionId);
                if (option) {
                    line.options.append(option->name);
                    unitPrice += option->priceDelta;
                    // Only the first menu holding the option counts, so its delta is added once.
                    break;
                }
            }
        }
        line.menuItemId = itemId;
        line.name = menuItem ? menuItem->label(locale) : QString();
        line.quantity = quantity;
        line.unitPrice = unitPrice;
        line.lineTotal = unitPrice * quantity;
        lines.append(line);
    }
    return lines;
}

} // namespace LocalPricing
