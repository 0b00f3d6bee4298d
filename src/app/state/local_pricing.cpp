#include "state/local_pricing.h"

#include "models/json_read.h"
#include "state/queued_order.h"

#include <QJsonArray>

namespace LocalPricing {

QList<OrderLine> linesOf(const QList<QJsonObject> &items, const QList<WaiterMenu> &menus, const QString &locale)
{
    QList<OrderLine> lines;
    for (const QJsonObject &item : items) {
        const std::optional<qint64> itemId = QueuedOrder::integerAt(item, QStringLiteral("item_id"));
        const int quantity = QueuedOrder::countAt(item, QStringLiteral("quantity")).value_or(1);
        std::optional<WaiterItem> menuItem;
        for (const WaiterMenu &menu : menus) {
            for (const WaiterCategory &category : menu.categories) {
                for (const WaiterItem &candidate : category.items) {
                    if (!menuItem && itemId && candidate.id == *itemId)
                        menuItem = candidate;
                }
            }
        }
        double unitPrice = menuItem ? menuItem->price.value_or(0) : 0;
        OrderLine line;
        const QJsonArray optionIds = item.value(QStringLiteral("options")).toArray();
        for (const QJsonValue &optionValue : optionIds) {
            const std::optional<qint64> optionId = JsonRead::integerOrNothing(optionValue);
            if (!optionId)
                continue;
            for (const WaiterMenu &menu : menus) {
                const std::optional<MenuOption> option = menu.option(*optionId);
                if (option) {
                    line.options.append(option->name);
                    unitPrice += option->priceDelta;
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
