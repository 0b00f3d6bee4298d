#pragma once

// A backend that lets the manager Salma sign in with any PIN and hands out the small restaurant
// of the order screen's tests (tables 4, 6 and 7, cash and card), for pages driven from the
// sign-in on.

#include "../unit/ui/order_screen_data.h"
#include "fake_waiter_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace signedin {

inline QJsonObject bootstrapDocument()
{
    QJsonObject document;
    document.insert(QStringLiteral("waiter"),
                    QJsonDocument::fromJson(R"({"id": 1, "name": "Salma",
        "role": "manager", "can_accept_payment": true, "permissions": ["take_orders"]})")
                        .object());
    document.insert(QStringLiteral("client"),
                    QJsonDocument::fromJson(R"({"name": "Café Atlas", "currency": "MAD",
        "payment_methods": [{"key": "cash", "name": "Espèces"}, {"key": "card", "name": "Carte"}]})")
                        .object());
    document.insert(QStringLiteral("tables"), QJsonDocument::fromJson(orderdata::kTables).array());
    document.insert(QStringLiteral("menus"), QJsonDocument::fromJson(orderdata::kMenus).array());
    document.insert(QStringLiteral("settings"), QJsonObject{{"waiter_show_order_sent_confirmation", true}});
    return document;
}

// The sign-in and the first loading answer; the pages then show the home screen.
inline void answerSignIn(FakeWaiterApi &api)
{
    api.answer(QStringLiteral("login"),
               QJsonObject{{"token", "t-1"},
                           {"waiter", QJsonObject{{"id", 1}, {"name", "Salma"}}},
                           {"client", QJsonObject{{"name", "Café Atlas"}}}});
    api.answer(QStringLiteral("bootstrap"), bootstrapDocument());
}

} // namespace signedin
