#pragma once

#include <QJsonObject>

// An order still open on a table. An order created offline has a negative id.
struct OpenOrderSummary
{
    qint64 id = 0;
    int itemsCount = 0;

    [[nodiscard]] static OpenOrderSummary fromJson(const QJsonObject &json);

    bool operator==(const OpenOrderSummary &) const = default;
};
