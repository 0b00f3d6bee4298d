/*
 * Declares the single state the shell renders and the change record whose set fields produce the
 * next state.
 */
#pragma once

#include "i18n/app_strings.h"
#include "models/restaurant_info.h"
#include "models/waiter_menu.h"
#include "models/waiter_profile.h"
#include "models/waiter_table.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Which full-window page the shell shows.
enum class AppPhase { Loading = 0, Pairing = 1, Login = 2, Ready = 3 };

struct AppStateChanges;

// The one application state. Immutable: every change makes a new value through copyWith.
struct AppState
{
    AppPhase phase = AppPhase::Loading;
    std::optional<WaiterProfile> waiter;
    std::optional<RestaurantInfo> restaurant;
    QList<WaiterTable> tables;
    QList<WaiterMenu> menus;
    // Also the API's starting language: AppController passes it to setLanguage when it is
    // constructed.
    QString locale = QStringLiteral("fr");
    bool showProductImages = true;
    bool waiterShowOrderSentConfirmation = false;
    bool waiterConfirmCartLeave = false;
    // BootstrapLoader only ever sets "local" or "server" here; setTicketNumberMode stores whatever
    // mode the backend answers.
    QString ticketNumberMode = QStringLiteral("server");
    bool online = true;
    // Set during a full refresh; BootstrapLoader::refresh does nothing while it is true.
    bool busy = false;
    // Queued orders of the signed-in staff member, counted by QueuedOrder::countOf.
    int pendingCount = 0;
    QJsonObject updates;
    std::optional<QString> error;
    std::optional<QString> notice;

    // An absent change keeps the field; a clear flag wins over a value for the same field.
    [[nodiscard]] AppState copyWith(const AppStateChanges &changes) const;
    [[nodiscard]] AppStrings strings() const { return AppStrings::of(locale); }

    // Compares every field, including the lists and the updates object.
    bool operator==(const AppState &) const = default;
};

// Only the fields to change are set. waiter, restaurant, error and notice can only be emptied
// through their clear flags.
struct AppStateChanges
{
    std::optional<AppPhase> phase;
    std::optional<WaiterProfile> waiter;
    std::optional<RestaurantInfo> restaurant;
    std::optional<QList<WaiterTable>> tables;
    std::optional<QList<WaiterMenu>> menus;
    std::optional<QString> locale;
    std::optional<bool> showProductImages;
    std::optional<bool> waiterShowOrderSentConfirmation;
    std::optional<bool> waiterConfirmCartLeave;
    std::optional<QString> ticketNumberMode;
    std::optional<bool> online;
    std::optional<bool> busy;
    std::optional<int> pendingCount;
    std::optional<QJsonObject> updates;
    std::optional<QString> error;
    std::optional<QString> notice;
    bool clearWaiter = false;
    bool clearRestaurant = false;
    bool clearError = false;
    bool clearNotice = false;
};
