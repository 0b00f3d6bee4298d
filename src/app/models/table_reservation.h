#pragma once

#include <QJsonObject>
#include <QString>

// The reservation shown on a reserved table.
struct TableReservation
{
    QString name;

    [[nodiscard]] static TableReservation fromJson(const QJsonObject &json);

    bool operator==(const TableReservation &) const = default;
};
