#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Readers of request fields shared by the endpoints.
namespace jsonfields {

// The value as an integer when it is a JSON number without a fractional part, else nothing.
[[nodiscard]] std::optional<qint64> integerOf(const QJsonValue &value);
// An amount of money rounded to cents, so that sums of prices carry no binary noise.
[[nodiscard]] double money(double amount);
// The integer value, or JSON null when there is none.
[[nodiscard]] QJsonValue integerOrNull(const std::optional<qint64> &value);

// Readers of request body fields that refuse (422 with `code` and `message`) a value they cannot
// take, as a real backend does, instead of reading it as something else.
struct FieldRule
{
    QString code;    // the refusal's code
    QString message; // the refusal's text for staff
};
// A text, trimmed: absent or null gives an empty text; any other type, or a text of more than
// `maxLength` characters, is refused.
[[nodiscard]] QString text(const QJsonObject &json, const char *key, const FieldRule &rule, qsizetype maxLength);
// A text that is empty (absent or null) or one of `allowed`; anything else is refused.
[[nodiscard]] QString oneOf(const QJsonObject &json, const char *key, const QStringList &allowed, const FieldRule &rule);
// An integer from `minimum` to `maximum`, or nothing when absent or null; anything else is refused.
[[nodiscard]] std::optional<qint64> integerIn(const QJsonObject &json, const char *key, qint64 minimum, qint64 maximum,
                                              const FieldRule &rule);

} // namespace jsonfields
