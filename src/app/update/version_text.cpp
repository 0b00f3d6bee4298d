#include "update/version_text.h"

#include <algorithm>
#include <limits>

namespace VersionText {

Split split(const QString &text)
{
    QString cleaned = text.trimmed();
    if (cleaned.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        cleaned.remove(0, 1);
    const qsizetype plus = cleaned.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return Split{cleaned, std::nullopt};
    // "1.2.3+45+6": the build is the second piece, "45".
    const QString rest = cleaned.mid(plus + 1);
    return Split{cleaned.left(plus), rest.section(QLatin1Char('+'), 0, 0)};
}

std::optional<qint64> decimal(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QList<qint64> parts(const QString &version)
{
    const QString kept = version.section(QLatin1Char('+'), 0, 0);
    QList<qint64> result;
    for (const QString &piece : kept.split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : piece) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        if (digits.isEmpty()) {
            result.append(0);
            continue;
        }
        // A piece too long for an integer still orders above every shorter one.
        result.append(decimal(digits).value_or(std::numeric_limits<qint64>::max()));
    }
    return result;
}

int compare(const QString &a, const QString &b)
{
    const QList<qint64> left = parts(a);
    const QList<qint64> right = parts(b);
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
    if (version.isEmpty())
        return false;
    const QStringList pieces = version.split(QLatin1Char('.'));
    return std::all_of(pieces.cbegin(), pieces.cend(), [](const QString &piece) {
        return std::any_of(piece.cbegin(), piece.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    });
}

} // namespace VersionText
