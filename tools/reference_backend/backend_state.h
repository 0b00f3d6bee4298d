#pragma once

#include "backend_options.h"
#include "backend_order.h"
#include "fault_mode.h"
#include "floor_plan.h"
#include "menu_catalog.h"
#include "order_book.h"
#include "pairing_registry.h"
#include "release_feed.h"
#include "restaurant_seed.h"
#include "staff_member.h"
#include "staff_sessions.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Everything the backend holds in memory, built from the seed and rebuilt from it on reset.
class BackendState
{
public:
    // Throws std::runtime_error when the seed's menus, tables or open orders do not fit together.
    BackendState(RestaurantSeed seed, BackendOptions options);

    // Back to the seed: orders, tables, pairings, sessions, settings, releases and the fault.
    void reset();

    [[nodiscard]] const RestaurantSeed &seed() const { return m_seed; }
    [[nodiscard]] const BackendOptions &options() const { return m_options; }
    [[nodiscard]] FloorPlan &floorPlan() { return m_floorPlan; }
    [[nodiscard]] OrderBook &orders() { return m_orders; }
    [[nodiscard]] PairingRegistry &pairings() { return m_pairings; }
    [[nodiscard]] StaffSessions &sessions() { return m_sessions; }
    [[nodiscard]] ReleaseFeed &releases() { return m_releases; }
    [[nodiscard]] FaultMode &fault() { return m_fault; }

    // ticket_number_mode, waiter_show_order_sent_confirmation, waiter_confirm_cart_leave.
    [[nodiscard]] const QJsonObject &settings() const { return m_settings; }
    void setTicketNumberMode(const QString &mode);

    [[nodiscard]] std::optional<StaffMember> staff(qint64 id) const;
    [[nodiscard]] std::optional<StaffMember> staffByPin(const QString &pin) const;
    [[nodiscard]] std::optional<StaffMember> staffByCredentials(const QString &email, const QString &password) const;

    // Refuses (422) a key that is not one of the restaurant's payment methods.
    void requirePaymentMethod(const QString &key) const;

    // "http://127.0.0.1:<port>", for the links the backend hands out.
    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }

    // Reads what every channel's order has in common (`items`, `table_id`, `note`,
    // `service_mode`) into an order not yet stored; refuses (422) what cannot be taken.
    [[nodiscard]] BackendOrder draft(const QJsonObject &json) const;
    // A kiosk order from {items, kiosk_terminal, place_label, note, payment_status, payment_method}.
    [[nodiscard]] BackendOrder kioskDraft(const QJsonObject &json, const QDateTime &createdAt) const;
    // Stores the order, numbered as the settings say; a reservation of its table is honoured.
    BackendOrder place(BackendOrder order);

private:
    void placeSeedOrders();

    RestaurantSeed m_seed;
    BackendOptions m_options;
    MenuCatalog m_catalog;
    FloorPlan m_floorPlan;
    OrderBook m_orders;
    PairingRegistry m_pairings;
    StaffSessions m_sessions;
    ReleaseFeed m_releases;
    FaultMode m_fault;
    QJsonObject m_settings;
    QString m_baseUrl;
};
