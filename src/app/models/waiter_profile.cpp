/*
 * Reads the signed-in staff member from JSON. Booleans missing from the JSON get defaults derived
 * from role and work_mode. Permission questions are answered by looking names up in the
 * permissions list or by checking the stored role.
 */
#include "models/waiter_profile.h"

#include "models/json_read.h"

WaiterProfile WaiterProfile::fromJson(const QJsonObject &json)
{
    // The defaults compare the raw values as texts, whatever their JSON type.
    const QString roleText = JsonRead::toText(json.value("role"));
    const bool isWaiter = roleText == QLatin1String("waiter");
    const bool isManager = roleText == QLatin1String("manager");
    const bool directMode = JsonRead::toText(json.value("work_mode")) == QLatin1String("direct");

    WaiterProfile profile;
    profile.id = JsonRead::int64(json, "id");
    profile.name = JsonRead::text(json, "name");
    profile.role = JsonRead::text(json, "role");
    profile.canAcceptPayment = JsonRead::boolean(json, "can_accept_payment", false);
    profile.permissions = JsonRead::textList(json, "permissions");
    // A waiter may order without a table only in "direct" work mode, and every other role defaults
    // to yes. For example, "waiter" with any other work_mode gives false.
    profile.canOrderWithoutTable = JsonRead::boolean(json, "can_order_without_table", isWaiter ? directMode : true);
    // Take-away defaults to allowed for every role except waiter.
    profile.canTakeAway = JsonRead::boolean(json, "can_take_away", !isWaiter);
    // Settings access and the print queue both default to managers only.
    profile.canAccessSettings = JsonRead::boolean(json, "can_access_settings", isManager);
    profile.showPrintQueue = JsonRead::boolean(json, "show_print_queue", isManager);
    return profile;
}

bool WaiterProfile::can(const QString &permission) const
{
    return permissions.contains(permission);
}

bool WaiterProfile::canTakeOrders() const
{
    return can(QStringLiteral("take_orders"));
}

bool WaiterProfile::isManager() const
{
    return role == QLatin1String("manager");
}

bool WaiterProfile::isCashier() const
{
    return role == QLatin1String("cashier");
}

bool WaiterProfile::canViewAllOrders() const
{
    // A cashier sees all orders because of the role, even without the permission.
    return can(QStringLiteral("view_all_orders")) || isCashier();
}

bool WaiterProfile::canCloseSession() const
{
    return can(QStringLiteral("close_session"));
}

bool WaiterProfile::canPrintLabels() const
{
    return can(QStringLiteral("print_labels"));
}
