#pragma once

#include "models/json_format_exception.h"
#include "models/localized_names.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Strict reading of record fields: a key that is absent or null gives the default; a value
// of another JSON type than expected throws JsonFormatException naming the key.
namespace JsonRead {

[[nodiscard]] QString text(const QJsonObject &json, const QString &key, const QString &fallback = {});
[[nodiscard]] std::optional<QString> optionalText(const QJsonObject &json, const QString &key);

[[nodiscard]] bool boolean(const QJsonObject &json, const QString &key, bool fallback);

// Integers accept any JSON number and keep its integral part, truncated toward zero; a number
// whose integral part lies outside the type's range counts as absent.
[[nodiscard]] qint64 int64(const QJsonObject &json, const QString &key, qint64 fallback = 0);
[[nodiscard]] std::optional<qint64> optionalInt64(const QJsonObject &json, const QString &key);
[[nodiscard]] int int32(const QJsonObject &json, const QString &key, int fallback = 0);
[[nodiscard]] std::optional<int> optionalInt32(const QJsonObject &json, const QString &key);

[[nodiscard]] double real(const QJsonObject &json, const QString &key, double fallback = 0);
[[nodiscard]] std::optional<double> optionalReal(const QJsonObject &json, const QString &key);

// A list whose elements, whatever their JSON type, are converted to text (see toText).
[[nodiscard]] QStringList textList(const QJsonObject &json, const QString &key);
// Elements out of range are left out.
[[nodiscard]] QList<qint64> int64List(const QJsonObject &json, const QString &key);

// A map from language code to text: the value must be an object; entries that are not texts
// are left out (the record's own name stands in for them). A name equal to `sharedName` (the
// record's own name) holds that same text rather than a copy, and the language codes are
// shared between records: a menu of 20,000 items keeps each French name once.
[[nodiscard]] LocalizedNames names(const QJsonObject &json, const QString &key, const QString &sharedName = {});

// Lenient readers for stored entries: a number's integral part when it fits the type, else
// nothing (also for any value that is not a number).
[[nodiscard]] std::optional<qint64> integerOrNothing(const QJsonValue &value);
[[nodiscard]] std::optional<int> int32OrNothing(const QJsonValue &value);

// The object under the key, or nothing when the value is absent or of any other type.
[[nodiscard]] std::optional<QJsonObject> objectOrNothing(const QJsonObject &json, const QString &key);

// The array under the key (empty when absent or null).
[[nodiscard]] QJsonArray array(const QJsonObject &json, const QString &key);
// A list element that must be an object; `path` names it in the failure ("items[2]").
[[nodiscard]] QJsonObject elementObject(const QJsonValue &value, const QString &path);

// Text of any JSON value: texts as they are, booleans "true"/"false", numbers in decimal
// (integral values without a fraction), null and absent as "", objects and arrays as compact JSON.
[[nodiscard]] QString toText(const QJsonValue &value);

// Runs a read of a nested object and names the nested key under `path` when it fails.
template <typename Read>
auto nested(const QString &path, Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const JsonFormatException &error) {
        throw error.nestedIn(path);
    }
}

// A list of records: every element must be an object, read by Record::fromJson.
template <typename Record>
QList<Record> records(const QJsonObject &json, const QString &key)
{
    const QJsonArray elements = array(json, key);
    QList<Record> result;
    result.reserve(elements.size());
    // The element's path ("items[2]") is only written out for a failure.
    const auto path = [&key](qsizetype i) { return QStringLiteral("%1[%2]").arg(key).arg(i); };
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonValue value = elements.at(i);
        if (!value.isObject())
            (void)elementObject(value, path(i)); // throws, naming the element
        const QJsonObject element = value.toObject();
        try {
            result.append(Record::fromJson(element));
        } catch (const JsonFormatException &error) {
            throw error.nestedIn(path(i));
        }
    }
    return result;
}

} // namespace JsonRead
