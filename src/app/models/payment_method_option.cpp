/*
 * Reads a payment method from the JSON keys `key`, `name` and `names`; label() hands the localized
 * names, the plain name and the language to localizedName.
 */
#include "models/payment_method_option.h"

#include "models/json_read.h"
#include "models/localized_name.h"

PaymentMethodOption PaymentMethodOption::fromJson(const QJsonObject &json)
{
    PaymentMethodOption option;
    option.key = JsonRead::text(json, "key");
    option.name = JsonRead::text(json, "name");
    option.names = JsonRead::names(json, "names");
    return option;
}

QString PaymentMethodOption::label(const QString &language) const
{
    return localizedName(names, name, language);
}
