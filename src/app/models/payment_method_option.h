/*
 * Payment method record with a key, a plain name and localized names; fromJson fills it, label
 * picks the text for a language, and == compares every field.
 */
#pragma once

#include "models/localized_names.h"

#include <QJsonObject>
#include <QString>

// A payment method the restaurant accepts ("cash", "card", ...).
struct PaymentMethodOption
{
    QString key;
    QString name;
    LocalizedNames names;

    [[nodiscard]] static PaymentMethodOption fromJson(const QJsonObject &json);
    [[nodiscard]] QString label(const QString &language) const;

    bool operator==(const PaymentMethodOption &) const = default;
};
