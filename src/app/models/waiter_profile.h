#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The signed-in staff member (the bootstrap's `waiter` object) and what they may do.
struct WaiterProfile
{
    qint64 id = 0;
    QString name;
    QString role;
    bool canAcceptPayment = false;
    QStringList permissions;
    bool canOrderWithoutTable = false;
    bool canTakeAway = false;
    bool canAccessSettings = false;
    bool showPrintQueue = false;

    // Booleans absent from the JSON default by role (and, for waiters, by `work_mode`).
    [[nodiscard]] static WaiterProfile fromJson(const QJsonObject &json);

    [[nodiscard]] bool can(const QString &permission) const;
    [[nodiscard]] bool canTakeOrders() const;
    [[nodiscard]] bool isCashier() const;
    [[nodiscard]] bool isManager() const;
    [[nodiscard]] bool canViewAllOrders() const;
    [[nodiscard]] bool canCloseSession() const;
    [[nodiscard]] bool canPrintLabels() const;

    bool operator==(const WaiterProfile &) const = default;
};
