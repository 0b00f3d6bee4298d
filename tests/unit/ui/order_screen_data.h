/*
 * Builds the order screen's test data by parsing fixed JSON into WaiterMenu, WaiterTable,
 * RestaurantInfo and WaiterProfile values through each type's fromJson. readyState puts them
 * together into one AppStateChanges for a controller in the ready phase. Every helper parses its
 * JSON again on each call, so each caller gets its own lists.
 */
#pragma once

// A small restaurant for the order screen's tests: two menus, a product without price, a
// product in two categories, options with positive, zero and negative deltas, and an
// option id the menu does not know.

#include "models/restaurant_info.h"
#include "models/waiter_menu.h"
#include "models/waiter_table.h"
#include "state/app_state.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orderdata {

// Item 13 sits in both categories of menu 1, item 14 has no price, and items 12 and 15 list option
// 99, which no menu defines. Menu 5 defines no options. Café at 10 with Lait at +1.5 costs 11.50 a
// unit.
inline const char *kMenus = R"([
  {"id": 1, "name": "Carte", "names": {"fr": "Carte", "ar": "القائمة"},
   "options": [
     {"id": 7, "name": "Lait", "names": {"ar": "حليب"}, "price_delta": 1.5},
     {"id": 3, "name": "Sucre", "price_delta": 0},
     {"id": 8, "name": "Sans crème", "price_delta": -2}
   ],
   "categories": [
     {"id": 10, "name": "Boissons", "names": {"ar": "مشروبات"}, "items": [
       {"id": 12, "name": "Café", "names": {"fr": "Café", "ar": "قهوة"}, "price": 10, "option_ids": [7, 3, 99]},
       {"id": 13, "name": "Eau minérale", "names": {"en": "Mineral water"}, "price": 8},
       {"id": 14, "name": "Plat du jour"},
       {"id": 15, "name": "Jus", "price": 12, "option_ids": [99]}
     ]},
     {"id": 20, "name": "Desserts", "items": [
       {"id": 13, "name": "Eau minérale", "names": {"en": "Mineral water"}, "price": 8},
       {"id": 22, "name": "Tarte", "names": {"ar": "فطيرة"}, "price": 20, "option_ids": [8]},
       {"id": 23, "name": "GÂTEAU", "price": 18}
     ]}
   ]},
  {"id": 5, "name": "Petit-déjeuner",
   "categories": [{"id": 50, "name": "Viennoiseries", "items": [{"id": 51, "name": "Croissant", "price": 6}]}]}
])";

// Table 4 uses menu 5, table 6 names menu 99, which kMenus does not have, and table 7 names no
// menu at all.
inline const char *kTables = R"([
  {"id": 4, "code": "T4", "name": "Table 4", "capacity": 4, "menu_id": 5},
  {"id": 6, "code": "T6", "name": "Table 6", "menu_id": 99},
  {"id": 7, "code": "T7", "name": "Table 7"}
])";

inline QList<WaiterMenu> menus()
{
    QList<WaiterMenu> result;
    // QJsonDocument::fromJson gives an empty document on a parse error, so a broken literal would
    // give an empty list here rather than an error.
    for (const QJsonValue value : QJsonDocument::fromJson(kMenus).array())
        result.append(WaiterMenu::fromJson(value.toObject()));
    return result;
}

inline QList<WaiterTable> tables()
{
    QList<WaiterTable> result;
    for (const QJsonValue value : QJsonDocument::fromJson(kTables).array())
        result.append(WaiterTable::fromJson(value.toObject()));
    return result;
}

inline RestaurantInfo restaurant()
{
    // Four payment methods; only the restaurant-ticket one carries an Arabic name.
    return RestaurantInfo::fromJson(QJsonDocument::fromJson(R"({"name": "Café Atlas", "currency": "MAD",
        "payment_methods": [{"key": "cash", "name": "Espèces"}, {"key": "card", "name": "Carte"},
                            {"key": "online", "name": "En ligne"},
                            {"key": "ticket_restaurant", "name": "Ticket restaurant",
                             "names": {"ar": "تذكرة مطعم"}}]})")
                                        .object());
}

inline WaiterProfile manager()
{
    // A manager who may accept payment, with take_orders among the permissions, so order-taking is
    // allowed.
    return WaiterProfile::fromJson(QJsonDocument::fromJson(R"({"id": 1, "name": "Salma", "role": "manager",
        "can_accept_payment": true, "permissions": ["take_orders", "print_labels"]})")
                                       .object());
}

// The home screen's state with this restaurant and a manager signed in.
inline AppStateChanges readyState()
{
    // Fields not named here keep the defaults of AppStateChanges.
    return AppStateChanges{.phase = AppPhase::Ready,
                           .waiter = manager(),
                           .restaurant = restaurant(),
                           .tables = tables(),
                           .menus = menus()};
}

} // namespace orderdata
