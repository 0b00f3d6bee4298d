/*
 * Builds in memory the JSON of a large restaurant: one menu of 40 categories holding 500 items
 * each (20,000 items), 30 options and 300 tables, with French and Arabic names generated from
 * fixed word lists. client(), menus(), tables() and settings() are shared by two documents.
 * bootstrap() adds a signed-in manager, as the backend would send it. backendSeed() adds a staff
 * list and empty order lists for the reference backend. Nothing is random and nothing is cached:
 * every call rebuilds the arrays from the numbers alone, so repeated calls give equal data.
 */
#pragma once

// A large restaurant for the screens' benchmarks: 300 tables, 20,000 items in 40 categories,
// with long French and Arabic names. The same data serves as a cached bootstrap document and
// as a data file for the reference backend (with the demo's staff).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace largerestaurant {

constexpr int kTables = 300;
constexpr int kCategories = 40;
constexpr int kItemsPerCategory = 500;
constexpr int kOptions = 30;

// Both lists hold 20 words. longName picks the same positions in each, so an item's French and
// Arabic names are built from the same word indices.
inline const QStringList kFrenchWords{
    QStringLiteral("tajine"),   QStringLiteral("poulet"),  QStringLiteral("citron"),   QStringLiteral("confit"),
    QStringLiteral("olives"),   QStringLiteral("agneau"),  QStringLiteral("pruneaux"), QStringLiteral("amandes"),
    QStringLiteral("couscous"), QStringLiteral("légumes"), QStringLiteral("safran"),   QStringLiteral("grillé"),
    QStringLiteral("menthe"),   QStringLiteral("fraîche"), QStringLiteral("pastilla"), QStringLiteral("fruits"),
    QStringLiteral("de mer"),   QStringLiteral("maison"),  QStringLiteral("épicé"),    QStringLiteral("au four")};
inline const QStringList kArabicWords{
    QStringLiteral(u"طاجين"), QStringLiteral(u"دجاج"),  QStringLiteral(u"ليمون"),  QStringLiteral(u"مصبر"),
    QStringLiteral(u"زيتون"), QStringLiteral(u"لحم"),   QStringLiteral(u"برقوق"),  QStringLiteral(u"لوز"),
    QStringLiteral(u"كسكس"),  QStringLiteral(u"خضر"),   QStringLiteral(u"زعفران"), QStringLiteral(u"مشوي"),
    QStringLiteral(u"نعناع"), QStringLiteral(u"طازج"),  QStringLiteral(u"بسطيلة"), QStringLiteral(u"فواكه"),
    QStringLiteral(u"بحرية"), QStringLiteral(u"منزلي"), QStringLiteral(u"حار"),    QStringLiteral(u"بالفرن")};

// Six to nine words picked from the seed, then the number: long, and all different.
inline QString longName(const QStringList &words, int seed, int number)
{
    QStringList picked;
    // count runs from 6 to 9, and each index is (seed*7 + i*3) % 20. For seed 5 that gives count 7
    // and indices 15, 18, 1, 4, 7, 10, 13, which yields "fruits épicé poulet olives amandes safran
    // fraîche 5".
    const int count = 6 + seed % 4;
    for (int i = 0; i < count; ++i)
        picked.append(words.at((seed * 7 + i * 3) % words.size()));
    // The trailing number is what keeps names distinct; two seeds can pick the same words.
    return picked.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::number(number);
}

inline QJsonObject names(int seed, int number)
{
    return QJsonObject{{"fr", longName(kFrenchWords, seed, number)}, {"ar", longName(kArabicWords, seed, number)}};
}

inline QJsonArray menus()
{
    // Option ids run from 1 to 30. price_delta is o % 7 − 1, from −1 to 5: option 7 gives −1 and
    // option 6 gives 5.
    QJsonArray options;
    for (int o = 1; o <= kOptions; ++o)
        options.append(QJsonObject{{"id", o},
                                   {"name", longName(kFrenchWords, o, o)},
                                   {"names", names(o, o)},
                                   {"price_delta", double(o % 7) - 1.0}});
    QJsonArray categories;
    // itemId keeps counting across categories, so category c holds ids (c−1)*500+1 to c*500, up to
    // 20000.
    int itemId = 1;
    for (int c = 1; c <= kCategories; ++c) {
        QJsonArray items;
        for (int i = 0; i < kItemsPerCategory; ++i, ++itemId) {
            QJsonArray optionIds;
            // Every third item lists two distinct options in 1..30 (11 is not a multiple of 30):
            // item 3 gets 4 and 15.
            if (itemId % 3 == 0)
                optionIds = QJsonArray{itemId % kOptions + 1, (itemId + 11) % kOptions + 1};
            items.append(QJsonObject{{"id", itemId},
                                     {"name", longName(kFrenchWords, itemId, itemId)},
                                     {"names", names(itemId, itemId)},
                                     {"image_url", QJsonValue()},
                                     {"price", 10.0 + itemId % 90},
                                     {"option_ids", optionIds}});
        }
        // Category ids are 1001 to 1040.
        categories.append(QJsonObject{{"id", 1000 + c},
                                      {"name", QStringLiteral("Catégorie %1 ").arg(c) + longName(kFrenchWords, c, c)},
                                      {"names", names(c, c)},
                                      {"items", items}});
    }
    // This is the only menu, id 1, which every table names in menu_id.
    return QJsonArray{
        QJsonObject{{"id", 1},
                    {"name", QStringLiteral("Grande carte")},
                    {"names", QJsonObject{{"fr", "Grande carte"}, {"ar", QStringLiteral(u"القائمة الكبرى")}}},
                    {"options", options},
                    {"categories", categories}}};
}

inline QJsonArray tables()
{
    QJsonArray result;
    // Each table name is "Table t " followed by the first 24 characters of its long name. Capacity
    // is 2 + t % 6, from 2 to 7.
    for (int t = 1; t <= kTables; ++t)
        result.append(QJsonObject{{"id", t},
                                  {"code", QStringLiteral("T%1").arg(t)},
                                  {"name", QStringLiteral("Table %1 ").arg(t) + longName(kFrenchWords, t, t).left(24)},
                                  {"capacity", 2 + t % 6},
                                  {"menu_id", 1}});
    return result;
}

inline QJsonObject client()
{
    return QJsonObject{{"id", 1},
                       {"name", QStringLiteral("Grand Café de la Place")},
                       {"currency", "MAD"},
                       {"show_product_images", false},
                       {"payment_methods",
                        QJsonArray{QJsonObject{{"key", "cash"}, {"name", "Espèces"}},
                                   QJsonObject{{"key", "card"}, {"name", "Carte"}}}}};
}

inline QJsonObject settings()
{
    return QJsonObject{{"ticket_number_mode", "server"},
                       {"waiter_show_order_sent_confirmation", true},
                       {"waiter_confirm_cart_leave", true}};
}

// The bootstrap document as the backend sends it to a manager.
inline QJsonObject bootstrap()
{
    // The waiter has the id, name and role of the staff member in backendSeed, but only two
    // permissions. Both documents list no printers.
    return QJsonObject{{"waiter",
                        QJsonObject{{"id", 1},
                                    {"name", "Salma Bennani"},
                                    {"role", "manager"},
                                    {"can_accept_payment", true},
                                    {"permissions", QJsonArray{"take_orders", "print_labels"}}}},
                       {"client", client()},
                       {"tables", tables()},
                       {"menus", menus()},
                       {"printer", QJsonObject{{"printers", QJsonArray()}}},
                       {"updates", QJsonObject()},
                       {"settings", settings()}};
}

// A data file for the reference backend (`reference_backend --data FILE`).
inline QJsonObject backendSeed()
{
    // The backend's only staff member gets four permissions. The backend starts with no orders and
    // no kiosk orders.
    const QJsonArray permissions{"take_orders", "view_all_orders", "close_session", "print_labels"};
    return QJsonObject{{"client", client()},
                       {"menus", menus()},
                       {"tables", tables()},
                       {"printer", QJsonObject{{"printers", QJsonArray()}}},
                       {"updates", QJsonObject()},
                       {"settings", settings()},
                       {"staff",
                        QJsonArray{QJsonObject{{"id", 1},
                                               {"name", "Salma Bennani"},
                                               {"role", "manager"},
                                               {"pin", "1111"},
                                               {"can_accept_payment", true},
                                               {"permissions", permissions}}}},
                       {"orders", QJsonArray()},
                       {"kiosk_orders", QJsonArray()}};
}

} // namespace largerestaurant
