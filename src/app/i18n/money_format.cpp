#include "i18n/money_format.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr QChar kGroupSeparator(0x202F);
constexpr QChar kCurrencySeparator(0x00A0);
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);

// Adds one to a string of ASCII digits; "99" becomes "100".
void incrementDigits(QString &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return;
        }
        digits[i] = u'0';
    }
    digits.prepend(u'1');
}

// The magnitude in cents as ASCII digits, rounded half away from zero.
// Rounding is done on the shortest decimal text that reads back as the same double, that
// is on the amount as it was written: 1.005 is stored as 1.00499999999999989…, yet reads
// "1.005" and so gives 1,01, as a person would expect. A bare epsilon would misjudge large
// amounts, where one cent is close to the spacing of doubles.
QString centDigits(double magnitude)
{
    const QString text = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    const QString integer = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);

    QString cents = integer + (fraction + QStringLiteral("00")).left(2);
    if (fraction.size() > 2 && fraction[2] >= u'5')
        incrementDigits(cents);
    return cents;
}

QString groupedInteger(const QString &digits)
{
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(kGroupSeparator);
        grouped.append(digits[i]);
    }
    return grouped;
}

// French writes Latin digits, but take them from the locale like the decimal separator.
QString localDigits(QString text, const QLocale &locale)
{
    const QString zero = locale.zeroDigit();
    if (zero.size() != 1 || zero[0] == u'0')
        return text;
    for (QChar &c : text) {
        if (c >= u'0' && c <= u'9')
            c = QChar(zero[0].unicode() + (c.unicode() - u'0'));
    }
    return text;
}

} // namespace

QString formatMoney(double amount, const QString &currency)
{
    static const QLocale french(QLocale::French);

    // Not an amount at all; show nothing alarming rather than "nan" or "inf".
    if (!std::isfinite(amount))
        amount = 0.0;

    QString cents = centDigits(std::fabs(amount));
    // At least one integer digit and exactly two decimals.
    while (cents.size() < 3)
        cents.prepend(u'0');
    const bool isZero = cents.count(u'0') == cents.size();

    QString text;
    // A value that rounds to zero carries no sign: -0.004 is "0,00", not "-0,00".
    if (amount < 0 && !isZero)
        text.append(u'-');
    text.append(groupedInteger(cents.left(cents.size() - 2)));
    text.append(french.decimalPoint());
    text.append(cents.right(2));
    text = localDigits(text, french);

    text.append(kCurrencySeparator);
    text.append(currency.isEmpty() ? QStringLiteral("MAD") : currency);
    return text;
}

QString isolateLtr(const QString &text)
{
    return kLeftToRightIsolate + text + kPopDirectionalIsolate;
}
