/*
 * Indexes the configured menus and prices submitted order items against them. The constructor
 * reads each menu once, storing options under the pair of menu id and option id, and items under
 * their item id, which must be unique across all menus; malformed menu data throws
 * std::runtime_error. price checks an order's item array as a whole, hands each entry to priceLine
 * for the per-item checks and pricing, and sums the resulting lines. Any submitted value it cannot
 * take throws a BackendRefusal instead of being read as something else.
 */
#include "menu_catalog.h"

#include "backend_refusal.h"
#include "json_fields.h"

#include <QJsonValue>

#include <stdexcept>

namespace {

constexpr qint64 kMaxQuantity = 999;

// The "menus: " prefix makes a startup error point at the menu data.
std::runtime_error malformed(const QString &what)
{
    return std::runtime_error(("menus: " + what).toStdString());
}

// A non-object entry becomes an empty object and so fails here too.
qint64 requiredId(const QJsonObject &object, const QString &what)
{
    const std::optional<qint64> id = jsonfields::integerOf(object.value(QLatin1String("id")));
    if (!id)
        throw malformed(what + QStringLiteral(" without an integer id"));
    return *id;
}

} // namespace

MenuCatalog::MenuCatalog(const QJsonArray &menus)
{
    for (const QJsonValue menuValue : menus) {
        const QJsonObject menu = menuValue.toObject();
        const qint64 menuId = requiredId(menu, QStringLiteral("a menu"));
        // Options are stored before the categories are read, so that each item's option_ids can be
        // checked against its own menu.
        for (const QJsonValue optionValue : menu.value(QLatin1String("options")).toArray()) {
            const QJsonObject option = optionValue.toObject();
            const qint64 optionId = requiredId(option, QStringLiteral("an option"));
            // The key is the menu and option id together, so two menus may reuse an option id.
            m_options.insert({menuId, optionId},
                             Option{option.value(QLatin1String("name")).toString(),
                                    option.value(QLatin1String("names")).toObject(),
                                    option.value(QLatin1String("price_delta")).toDouble()});
        }
        for (const QJsonValue categoryValue : menu.value(QLatin1String("categories")).toArray()) {
            const QJsonObject category = categoryValue.toObject();
            const qint64 categoryId = requiredId(category, QStringLiteral("a category"));
            for (const QJsonValue itemValue : category.value(QLatin1String("items")).toArray()) {
                const QJsonObject item = itemValue.toObject();
                const qint64 itemId = requiredId(item, QStringLiteral("an item"));
                // Item ids are global: the same id in two menus or two categories throws.
                if (m_items.contains(itemId))
                    throw malformed(QStringLiteral("item id %1 is used twice").arg(itemId));
                Item entry{menuId,
                           categoryId,
                           item.value(QLatin1String("name")).toString(),
                           item.value(QLatin1String("names")).toObject(),
                           std::nullopt,
                           {}};
                // A missing or non-numeric price leaves the item unpriced; priceLine then starts
                // it at 0.
                if (item.value(QLatin1String("price")).isDouble())
                    entry.price = item.value(QLatin1String("price")).toDouble();
                for (const QJsonValue optionId : item.value(QLatin1String("option_ids")).toArray()) {
                    const std::optional<qint64> id = jsonfields::integerOf(optionId);
                    // An option id must exist in the item's own menu; a fraction such as 1.5, or a
                    // string, throws.
                    if (!id || !m_options.contains({menuId, *id}))
                        throw malformed(QStringLiteral("item %1 names an option its menu lacks").arg(itemId));
                    entry.optionIds.append(*id);
                }
                m_items.insert(itemId, entry);
            }
        }
    }
}

MenuCatalog::Priced MenuCatalog::price(const QJsonValue &items) const
{
    const QJsonArray entries = items.toArray();
    // A missing or non-array items value reads as an empty array and so as an empty order.
    if (entries.isEmpty())
        throw BackendRefusal::invalid(QStringLiteral("La commande ne contient aucun article."),
                                      QStringLiteral("empty_order"));
    if (entries.size() > kMaxLines)
        throw BackendRefusal::invalid(
            QStringLiteral("La commande contient trop de lignes (%1 au plus).").arg(kMaxLines),
            QStringLiteral("too_many_items"));
    Priced priced;
    double total = 0;
    for (const QJsonValue entry : entries) {
        const QJsonObject line = priceLine(entry);
        // The total adds line totals that are already rounded and is rounded once more: 3 × 2.50
        // and 1 × 4.20 give 11.7, with an items count of 4.
        total += line.value(QLatin1String("line_total")).toDouble();
        priced.itemsCount += line.value(QLatin1String("quantity")).toInt();
        priced.lines.append(line);
    }
    priced.total = jsonfields::money(total);
    return priced;
}

std::optional<qint64> MenuCatalog::menuOf(qint64 itemId) const
{
    const auto item = m_items.constFind(itemId);
    if (item == m_items.constEnd())
        return std::nullopt;
    return item->menuId;
}

QJsonObject MenuCatalog::priceLine(const QJsonValue &entry) const
{
    if (!entry.isObject())
        throw BackendRefusal::invalid(QStringLiteral("Article invalide."), QStringLiteral("invalid_item"));
    const QJsonObject submitted = entry.toObject();
    const QJsonValue idValue = submitted.value(QLatin1String("item_id"));
    const std::optional<qint64> itemId = jsonfields::integerOf(idValue);
    if (!itemId || !m_items.contains(*itemId)) {
        // Shows what was sent: the number 1.5 as "1.5", a text as itself.
        const QString shown = idValue.isDouble() ? QString::number(idValue.toDouble()) : idValue.toVariant().toString();
        throw BackendRefusal::invalid(QStringLiteral("Article inconnu : %1.").arg(shown),
                                      QStringLiteral("unknown_item"));
    }
    const Item item = m_items.value(*itemId);

    const QJsonValue quantityValue = submitted.value(QLatin1String("quantity"));
    const std::optional<qint64> quantity =
        quantityValue.isUndefined() ? std::optional<qint64>(1) : jsonfields::integerOf(quantityValue);
    if (!quantity || *quantity < 1 || *quantity > kMaxQuantity)
        throw BackendRefusal::invalid(QStringLiteral("Quantité invalide pour %1.").arg(item.name),
                                      QStringLiteral("invalid_quantity"));

    const QJsonValue optionsValue = submitted.value(QLatin1String("options"));
    // Absent or null means no options; any other value that is not an array is refused.
    if (!optionsValue.isUndefined() && !optionsValue.isNull() && !optionsValue.isArray())
        throw BackendRefusal::invalid(QStringLiteral("Options invalides pour %1.").arg(item.name),
                                      QStringLiteral("invalid_options"));
    double unitPrice = item.price.value_or(0);
    QJsonArray optionNames;
    QJsonArray optionIds;
    for (const QJsonValue optionValue : optionsValue.toArray()) {
        const std::optional<qint64> optionId = jsonfields::integerOf(optionValue);
        // Only options listed on the item are accepted; a repeated id is priced and listed again
        // each time it appears.
        if (!optionId || !item.optionIds.contains(*optionId))
            throw BackendRefusal::invalid(QStringLiteral("Option indisponible pour %1.").arg(item.name),
                                          QStringLiteral("unknown_option"));
        const Option option = m_options.value({item.menuId, *optionId});
        unitPrice += option.priceDelta;
        optionNames.append(option.name);
        optionIds.append(*optionId);
    }
    // The unit price is rounded, then the line total again: a price of 9.90 with a 1.50 option at
    // quantity 3 gives 11.40 and 34.20.
    unitPrice = jsonfields::money(unitPrice);
    // The options and option_ids arrays list the same options in the same order.
    return QJsonObject{
        {QStringLiteral("menu_item_id"), *itemId},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("names"), item.names},
        {QStringLiteral("category_id"), item.categoryId},
        {QStringLiteral("quantity"), *quantity},
        {QStringLiteral("unit_price"), unitPrice},
        {QStringLiteral("line_total"), jsonfields::money(unitPrice * static_cast<double>(*quantity))},
        {QStringLiteral("options"), optionNames},
        {QStringLiteral("option_ids"), optionIds},
    };
}
