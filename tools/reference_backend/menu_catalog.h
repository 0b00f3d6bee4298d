#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The menus as the backend prices them: every item by id (unique across menus) and every
// option by menu and id. An item's options are the ones its `option_ids` name, in its own menu.
class MenuCatalog
{
public:
    struct Priced
    {
        QJsonArray lines; // order lines, in the order submitted
        double total = 0;
        int itemsCount = 0; // sum of the quantities
    };

    MenuCatalog() = default;
    // Throws std::runtime_error for a malformed menu, a repeated item id or an item that names an
    // option its menu does not have.
    explicit MenuCatalog(const QJsonArray &menus);

    // Prices submitted items ({item_id, quantity, options}): unit price = item price (0 when the
    // item has none) + option deltas; line total = unit price × quantity. Refuses (422) a list
    // that is missing, empty or longer than kMaxLines, an unknown item, an option the item does
    // not offer and a quantity that is not a whole number from 1 to 999.
    [[nodiscard]] Priced price(const QJsonValue &items) const;
    // The menu of an item, or nothing for an unknown item.
    [[nodiscard]] std::optional<qint64> menuOf(qint64 itemId) const;

    static constexpr qsizetype kMaxLines = 100;

private:
    struct Option
    {
        QString name;
        QJsonObject names;
        double priceDelta = 0;
    };
    struct Item
    {
        qint64 menuId = 0;
        qint64 categoryId = 0;
        QString name;
        QJsonObject names;
        std::optional<double> price;
        QList<qint64> optionIds;
    };

    [[nodiscard]] QJsonObject priceLine(const QJsonValue &entry) const;

    QHash<qint64, Item> m_items;
    QHash<QPair<qint64, qint64>, Option> m_options; // keyed by (menu id, option id)
};
