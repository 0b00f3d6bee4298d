#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A staff member of the restaurant: the profile the terminal receives as `waiter`, and the
// secrets (PIN, e-mail and password) it signs in with, which never leave the backend.
//
// Permission booleans absent from the record take the same role defaults as the terminal's
// profile, so that what the terminal offers and what the backend accepts agree.
class StaffMember
{
public:
    // Throws std::runtime_error when `id`, `name` or `role` is missing.
    [[nodiscard]] static StaffMember fromJson(const QJsonObject &json);

    [[nodiscard]] qint64 id() const { return m_id; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString role() const { return m_role; }
    [[nodiscard]] QString pin() const { return m_pin; }
    [[nodiscard]] QString email() const { return m_email; }

    [[nodiscard]] bool matchesPin(const QString &pin) const;
    // E-mail compared without case, password exactly.
    [[nodiscard]] bool matchesCredentials(const QString &email, const QString &password) const;

    [[nodiscard]] bool can(const QString &permission) const;
    [[nodiscard]] bool canAcceptPayment() const;
    [[nodiscard]] bool canOrderWithoutTable() const;
    [[nodiscard]] bool canTakeAway() const;
    [[nodiscard]] bool canAccessSettings() const;
    [[nodiscard]] bool canViewAllOrders() const;

    // The `waiter` object of the bootstrap and the login answer (no PIN, no password).
    [[nodiscard]] QJsonObject profileJson() const;
    // {"id", "name"}, as orders carry their waiter.
    [[nodiscard]] QJsonObject summaryJson() const;

private:
    [[nodiscard]] bool flag(const char *key, bool fallback) const;

    QJsonObject m_profile;
    qint64 m_id = 0;
    QString m_name;
    QString m_role;
    QString m_pin;
    QString m_email;
    QString m_password;
    QStringList m_permissions;
};
