/*
 * Builds a staff member from its JSON record, keeping the record without PIN and password as the
 * profile the terminal sees. It also answers sign-in checks and permission questions. Permission
 * booleans are read from the profile and fall back to a default that depends on the role when the
 * record has no boolean under that key. The list-based `can` check is separate from those
 * booleans.
 */
#include "staff_member.h"

#include <QJsonArray>
#include <QJsonValue>

#include <stdexcept>

namespace {

const QString kRoleWaiter = QStringLiteral("waiter");
const QString kRoleManager = QStringLiteral("manager");
const QString kRoleCashier = QStringLiteral("cashier");

} // namespace

StaffMember StaffMember::fromJson(const QJsonObject &json)
{
    StaffMember staff;
    // A missing or non-numeric id reads as 0, which the check below refuses.
    staff.m_id = json.value(QLatin1String("id")).toInteger();
    staff.m_name = json.value(QLatin1String("name")).toString();
    staff.m_role = json.value(QLatin1String("role")).toString();
    if (staff.m_id <= 0 || staff.m_name.isEmpty() || staff.m_role.isEmpty())
        throw std::runtime_error("a staff member needs an id, a name and a role");
    staff.m_pin = json.value(QLatin1String("pin")).toString();
    staff.m_email = json.value(QLatin1String("email")).toString();
    staff.m_password = json.value(QLatin1String("password")).toString();
    for (const QJsonValue permission : json.value(QLatin1String("permissions")).toArray())
        staff.m_permissions.append(permission.toString());
    // The profile keeps every key of the record, including ones this class never reads, and drops
    // only the two secrets.
    staff.m_profile = json;
    staff.m_profile.remove(QLatin1String("pin"));
    staff.m_profile.remove(QLatin1String("password"));
    return staff;
}

bool StaffMember::matchesPin(const QString &pin) const
{
    // A staff member without a stored PIN can never sign in by PIN, not even with an empty one.
    return !m_pin.isEmpty() && pin == m_pin;
}

bool StaffMember::matchesCredentials(const QString &email, const QString &password) const
{
    // Only the given e-mail is trimmed, so " Ana@X " matches a stored "ana@x". Both the stored
    // e-mail and the stored password must be non-empty.
    return !m_email.isEmpty() && !m_password.isEmpty() && email.trimmed().compare(m_email, Qt::CaseInsensitive) == 0
        && password == m_password;
}

bool StaffMember::can(const QString &permission) const
{
    return m_permissions.contains(permission);
}

bool StaffMember::canAcceptPayment() const
{
    return flag("can_accept_payment", false);
}

bool StaffMember::canOrderWithoutTable() const
{
    const bool direct = m_profile.value(QLatin1String("work_mode")).toString() == QLatin1String("direct");
    // With no boolean in the record, a waiter may order without a table only in "direct" work
    // mode, and every other role may.
    return flag("can_order_without_table", m_role == kRoleWaiter ? direct : true);
}

bool StaffMember::canTakeAway() const
{
    return flag("can_take_away", m_role != kRoleWaiter);
}

bool StaffMember::canAccessSettings() const
{
    return flag("can_access_settings", m_role == kRoleManager);
}

bool StaffMember::canViewAllOrders() const
{
    // A cashier always may, whatever its permission list says.
    return can(QStringLiteral("view_all_orders")) || m_role == kRoleCashier;
}

QJsonObject StaffMember::profileJson() const
{
    return m_profile;
}

QJsonObject StaffMember::summaryJson() const
{
    return QJsonObject{{QStringLiteral("id"), m_id}, {QStringLiteral("name"), m_name}};
}

bool StaffMember::flag(const char *key, bool fallback) const
{
    const QJsonValue value = m_profile.value(QLatin1String(key));
    // Only a real JSON boolean counts. A string "true" or a number 1 falls back to the role
    // default.
    return value.isBool() ? value.toBool() : fallback;
}
