#pragma once

#include <QByteArrayView>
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

// Whether an object of that JSON text (which must have parsed) names one key twice: QJsonDocument
// keeps one of the two silently.
[[nodiscard]] bool repeatsAKey(QByteArrayView json);

// A text fit to store, show and print as one line (or as lines, where `breaks` allows them): no
// control character (but line breaks and tabs where allowed), no bidirectional embedding,
// override or isolate (U+202A-U+202E, U+2066-U+2069: they reorder what is shown after them), no
// unpaired surrogate.
enum class Breaks { Refused, Allowed };
[[nodiscard]] bool isCleanText(const QString &text, Breaks breaks);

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
// `text`, refused also when it is not clean (isCleanText).
[[nodiscard]] QString cleanText(const QJsonObject &json, const char *key, const FieldRule &rule, qsizetype maxLength,
                                Breaks breaks = Breaks::Refused);
// A uuid as text ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", hexadecimal digits of either case),
// as sent: absence, any other type and any other text are refused.
[[nodiscard]] QString uuid(const QJsonObject &json, const char *key, const FieldRule &rule);
// Refuses an object with a key not in `allowed`: a client's field the backend would silently
// drop is a client bug to show, not to hide.
void onlyKeys(const QJsonObject &json, const QStringList &allowed, const FieldRule &rule);
// A text that is empty (absent or null) or one of `allowed`; anything else is refused.
[[nodiscard]] QString oneOf(const QJsonObject &json, const char *key, const QStringList &allowed,
                            const FieldRule &rule);
// An integer from `minimum` to `maximum`, or nothing when absent or null; anything else is refused.
[[nodiscard]] std::optional<qint64> integerIn(const QJsonObject &json, const char *key, qint64 minimum, qint64 maximum,
                                              const FieldRule &rule);

} // namespace jsonfields
