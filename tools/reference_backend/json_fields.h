#pragma once

#include <QJsonValue>

#include <optional>

// Readers of request fields shared by the endpoints.
namespace jsonfields {

// The value as an integer when it is a JSON number without a fractional part, else nothing.
[[nodiscard]] std::optional<qint64> integerOf(const QJsonValue &value);
// An amount of money rounded to cents, so that sums of prices carry no binary noise.
[[nodiscard]] double money(double amount);
// The integer value, or JSON null when there is none.
[[nodiscard]] QJsonValue integerOrNull(const std::optional<qint64> &value);

} // namespace jsonfields
