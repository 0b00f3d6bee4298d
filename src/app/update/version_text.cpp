/*
 * Reads version texts in a single pass: split separates the version from its build, decimal reads
 * a build number, parts turns a version into integers, compare orders two versions by their parts,
 * and isVersion checks the shape. All of them refuse a text longer than kMaxLength before reading
 * it, and none keeps state between calls.
 */
#include "update/version_text.h"

#include <QStringView>

#include <algorithm>
#include <limits>

namespace VersionText {

namespace {

bool isVersionTextDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

Split split(const QString &text)
{
    // The length is checked before trimming, so padding counts toward the limit.
    if (text.size() > kMaxLength)
        return Split{QString(), std::nullopt};
    QStringView cleaned = QStringView(text).trimmed();
    // Only one leading "v" is removed, so "vv1.0" keeps "v1.0".
    if (cleaned.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        cleaned = cleaned.sliced(1);
    const qsizetype plus = cleaned.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return Split{cleaned.toString(), std::nullopt};
    // "1.2.3+45+6": the build is the second piece, "45".
    const QStringView rest = cleaned.sliced(plus + 1);
    const qsizetype next = rest.indexOf(QLatin1Char('+'));
    // A trailing "+" as in "1.2+" gives an empty build and not a missing one.
    return Split{cleaned.first(plus).toString(), (next < 0 ? rest : rest.first(next)).toString()};
}

std::optional<qint64> decimal(const QString &text)
{
    if (text.isEmpty() || text.size() > kMaxLength)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isVersionTextDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Before the multiply this checks that value * 10 + digit still fits. Near the limit, a
        // value above (max - 9) / 10 with a digit of 9 returns nothing.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QList<qint64> parts(const QString &version)
{
    if (version.size() > kMaxLength)
        return {};
    QList<qint64> result;
    qint64 value = 0;
    bool hasDigits = false;
    // Digits from every position of a piece are joined, so "2.0-rc1" gives [2, 1], and that is
    // newer than "2.0" ([2, 0]).
    for (const QChar c : version) {
        if (c == QLatin1Char('+'))
            break;
        if (c == QLatin1Char('.')) {
            result.append(value);
            value = 0;
            hasDigits = false;
            continue;
        }
        if (!isVersionTextDigit(c))
            continue;
        const int digit = c.unicode() - u'0';
        hasDigits = true;
        // A piece too long for an integer still orders above every shorter one.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            value = std::numeric_limits<qint64>::max();
        else
            value = value * 10 + digit;
    }
    // The last piece is always appended, so "1." gives [1, 0] and an empty text gives [0].
    result.append(hasDigits ? value : 0);
    return result;
}

int compare(const QString &a, const QString &b)
{
    const QList<qint64> left = parts(a);
    const QList<qint64> right = parts(b);
    // The shorter list is padded with zeros by value(i, 0), so "1.2" and "1.2.0" compare equal.
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isVersion(const QString &version)
{
    if (version.isEmpty() || version.size() > kMaxLength)
        return false;
    bool pieceHasDigit = false;
    for (const QChar c : version) {
        if (c == QLatin1Char('.')) {
            // A dot with no digit before it fails, as in ".1" or "1..2".
            if (!pieceHasDigit)
                return false;
            pieceHasDigit = false;
        } else if (isVersionTextDigit(c)) {
            pieceHasDigit = true;
        }
    }
    // This rejects a trailing dot, as in "1.", since the last piece has no digit.
    return pieceHasDigit;
}

} // namespace VersionText
