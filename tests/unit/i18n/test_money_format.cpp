/*
 * Checks the money text that formatMoney builds from an amount and a currency code, and the
 * wrapping that isolateLtr puts around any text. Data-driven slots feed rows of input and expected
 * text to one comparison each; the expected texts use placeholders that the local money helper
 * turns into the two no-break spaces. One slot changes the process-wide default QLocale and puts
 * it back, so the money text must not depend on the display language.
 */
#include "guarded_test_main.h"
#include "i18n/money_format.h"

#include <QLocale>
#include <QTest>

#include <limits>

namespace {

// Writes the expected text readably: '_' stands for the narrow no-break space between digit
// groups, '~' for the no-break space before the currency.
QString money(QString text)
{
    // Neither inserted character is '_' or '~', so the order of the two replacements does not
    // matter.
    return text.replace(u'_', QChar(0x202F)).replace(u'~', QChar(0x00A0));
}

} // namespace

class TestMoneyFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatsAmount_data();
    void formatsAmount();
    void defaultCurrencyIsMad();
    void ignoresDefaultLocale();
    void isolatesLeftToRight_data();
    void isolatesLeftToRight();
};

void TestMoneyFormat::formatsAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("expected");

    // Every expected text has exactly two decimals after a comma, digit groups of three, and the
    // code after a no-break space.
    const QString mad = QStringLiteral("MAD");
    QTest::newRow("zero") << 0.0 << mad << money("0,00~MAD");
    // Negative zero prints without a minus sign, like the negative rows further down that round to
    // zero.
    QTest::newRow("negative zero") << -0.0 << mad << money("0,00~MAD");
    QTest::newRow("one decimal") << 12.5 << mad << money("12,50~MAD");
    QTest::newRow("three digits, no group") << 100.0 << mad << money("100,00~MAD");
    QTest::newRow("first group") << 1234.5 << mad << money("1_234,50~MAD");
    QTest::newRow("exact thousand") << 1000.0 << mad << money("1_000,00~MAD");
    QTest::newRow("two groups, third decimal dropped") << 1234567.891 << mad << money("1_234_567,89~MAD");
    QTest::newRow("negative whole") << -5.0 << mad << money("-5,00~MAD");
    QTest::newRow("negative grouped") << -1234.5 << mad << money("-1_234,50~MAD");
    // Halves round away from zero: 0.005 gives 0,01 and -0.005 gives -0,01.
    QTest::newRow("half cent rounds up") << 0.005 << mad << money("0,01~MAD");
    QTest::newRow("negative half cent rounds away from zero") << -0.005 << mad << money("-0,01~MAD");
    QTest::newRow("below half cent") << 0.004 << mad << money("0,00~MAD");
    // A negative amount that rounds to 0,00 loses its sign, so the sign follows the rounded value.
    QTest::newRow("negative rounding to zero has no sign") << -0.004 << mad << money("0,00~MAD");
    QTest::newRow("tiny negative") << -1e-9 << mad << money("0,00~MAD");
    // 1.005 is held as a double slightly below 1.005, yet 1,01 is expected: the rounding must not
    // see that tiny binary shortfall.
    QTest::newRow("1.005 stored below the half") << 1.005 << mad << money("1,01~MAD");
    QTest::newRow("2.675 stored below the half") << 2.675 << mad << money("2,68~MAD");
    QTest::newRow("1.015 stored below the half") << 1.015 << mad << money("1,02~MAD");
    // 0.125 is exact in binary and still goes up to 0,13, so ties are not sent to the even digit.
    QTest::newRow("exact binary half is not rounded to even") << 0.125 << mad << money("0,13~MAD");
    QTest::newRow("negative exact binary half") << -2.125 << mad << money("-2,13~MAD");
    QTest::newRow("sum with binary error") << 0.1 + 0.2 << mad << money("0,30~MAD");
    // Rounding carries into the integer part and can add a digit and a group: 999.995 becomes
    // 1_000,00.
    QTest::newRow("carry into the integer") << 0.995 << mad << money("1,00~MAD");
    QTest::newRow("carry makes a new group") << 999.995 << mad << money("1_000,00~MAD");
    QTest::newRow("carry through all digits") << 999999.999 << mad << money("1_000_000,00~MAD");
    QTest::newRow("just below a cent") << 0.994999 << mad << money("0,99~MAD");
    QTest::newRow("large with cents") << 123456789012.35 << mad << money("123_456_789_012,35~MAD");
    QTest::newRow("trillion") << 1e12 << mad << money("1_000_000_000_000,00~MAD");
    // The expected text has 21 integer digits, more than a 64-bit integer can hold.
    QTest::newRow("beyond 64-bit integers") << 1e20 << mad << money("100_000_000_000_000_000_000,00~MAD");
    QTest::newRow("negative large") << -9876543.21 << mad << money("-9_876_543,21~MAD");
    QTest::newRow("other currency") << 12.5 << "EUR" << money("12,50~EUR");
    // An empty or null code falls back to the same code as the one-argument call.
    QTest::newRow("empty currency") << 12.5 << "" << money("12,50~MAD");
    QTest::newRow("null currency") << 1234.5 << QString() << money("1_234,50~MAD");
    // NaN and infinity both come out as a plain zero amount.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << mad << money("0,00~MAD");
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << mad << money("0,00~MAD");
}

void TestMoneyFormat::formatsAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(QString, expected);

    QCOMPARE(formatMoney(amount, currency), expected);
}

void TestMoneyFormat::defaultCurrencyIsMad()
{
    QCOMPARE(formatMoney(12.5), money("12,50~MAD"));
}

void TestMoneyFormat::ignoresDefaultLocale()
{
    // The display language must not change the money text.
    const QLocale previous;
    // Both texts are taken and the default restored before any QCOMPARE, because a failed
    // comparison returns from the slot and would leave the default changed for later slots.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english = formatMoney(-1234.5);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Morocco));
    const QString moroccan = formatMoney(-1234.5);
    QLocale::setDefault(previous);

    QCOMPARE(english, money("-1_234,50~MAD"));
    QCOMPARE(moroccan, money("-1_234,50~MAD"));
}

void TestMoneyFormat::isolatesLeftToRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Each expected value is the input between the characters 0x2066 and 0x2069; an empty input
    // still gets both.
    QTest::newRow("amount") << formatMoney(12.5) << QChar(0x2066) + money("12,50~MAD") + QChar(0x2069);
    QTest::newRow("code") << "CMD-0001" << QChar(0x2066) + QStringLiteral("CMD-0001") + QChar(0x2069);
    QTest::newRow("empty") << "" << QString(QChar(0x2066)) + QChar(0x2069);
}

void TestMoneyFormat::isolatesLeftToRight()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(isolateLtr(text), expected);
}

TAVELO_TEST_GUILESS_MAIN(TestMoneyFormat)
#include "test_money_format.moc"
