/*
 * Reads typed fields out of JSON records. Each strict reader looks the key up and treats absent or
 * null as missing. On a type mismatch it throws JsonFormatException through fail, naming the
 * expected type and, via typeName, the actual one. The fallback forms text, int64, int32 and real
 * delegate to their optional twins, and the int32 forms narrow the int64 result through
 * inInt32Range, so the truncation and range rules live in truncatedInt64 alone. The lenient
 * readers return nothing instead of throwing, and names interns language codes per thread.
 */
#include "models/json_read.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace JsonRead {

namespace {

// Only the wording of failure messages depends on this; Null and Undefined both read as "null".
QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

// Every strict reader calls this on a type mismatch; the message reads like "expected a number,
// got a string".
[[noreturn]] void fail(const QString &key, const QString &expected, const QJsonValue &value)
{
    throw JsonFormatException(key, QStringLiteral("expected %1, got %2").arg(expected, typeName(value)));
}

// The same language codes come back in every record of a document: each thread keeps the
// first few it meets and hands out those texts, so that every record shares them.
QString sharedLanguageKey(const QString &key)
{
    // At most 16 codes are kept per thread, so a document with many distinct codes cannot grow the
    // list without bound; codes met after that are returned unshared, and the lookup stays a short
    // linear scan.
    constexpr qsizetype kMostKept = 16;
    thread_local QList<QString> kept;
    for (const QString &known : std::as_const(kept)) {
        if (known == key)
            return known;
    }
    if (kept.size() < kMostKept)
        kept.append(key);
    return key;
}

// Undefined is what QJsonObject::value gives for a missing key; an explicit null is treated the
// same, so both take the default.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The number's integral part, truncated toward zero; nothing when it lies outside qint64.
std::optional<qint64> truncatedInt64(const QJsonValue &number)
{
    // Integers beyond 2^53 arrive exact as qint64; only reals need truncating.
    constexpr qint64 notIntegral = std::numeric_limits<qint64>::min();
    // An integral value equal to qint64's minimum also matches the sentinel and takes the double
    // path, where -2^63 passes the bounds and comes out unchanged.
    const qint64 exact = number.toInteger(notIntegral);
    if (exact != notIntegral)
        return exact;
    // Example: 3.9 gives 3, -3.9 gives -3, and 1e19 fails the upper bound and gives nothing.
    const double truncated = std::trunc(number.toDouble());
    constexpr double limit = 9223372036854775808.0; // 2^63
    // NaN fails both comparisons; the bounds are exact doubles, so the cast below is defined.
    if (!(truncated >= -limit && truncated < limit))
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

// Narrows for the int32 readers: nothing stays nothing, and 3000000000 gives nothing rather than a
// wrapped value.
std::optional<int> inInt32Range(const std::optional<qint64> &value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// A non-number throws, while a number out of range quietly becomes nothing.
std::optional<qint64> int64Element(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        fail(key, QStringLiteral("a number"), value);
    return truncatedInt64(value);
}

} // namespace

// Falls back on absent or null only; a value of the wrong type still throws from optionalText.
QString text(const QJsonObject &json, const QString &key, const QString &fallback)
{
    return optionalText(json, key).value_or(fallback);
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, QStringLiteral("a string"), value);
    return value.toString();
}

// Only a JSON boolean is accepted; 0, 1 or "true" throw rather than convert.
bool boolean(const QJsonObject &json, const QString &key, bool fallback)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return fallback;
    if (!value.isBool())
        fail(key, QStringLiteral("a boolean"), value);
    return value.toBool();
}

qint64 int64(const QJsonObject &json, const QString &key, qint64 fallback)
{
    return optionalInt64(json, key).value_or(fallback);
}

std::optional<qint64> optionalInt64(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return std::nullopt;
    return int64Element(value, key);
}

int int32(const QJsonObject &json, const QString &key, int fallback)
{
    return optionalInt32(json, key).value_or(fallback);
}

// A number outside int's range reads as absent here, so int32 returns the fallback for it, while a
// non-number still throws inside optionalInt64.
std::optional<int> optionalInt32(const QJsonObject &json, const QString &key)
{
    return inInt32Range(optionalInt64(json, key));
}

double real(const QJsonObject &json, const QString &key, double fallback)
{
    return optionalReal(json, key).value_or(fallback);
}

std::optional<double> optionalReal(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, QStringLiteral("a number"), value);
    // Unlike the integer readers, the number is returned as stored, fraction and all.
    return value.toDouble();
}

QStringList textList(const QJsonObject &json, const QString &key)
{
    // Elements are converted, never rejected, so [1, "a", null] gives "1", "a" and ""; only a
    // non-array value under the key throws.
    const QJsonArray elements = array(json, key);
    QStringList result;
    result.reserve(elements.size());
    for (const QJsonValue &element : elements)
        result.append(toText(element));
    return result;
}

QList<qint64> int64List(const QJsonObject &json, const QString &key)
{
    const QJsonArray elements = array(json, key);
    QList<qint64> result;
    result.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // Indexed rather than range-based because the index is needed to build the failing
        // element's path.
        const QJsonValue element = elements.at(i);
        // The element's path ("option_ids[2]") is only written out for a failure.
        if (!element.isDouble())
            fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("a number"), element);
        // A number out of range names nothing: it is left out like an absent one.
        if (const std::optional<qint64> number = truncatedInt64(element))
            result.append(*number);
    }
    return result;
}

LocalizedNames names(const QJsonObject &json, const QString &key, const QString &sharedName)
{
    const QJsonValue value = json.value(key);
    LocalizedNames result;
    if (isAbsent(value))
        return result;
    if (!value.isObject())
        fail(key, QStringLiteral("an object"), value);
    const QJsonObject object = value.toObject();
    result.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Only texts are names: for anything else the record's own name is the fallback.
        if (!it.value().isString())
            continue;
        QString name = it.value().toString();
        if (!sharedName.isEmpty() && name == sharedName)
            name = sharedName; // one text for both, not two equal copies
        // Each language code passes through sharedLanguageKey, so records read on one thread share
        // a single copy of it.
        result.insert(sharedLanguageKey(it.key()), name);
    }
    // Releases the capacity reserved for skipped entries, only when some were skipped.
    if (result.size() < object.size())
        result.squeeze();
    return result;
}

std::optional<qint64> integerOrNothing(const QJsonValue &value)
{
    // Unlike int64Element, a non-number gives nothing instead of throwing.
    if (!value.isDouble())
        return std::nullopt;
    return truncatedInt64(value);
}

std::optional<int> int32OrNothing(const QJsonValue &value)
{
    return inInt32Range(integerOrNothing(value));
}

std::optional<QJsonObject> objectOrNothing(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // Absent, null and any other type all give nothing; a wrong type is never a failure here.
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

QJsonArray array(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        fail(key, QStringLiteral("an array"), value);
    return value.toArray();
}

// Callers index the array themselves and pass the element's path, so a failure reads like
// "items[2]: expected an object, got a string".
QJsonObject elementObject(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        fail(path, QStringLiteral("an object"), value);
    return value.toObject();
}

QString toText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Integers are held exact as qint64; reals get their shortest exact decimal form.
        const QVariant number = value.toVariant();
        // Values held as integers print exactly through qint64, even beyond 2^53 where the double
        // form could lose digits.
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        // Nested arrays and objects are written as compact JSON, without line breaks.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and absent both give an empty text.
    return {};
}

} // namespace JsonRead
