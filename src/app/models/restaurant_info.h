/*
 * Restaurant record holding a name, a currency that starts as "MAD", whether product images show
 * (true at first) and the accepted payment methods; fromJson fills it.
 */
#pragma once

#include "models/payment_method_option.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The restaurant (the bootstrap's `client` object).
struct RestaurantInfo
{
    QString name;
    QString currency = QStringLiteral("MAD");
    bool showProductImages = true;
    QList<PaymentMethodOption> paymentMethods;

    [[nodiscard]] static RestaurantInfo fromJson(const QJsonObject &json);

    bool operator==(const RestaurantInfo &) const = default;
};
