#pragma once

#include "staff_member.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The restaurant the backend starts with (and returns to on reset), read from a JSON file:
// `client`, `menus`, `tables`, `printer`, `updates`, `settings` as the bootstrap carries them,
// `staff` (profiles with PIN, e-mail and password), and the `orders` and `kiosk_orders` that
// are open when the backend starts.
class RestaurantSeed
{
public:
    // The demo restaurant built into the backend.
    [[nodiscard]] static QString demoPath();
    // Throws std::runtime_error naming the file and the fault.
    [[nodiscard]] static RestaurantSeed fromFile(const QString &path);
    [[nodiscard]] static RestaurantSeed fromJson(const QJsonObject &json);

    [[nodiscard]] const QJsonObject &client() const { return m_client; }
    [[nodiscard]] const QJsonArray &menus() const { return m_menus; }
    [[nodiscard]] const QJsonArray &tables() const { return m_tables; }
    [[nodiscard]] const QJsonObject &printer() const { return m_printer; }
    [[nodiscard]] const QJsonObject &updates() const { return m_updates; }
    [[nodiscard]] const QJsonObject &settings() const { return m_settings; }
    [[nodiscard]] const QList<StaffMember> &staff() const { return m_staff; }
    [[nodiscard]] const QJsonArray &orders() const { return m_orders; }
    [[nodiscard]] const QJsonArray &kioskOrders() const { return m_kioskOrders; }

private:
    QJsonObject m_client;
    QJsonArray m_menus;
    QJsonArray m_tables;
    QJsonObject m_printer;
    QJsonObject m_updates;
    QJsonObject m_settings;
    QList<StaffMember> m_staff;
    QJsonArray m_orders;
    QJsonArray m_kioskOrders;
};
