#include "json_fields.h"

#include "backend_refusal.h"

#include <cmath>

namespace jsonfields {

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

double money(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

QJsonValue integerOrNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

BackendRefusal refusal(const FieldRule &rule)
{
    return BackendRefusal::invalid(rule.message, rule.code);
}

} // namespace

QString text(const QJsonObject &json, const char *key, const FieldRule &rule, qsizetype maxLength)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsent(value))
        return {};
    if (!value.isString())
        throw refusal(rule);
    const QString trimmed = value.toString().trimmed();
    if (trimmed.size() > maxLength)
        throw refusal(rule);
    return trimmed;
}

QString oneOf(const QJsonObject &json, const char *key, const QStringList &allowed, const FieldRule &rule)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsent(value))
        return {};
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    if (!value.isString() || (!text.isEmpty() && !allowed.contains(text)))
        throw refusal(rule);
    return text;
}

std::optional<qint64> integerIn(const QJsonObject &json, const char *key, qint64 minimum, qint64 maximum,
                                const FieldRule &rule)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsent(value))
        return std::nullopt;
    const std::optional<qint64> number = integerOf(value);
    if (!number || *number < minimum || *number > maximum)
        throw refusal(rule);
    return number;
}

} // namespace jsonfields
