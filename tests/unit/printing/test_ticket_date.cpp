/*
 * Checks how TicketDate::format turns an optional creation timestamp into the "dd/MM/yyyy HH:mm"
 * text of a ticket, against a FixedClock that supplies both "now" and the time zone. A timestamp
 * with "Z" or an offset is converted into the clock's zone, while one without either is printed as
 * written. Absent, empty or unreadable input falls back to the clock's current time in its zone,
 * and seconds and fractions are always dropped.
 */
#include "guarded_test_main.h"
#include "printing/ticket_date.h"

#include "fixed_clock.h"

#include <QTest>

#include <optional>

namespace {
// "Now" for every row: the last minute of 2024 in UTC.
const QDateTime kNow(QDate(2024, 12, 31), QTime(23, 59, 30), Qt::UTC);
} // namespace

class TestTicketDate : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void ignoresProcessZone();
};

void TestTicketDate::formats_data()
{
    QTest::addColumn<QVariant>("createdAt"); // an invalid QVariant stands for "absent"
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");

    QTest::newRow("wall time stays as written")
        << QVariant("2024-03-05T14:07:00") << QByteArray("Europe/Paris") << "05/03/2024 14:07";
    QTest::newRow("wall time with milliseconds")
        << QVariant("2024-03-05T14:07:59.999") << QByteArray("Asia/Tokyo") << "05/03/2024 14:07";
    // 23:30 at -05:00 is 04:30 UTC on 6 March.
    QTest::newRow("negative offset converted to the next day")
        << QVariant("2024-03-05T23:30:00-05:00") << QByteArray("UTC") << "06/03/2024 04:30";
    QTest::newRow("seconds are not printed")
        << QVariant("2024-03-05T14:07:59") << QByteArray("UTC") << "05/03/2024 14:07";
    QTest::newRow("UTC converted to winter time")
        << QVariant("2024-03-05T14:07:00Z") << QByteArray("Europe/Paris") << "05/03/2024 15:07";
    // In July Paris is UTC+2, so 23:30Z becomes 01:30 on 2 July.
    QTest::newRow("UTC converted to summer time, next day")
        << QVariant("2024-07-01T23:30:00.000000Z") << QByteArray("Europe/Paris") << "02/07/2024 01:30";
    QTest::newRow("offset converted") << QVariant("2024-03-05T14:07:00+02:00") << QByteArray("UTC")
                                      << "05/03/2024 12:07";
    // 00:30 at +01:00 is 23:30 UTC the evening before, which crosses back into 2023.
    QTest::newRow("offset converted to an earlier day")
        << QVariant("2024-01-01T00:30:00+01:00") << QByteArray("UTC") << "31/12/2023 23:30";
    QTest::newRow("single digits padded") << QVariant("2024-01-02T03:04:00") << QByteArray("UTC") << "02/01/2024 03:04";
    // Year 987 prints as three digits; only the day, month, hour and minute are padded to two.
    QTest::newRow("year not padded") << QVariant("0987-11-12T13:14:00") << QByteArray("UTC") << "12/11/987 13:14";
    QTest::newRow("date only is midnight") << QVariant("2024-03-05") << QByteArray("UTC") << "05/03/2024 00:00";
    // kNow, 23:59:30 UTC, is 00:59:30 in Paris in winter (UTC+1), which is already 1 January 2025,
    // printed without seconds.
    QTest::newRow("absent prints now in local time") << QVariant() << QByteArray("Europe/Paris") << "01/01/2025 00:59";
    QTest::newRow("unreadable prints now") << QVariant("hier soir") << QByteArray("UTC") << "31/12/2024 23:59";
    QTest::newRow("empty prints now") << QVariant("") << QByteArray("UTC") << "31/12/2024 23:59";
    // February has no 30th, so this counts as unreadable even though its shape is valid.
    QTest::newRow("impossible date prints now")
        << QVariant("2024-02-30T10:00:00") << QByteArray("UTC") << "31/12/2024 23:59";
}

void TestTicketDate::formats()
{
    QFETCH(QVariant, createdAt);
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);

    const QTimeZone timeZone(zone);
    // The zone name is the failure message, so a host without that zone's data says which zone is
    // missing.
    QVERIFY2(timeZone.isValid(), zone.constData());
    const FixedClock clock(kNow, timeZone);
    // Maps the row's invalid QVariant to std::nullopt and any other value to its string, the empty
    // one included.
    const std::optional<QString> text = createdAt.isValid() ? std::optional(createdAt.toString()) : std::nullopt;
    QCOMPARE(TicketDate::format(text, clock), expected);
}

void TestTicketDate::ignoresProcessZone()
{
    // The process runs under TZ=UTC; the ticket follows the clock's zone for both readings.
    const FixedClock clock(kNow, QTimeZone("Asia/Tokyo"));
    // 14:07 UTC plus Tokyo's nine hours gives 23:07.
    QCOMPARE(TicketDate::format(QStringLiteral("2024-03-05T14:07:00Z"), clock), QStringLiteral("05/03/2024 23:07"));
    QCOMPARE(TicketDate::format(QStringLiteral("2024-03-05T14:07:00"), clock), QStringLiteral("05/03/2024 14:07"));
    // 23:59:30 UTC plus nine hours is 08:59 on 1 January 2025.
    QCOMPARE(TicketDate::format(std::nullopt, clock), QStringLiteral("01/01/2025 08:59"));
}

TAVELO_TEST_GUILESS_MAIN(TestTicketDate)
#include "test_ticket_date.moc"
