/*
 * Computes a cart line's merge key, unit price, option names and request form, plus the quantity
 * and total sums over a list of lines that the cart sheet's header and total use.
 */
#include "ui/cart_line.h"

#include <QStringList>

#include <algorithm>

QString CartLine::key() const
{
    QList<qint64> ids;
    ids.reserve(options.size());
    for (const MenuOption &option : options)
        ids.append(option.id);
    // Sorting makes the key independent of the order options were picked in: item 12 with options
    // 7 then 3 gives "12:3,7", the same as picking 3 then 7.
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    parts.reserve(ids.size());
    for (const qint64 id : ids)
        parts.append(QString::number(id));
    return QString::number(item.id) + QLatin1Char(':') + parts.join(QLatin1Char(','));
}

double CartLine::unitPrice() const
{
    // A product without a price counts as 0, so only the options price it; a price of 20 with
    // deltas 5 and -2 gives 23.
    double price = item.price.value_or(0.0);
    for (const MenuOption &option : options)
        price += option.priceDelta;
    return price;
}

QString CartLine::optionsText(const QString &language) const
{
    QStringList labels;
    labels.reserve(options.size());
    for (const MenuOption &option : options)
        labels.append(option.label(language));
    return labels.join(QStringLiteral(", "));
}

OrderRequestLine CartLine::requestLine() const
{
    // Unlike key(), the option ids keep the line's own order and are not sorted.
    OrderRequestLine line{.itemId = item.id, .quantity = quantity};
    line.optionIds.reserve(options.size());
    for (const MenuOption &option : options)
        line.optionIds.append(option.id);
    return line;
}

int itemCountOf(const QList<CartLine> &lines)
{
    int count = 0;
    for (const CartLine &line : lines)
        count += line.quantity;
    return count;
}

double totalOf(const QList<CartLine> &lines)
{
    double total = 0;
    // total() is unit price times quantity, so lines at 23 × 2 and 10 × 1 sum to 56.
    for (const CartLine &line : lines)
        total += line.total();
    return total;
}
