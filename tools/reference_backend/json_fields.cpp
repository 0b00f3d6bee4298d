/*
 * Checks the JSON of request bodies. Each field reader takes one key of an object and returns its
 * value in a fixed shape, or throws a BackendRefusal built from the caller's FieldRule. integerOf
 * backs the check in integerIn, and text does the trimming and length check that cleanText extends
 * with isCleanText. repeatsAKey works on the raw bytes, because a parsed QJsonObject no longer
 * shows a repeated key.
 */
#include "json_fields.h"

#include "backend_refusal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace jsonfields {

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 9.0e15 stays below 2^53 (about 9.007e15), where every integer is exact in a double; 3.0
    // gives 3, while 1.5 and 1e16 give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

double money(double amount)
{
    // Rounds half away from zero at the cent: 0.1 + 0.2, stored as 0.30000000000000004, comes back
    // as 0.3.
    return std::round(amount * 100.0) / 100.0;
}

bool repeatsAKey(QByteArrayView json)
{
    // One entry per open object or array; an object keeps the keys it has shown.
    struct Level
    {
        bool object = false;
        bool expectsKey = false;
        QSet<QString> keys;
    };
    QList<Level> levels;
    for (qsizetype i = 0; i < json.size(); ++i) {
        switch (json.at(i)) {
        case '{':
            levels.append(Level{true, true, {}});
            break;
        case '[':
            levels.append(Level{false, false, {}});
            break;
        case '}':
        case ']':
            levels.removeLast();
            break;
        case ',':
            // Inside an object every comma is followed by a key; inside an array it is not.
            levels.last().expectsKey = levels.last().object;
            break;
        case '"': {
            qsizetype end = i + 1;
            // Skips a whole string, jumping two bytes at a backslash so that an escaped quote does
            // not end it; brackets and commas inside strings are never counted.
            while (json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            if (!levels.isEmpty() && levels.last().expectsKey) {
                // "a" and "\u0061" are one key.
                const QByteArrayView token = json.sliced(i, end - i + 1);
                // A key with escapes is decoded by parsing it as the only element of a JSON array.
                const QString key = token.contains('\\')
                    ? QJsonDocument::fromJson("[" + token.toByteArray() + "]").array().at(0).toString()
                    : QString::fromUtf8(token.sliced(1, token.size() - 2));
                if (levels.last().keys.contains(key))
                    return true;
                levels.last().keys.insert(key);
                levels.last().expectsKey = false;
            }
            i = end;
            break;
        }
        default:
            break;
        }
    }
    return false;
}

bool isCleanText(const QString &text, Breaks breaks)
{
    // Refuses unpaired surrogates.
    if (!text.isValidUtf16())
        return false;
    return std::none_of(text.cbegin(), text.cend(), [breaks](QChar c) {
        const char16_t unit = c.unicode();
        // Tested before the category, because CR, LF and tab are control characters themselves.
        if (unit == u'\n' || unit == u'\r' || unit == u'\t')
            return breaks == Breaks::Refused;
        const bool bidiControl = (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
        return c.category() == QChar::Other_Control || bidiControl;
    });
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
    // Trimmed before it is measured, so with maxLength 3 the text " abc " passes; size counts
    // UTF-16 units.
    const QString trimmed = value.toString().trimmed();
    if (trimmed.size() > maxLength)
        throw refusal(rule);
    return trimmed;
}

QString cleanText(const QJsonObject &json, const char *key, const FieldRule &rule, qsizetype maxLength, Breaks breaks)
{
    QString value = text(json, key, rule, maxLength);
    if (!isCleanText(value, breaks))
        throw refusal(rule);
    return value;
}

QString uuid(const QJsonObject &json, const char *key, const FieldRule &rule)
{
    // Anchored at both ends: "$" alone would let a final line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    const QJsonValue value = json.value(QLatin1String(key));
    // Unlike the other readers, this one refuses an absent key.
    if (!value.isString() || !pattern.match(value.toString()).hasMatch())
        throw refusal(rule);
    return value.toString();
}

void onlyKeys(const QJsonObject &json, const QStringList &allowed, const FieldRule &rule)
{
    for (auto it = json.begin(); it != json.end(); ++it) {
        // An empty object passes.
        if (!allowed.contains(it.key()))
            throw refusal(rule);
    }
}

QString oneOf(const QJsonObject &json, const char *key, const QStringList &allowed, const FieldRule &rule)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsent(value))
        return {};
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    // An empty or blank text comes back empty even when allowed lacks it; a number or boolean is
    // refused.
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
    // Both bounds are inclusive; 2.0 reads as 2, while the string "2" is refused.
    if (!number || *number < minimum || *number > maximum)
        throw refusal(rule);
    return number;
}

} // namespace jsonfields
