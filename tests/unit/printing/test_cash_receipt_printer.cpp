/*
 * Checks the ESC/POS bytes CashReceiptPrinter sends for an order, and how it formats amounts and
 * reports failures. init() gives each test function and data row a fresh FakePrinterTransport and
 * a FixedClock at kRendererTestNow in Paris. print() builds a printer over them, runs printOn
 * synchronously and returns the bytes the transport got. Most expectations come from receipt(),
 * which wraps a details block, a lines block and a total line in the fixed frame, so each row
 * states only the part it varies against the worked example of order() and counter().
 */
#include "guarded_test_main.h"
#include "printing/cash_receipt_printer.h"

#include "byte_piece.h"
#include "fake_printer_transport.h"
#include "fixed_clock.h"
#include "renderer_fixture.h"
#include "run_sync.h"

#include "models/json_format_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace {

// The counter printer of the worked example: its width of 384 gives 32-dash separators. The keys
// of changes replace or add to these.
QJsonObject counter(const QJsonObject &changes = {})
{
    return merged(QJsonObject{{"name", "Caisse"}, {"width", 384}, {"host", "127.0.0.1"}}, changes);
}

// An order with the worked example's values and the given changes.
WaiterOrder order(const QJsonObject &changes = {})
{
    // Eau has no line_total, so it prints without an amount line. created_at carries no zone and
    // prints as 14:07.
    const QJsonObject json{{"reference", "CMD-0042"},
                           {"table", QJsonObject{{"name", "5"}}},
                           {"waiter", QJsonObject{{"name", "Ali"}}},
                           {"created_at", "2024-03-05T14:07:00"},
                           {"total", 30},
                           {"items",
                            QJsonArray{QJsonObject{{"name", "Thé"}, {"quantity", 2}, {"line_total", 30}},
                                       QJsonObject{{"name", "Eau"}, {"quantity", 1}}}}};
    return WaiterOrder::fromJson(merged(json, changes));
}

// The worked example's lines from the reference to the payment method.
QByteArray details()
{
    // Literals are split after \xE9 because a hex escape takes in every hex digit that follows it,
    // and the f would join it.
    return stream({"R\xE9"
                   "f\xE9rence : CMD-0042",
                   10, "Table : 5", 10, "Serveur : Ali", 10, "Date : 05/03/2024 14:07", 10, "Paiement : cash", 10});
}

QByteArray workedLines()
{
    // Each amount stands on its own line under its item, indented by three spaces and followed by
    // the currency.
    return stream({"2x Th\xE9", 10, "   30.00 MAD", 10, "1x Eau", 10});
}

// A whole receipt around its variable parts.
QByteArray receipt(const QByteArray &details, const QByteArray &lines, const QByteArray &total, int dashCount = 32,
                   const QByteArray &restaurant = "Le Port")
{
    // The frame opens with ESC @ and ESC t 16 and puts the restaurant name and title before the
    // first separator. The same command pairs are set before the name and the total and reset
    // after each. It ends with three line feeds and the cut GS V B NUL.
    return stream({27,
                   64,
                   27,
                   116,
                   16,
                   27,
                   97,
                   1,
                   29,
                   33,
                   17,
                   27,
                   69,
                   1,
                   restaurant,
                   10,
                   29,
                   33,
                   0,
                   27,
                   69,
                   0,
                   "TICKET CAISSE",
                   10,
                   27,
                   97,
                   0,
                   dashes(dashCount),
                   10,
                   details,
                   dashes(dashCount),
                   10,
                   lines,
                   dashes(dashCount),
                   10,
                   29,
                   33,
                   17,
                   27,
                   69,
                   1,
                   total,
                   10,
                   29,
                   33,
                   0,
                   27,
                   69,
                   0,
                   10,
                   10,
                   10,
                   29,
                   86,
                   66,
                   0});
}

} // namespace

class TestCashReceiptPrinter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void printsWorkedExample();
    void formatsAmount_data();
    void formatsAmount();
    void printsLines_data();
    void printsLines();
    void printsTotal_data();
    void printsTotal();
    void leavesOutMissingFields_data();
    void leavesOutMissingFields();
    void separatorsFollowWidth_data();
    void separatorsFollowWidth();
    void printsDateInClockZone();
    void dropsControlBytesFromData();

    void sendsToEntryAddress();
    void mapsTransportFailure_data();
    void mapsTransportFailure();
    void passesOtherFailures();

private:
    // The defaults give the worked example: the counter printer, Le Port, cash and MAD.
    QByteArray print(const WaiterOrder &order, const QJsonObject &printer = counter(),
                     const QString &restaurant = "Le Port", const QString &payment = "cash",
                     const QString &currency = "MAD");

    std::unique_ptr<FakePrinterTransport> m_transport;
    std::unique_ptr<FixedClock> m_clock;
};

// Qt Test calls init() before each test function and before each data row, so every print starts
// against an empty transport.
void TestCashReceiptPrinter::init()
{
    m_transport = std::make_unique<FakePrinterTransport>();
    m_clock = std::make_unique<FixedClock>(kRendererTestNow, QTimeZone("Europe/Paris"));
}

QByteArray TestCashReceiptPrinter::print(const WaiterOrder &order, const QJsonObject &printer,
                                         const QString &restaurant, const QString &payment, const QString &currency)
{
    CashReceiptPrinter printerUnderTest(*m_transport, *m_clock);
    testsupport::runSync(printerUnderTest.printOn(currency, order, payment, printer, restaurant));
    return m_transport->onlyBytes();
}

void TestCashReceiptPrinter::printsWorkedExample()
{
    // Written out in full rather than through receipt(), so the frame that helper builds is itself
    // checked against a literal stream.
    const QByteArray expected = stream({
        // ESC t 16 right after ESC @: the printer reads the text as Windows-1252, "é" as 233.
        27,
        64,
        27,
        116,
        16,
        27,
        97,
        1,
        29,
        33,
        17,
        27,
        69,
        1,
        "Le Port",
        10,
        29,
        33,
        0,
        27,
        69,
        0,
        "TICKET CAISSE",
        10,
        27,
        97,
        0,
        "--------------------------------",
        10,
        "R\xE9"
        "f\xE9rence : CMD-0042",
        10,
        "Table : 5",
        10,
        "Serveur : Ali",
        10,
        "Date : 05/03/2024 14:07",
        10,
        "Paiement : cash",
        10,
        "--------------------------------",
        10,
        "2x Th\xE9",
        10,
        "   30.00 MAD",
        10,
        "1x Eau",
        10,
        "--------------------------------",
        10,
        29,
        33,
        17,
        27,
        69,
        1,
        "TOTAL : 30.00 MAD",
        10,
        29,
        33,
        0,
        27,
        69,
        0,
        10,
        10,
        10,
        29,
        86,
        66,
        0,
    });

    QCOMPARE(print(order()), expected);
}

void TestCashReceiptPrinter::formatsAmount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Two decimals always, and no thousands grouping. Rounding applies to the stored binary value,
    // which is why 7.005 and 2.675, held just below the half, round down.
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("one decimal") << 12.5 << "12.50";
    QTest::newRow("whole") << 30.0 << "30.00";
    QTest::newRow("no grouping") << 1234567.891 << "1234567.89";
    QTest::newRow("negative") << -5.0 << "-5.00";
    QTest::newRow("negative rounding to zero keeps its sign") << -0.001 << "-0.00";
    QTest::newRow("7.005 is stored below the half") << 7.005 << "7.00";
    QTest::newRow("2.675 is stored below the half") << 2.675 << "2.67";
    // 0.125 and 0.375 are exact in binary, so they are true halves and go to the even digit: 0.12
    // and 0.38.
    QTest::newRow("exact binary half rounds to even") << 0.125 << "0.12";
    QTest::newRow("exact binary half rounds to even, up") << 0.375 << "0.38";
    QTest::newRow("carry into the integer") << 9.999 << "10.00";
    // 1e20 still prints all 21 integer digits in fixed form. From 1e21 the exponent form takes
    // over, with no decimals added.
    QTest::newRow("below 10^21 stays fixed") << 1e20 << "100000000000000000000.00";
    QTest::newRow("10^21 in exponent form") << 1e21 << "1e+21";
    QTest::newRow("negative exponent form") << -1.5e22 << "-1.5e+22";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NaN";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
}

void TestCashReceiptPrinter::formatsAmount()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(CashReceiptPrinter::amount(value), expected);
}

void TestCashReceiptPrinter::printsLines_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no lines") << QJsonArray() << QByteArray();
    // The amount line appears only with a line_total. Options follow on a line of their own, after
    // a plus, joined by a comma and a space.
    QTest::newRow("options after the amount")
        << QJsonArray{QJsonObject{
               {"name", "Café"}, {"quantity", 1}, {"line_total", 12.5}, {"options", QJsonArray{"Sans sucre", "Lait"}}}}
        << stream({"1x Caf\xE9", 10, "   12.50 MAD", 10, "   + Sans sucre, Lait", 10});
    QTest::newRow("options without amount")
        << QJsonArray{QJsonObject{{"name", "Eau"}, {"quantity", 3}, {"options", QJsonArray{"Fraîche"}}}}
        << stream({"3x Eau", 10,
                   "   + Fra\xEE"
                   "che",
                   10});
    QTest::newRow("line total of 7.005") << QJsonArray{QJsonObject{
        {"name", "Jus"}, {"quantity", 1}, {"line_total", 7.005}}}
                                         << stream({"1x Jus", 10, "   7.00 MAD", 10});
    // A zero line_total still prints, so the key's presence, not a non-zero value, brings the
    // amount line.
    QTest::newRow("line total of zero printed")
        << QJsonArray{QJsonObject{{"name", "Pain"}, {"quantity", 1}, {"line_total", 0}}}
        << stream({"1x Pain", 10, "   0.00 MAD", 10});
    QTest::newRow("long name not wrapped")
        << QJsonArray{QJsonObject{{"name", "Tajine de poulet aux citrons confits et olives"}, {"quantity", 1}}}
        << stream({"1x Tajine de poulet aux citrons confits et olives", 10});
    // Typographic signs print as themselves in 1252 instead of as control bytes.
    QTest::newRow("quotes, dashes, ellipsis and euro in 1252")
        << QJsonArray{QJsonObject{{"name", QStringLiteral("L’“maison” – — … 5€")}, {"quantity", 1}}}
        << stream({"1x L\x92\x93maison\x94 \x96 \x97 \x85 5\x80", 10});
    // Each sign outside 1252 becomes a single ?, the emoji included, though it takes two UTF-16
    // units.
    QTest::newRow("oe ligature and signs outside 1252")
        << QJsonArray{QJsonObject{{"name", QStringLiteral("Œuf → ★ 😀")}, {"quantity", 1}}}
        << stream({"1x \x8Cuf ? ? ?", 10});
    // Without a GUI application no picture can be drawn: the letters 1252 lacks become "?".
    QTest::newRow("arabic name without a picture")
        << QJsonArray{QJsonObject{{"name", "شاي"}, {"quantity", 2}}} << stream({"2x ???", 10});
}

void TestCashReceiptPrinter::printsLines()
{
    QFETCH(QJsonArray, items);
    QFETCH(QByteArray, expected);

    // The total stays at 30 whatever the items, so only the lines block differs from the worked
    // receipt.
    QCOMPARE(print(order({{"items", items}})), receipt(details(), expected, "TOTAL : 30.00 MAD"));
}

void TestCashReceiptPrinter::printsTotal_data()
{
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<QString>("currency");
    // Each row also gives its lines block, because the currency changes the line amounts too.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("zero") << QJsonValue(0) << "MAD" << workedLines() << QByteArray("TOTAL : 0.00 MAD");
    QTest::newRow("absent total is zero")
        << QJsonValue(QJsonValue::Null) << "MAD" << workedLines() << QByteArray("TOTAL : 0.00 MAD");
    // The currency passed to printOn goes on every line amount as well as on the total. An empty
    // one still leaves the space before it.
    QTest::newRow("other currency on every amount")
        << QJsonValue(1234.5) << "EUR" << stream({"2x Th\xE9", 10, "   30.00 EUR", 10, "1x Eau", 10})
        << QByteArray("TOTAL : 1234.50 EUR");
    QTest::newRow("empty currency keeps the space")
        << QJsonValue(30) << "" << stream({"2x Th\xE9", 10, "   30.00 ", 10, "1x Eau", 10})
        << QByteArray("TOTAL : 30.00 ");
}

void TestCashReceiptPrinter::printsTotal()
{
    QFETCH(QJsonValue, total);
    QFETCH(QString, currency);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, expected);

    QCOMPARE(print(order({{"total", total}}), counter(), "Le Port", "cash", currency),
             receipt(details(), lines, expected));
}

void TestCashReceiptPrinter::leavesOutMissingFields_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QByteArray>("expected");

    // Reference, date and payment lines print in every row. Table and waiter lines drop out when
    // the value is null, has no name, or has an empty name.
    const QByteArray reference = stream({"R\xE9"
                                         "f\xE9rence : CMD-0042",
                                         10});
    const QByteArray table = stream({"Table : 5", 10});
    const QByteArray waiter = stream({"Serveur : Ali", 10});
    const QByteArray dateAndPayment = stream({"Date : 05/03/2024 14:07", 10, "Paiement : cash", 10});

    QTest::newRow("no table") << QJsonObject{{"table", QJsonValue::Null}} << reference + waiter + dateAndPayment;
    QTest::newRow("empty table name") << QJsonObject{{"table", QJsonObject{{"name", ""}}}}
                                      << reference + waiter + dateAndPayment;
    QTest::newRow("no waiter") << QJsonObject{{"waiter", QJsonValue::Null}} << reference + table + dateAndPayment;
    QTest::newRow("waiter without name") << QJsonObject{{"waiter", QJsonObject{{"id", 4}}}}
                                         << reference + table + dateAndPayment;
    QTest::newRow("neither") << QJsonObject{{"table", QJsonValue::Null}, {"waiter", QJsonObject{{"name", ""}}}}
                             << reference + dateAndPayment;
    // Only an empty name drops the line. A single space prints, giving two spaces after the colon.
    QTest::newRow("table name of a space is printed")
        << QJsonObject{{"table", QJsonObject{{"name", " "}}}}
        << reference + stream({"Table :  ", 10}) + waiter + dateAndPayment;
    // The reference line stays even when the reference is empty, unlike the table and waiter
    // lines.
    QTest::newRow("empty reference") << QJsonObject{{"reference", ""}}
                                     << stream({"R\xE9"
                                                "f\xE9rence : ",
                                                10})
            + table + waiter + dateAndPayment;
}

void TestCashReceiptPrinter::leavesOutMissingFields()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QByteArray, expected);

    // Only the details block varies; the lines and the total are the worked example's.
    QCOMPARE(print(order(changes)), receipt(expected, workedLines(), "TOTAL : 30.00 MAD"));
}

void TestCashReceiptPrinter::separatorsFollowWidth_data()
{
    QTest::addColumn<QJsonValue>("width"); // undefined: no `width` key
    QTest::addColumn<int>("dashCount");

    // The rows agree with the width divided by 12, truncated and held between 20 and 48: 263 gives
    // 21, 455 gives 37, 800 stops at 48, and 200 and 0 rise to 20. A missing width counts as 384.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 32;
    QTest::newRow("384") << QJsonValue(384) << 32;
    QTest::newRow("576") << QJsonValue(576) << 48;
    QTest::newRow("800") << QJsonValue(800) << 48;
    QTest::newRow("200") << QJsonValue(200) << 20;
    QTest::newRow("0") << QJsonValue(0) << 20;
    QTest::newRow("263, odd") << QJsonValue(263) << 21;
    QTest::newRow("455, odd") << QJsonValue(455) << 37;
}

void TestCashReceiptPrinter::separatorsFollowWidth()
{
    QFETCH(QJsonValue, width);
    QFETCH(int, dashCount);

    QJsonObject printer = counter();
    // The key is removed first and put back only when the row defines one, so the absent row
    // leaves no width key at all.
    printer.remove("width");
    if (!width.isUndefined())
        printer.insert("width", width);
    // The restaurant name is longer than any double-size line: sent in one piece all the same.
    const QString restaurant = QStringLiteral("Restaurant Le Petit Port de Casablanca");

    QCOMPARE(
        print(order(), printer, restaurant),
        receipt(details(), workedLines(), "TOTAL : 30.00 MAD", dashCount, "Restaurant Le Petit Port de Casablanca"));
}

void TestCashReceiptPrinter::printsDateInClockZone()
{
    // Builds the worked details block with only the date line replaced.
    const auto withDate = [](const QByteArray &date) {
        return stream({"R\xE9"
                       "f\xE9rence : CMD-0042",
                       10, "Table : 5", 10, "Serveur : Ali", 10, date, 10, "Paiement : cash", 10});
    };
    // A time marked Z is UTC: 14:07 UTC is 15:07 in Paris in early March.
    QCOMPARE(print(order({{"created_at", "2024-03-05T14:07:00Z"}})),
             receipt(withDate("Date : 05/03/2024 15:07"), workedLines(), "TOTAL : 30.00 MAD"));
    // Gives the second print a new transport and clock, as between test functions.
    init();
    // A created_at that cannot be read as a date and time falls back to the clock's now: 23:59 UTC
    // on 31 December 2024 is 00:59 on 1 January 2025 in Paris.
    QCOMPARE(print(order({{"created_at", "05/03/2024"}})),
             receipt(withDate("Date : 01/01/2025 00:59"), workedLines(), "TOTAL : 30.00 MAD"));
}

void TestCashReceiptPrinter::dropsControlBytesFromData()
{
    // Cut (GS V B NUL), drawer kick (ESC p), real-time pulse (DLE DC4), and units whose low
    // byte is ESC or LF, in every text that comes from data.
    const QJsonArray items{QJsonObject{{"name", QStringLiteral("Th\u00E9\x1b\x70\x00\x19\xfa")},
                                       {"quantity", 1},
                                       {"line_total", 30},
                                       {"options", QJsonArray{QStringLiteral("Lait\u011B\u010A")}}}};
    const WaiterOrder order = ::order({{"items", items},
                                       {"reference", QStringLiteral("CMD\x1d\x56\x42\x00-1")},
                                       {"table", QJsonObject{{"name", QStringLiteral("5\n\r\t")}}},
                                       {"waiter", QJsonObject{{"name", QStringLiteral("Al\u0100i\x7f")}}}});

    const QByteArray bytes = print(order, counter(), QStringLiteral("Le\x1d\x56\x42\x00Port"),
                                   QStringLiteral("cash\x10\x14\x01\x00\x05"), QStringLiteral("MAD\x1b\x40"));

    // Traced: control bytes vanish while the printable bytes between them stay, so GS V B NUL in
    // the reference leaves CMDVB-1 and ESC p in the name leaves p. The table's newline, return and
    // tab go, leaving 5, and DEL goes from the waiter's name. U+0100, U+011B and U+010A turn into
    // ?, not into their low bytes. The currency's ESC @ leaves @ on every amount.
    const QByteArray expected = receipt(
        stream({"R\xE9"
                "f\xE9rence : CMDVB-1",
                10, "Table : 5", 10, "Serveur : Al?i", 10, "Date : 05/03/2024 14:07", 10, "Paiement : cash", 10}),
        stream({"1x Th\xE9p\xFA", 10, "   30.00 MAD@", 10, "   + Lait??", 10}), "TOTAL : 30.00 MAD@", 32, "LeVBPort");
    QCOMPARE(bytes, expected);
    QCOMPARE(bytes.count(QByteArray("\x1d\x56\x42", 3)), 1); // the receipt's own cut only
    QVERIFY(!bytes.contains(QByteArray("\x1b\x70", 2)));
    QVERIFY(!bytes.contains(QByteArray("\x10\x14", 2)));
    QCOMPARE(bytes.count(QByteArray("\x1b\x40", 2)), 1); // the receipt's own initialise only
}

void TestCashReceiptPrinter::sendsToEntryAddress()
{
    // The connection and the Bluetooth address arrive padded with spaces, and no port is given.
    const QJsonObject printer{
        {"width", 576}, {"connection", " bluetooth "}, {"bluetooth_address", " 66:77:88:99:AA:BB "}};

    const QByteArray bytes = print(order(), printer);

    const auto &delivery = m_transport->deliveries().constFirst();
    // Both values are trimmed, the port defaults to 9100 and no USB device is set. Width 576 gives
    // 48 dashes.
    QCOMPARE(delivery.address.connection, QStringLiteral("bluetooth"));
    QCOMPARE(delivery.address.bluetoothAddress, QStringLiteral("66:77:88:99:AA:BB"));
    QCOMPARE(delivery.address.port, 9100);
    QVERIFY(!delivery.address.usbDevice.has_value());
    QCOMPARE(bytes, receipt(details(), workedLines(), "TOTAL : 30.00 MAD", 48));
}

void TestCashReceiptPrinter::mapsTransportFailure_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("unreachable") << "Imprimante inaccessible.";
    QTest::newRow("windows") << "Impression Windows impossible : Exception: OpenPrinterW failed (error 1801).";
    QTest::newRow("empty") << "";
}

void TestCashReceiptPrinter::mapsTransportFailure()
{
    QFETCH(QString, message);

    m_transport->failWith(std::make_exception_ptr(PrinterTransportException(message)));
    CashReceiptPrinter printerUnderTest(*m_transport, *m_clock);
    const auto error = testsupport::runSyncExpecting<CashReceiptPrinterException>(
        printerUnderTest.printOn("MAD", order(), "cash", counter(), "Le Port"));

    // The transport's message reaches the caller unchanged, an empty one included, after exactly
    // one send attempt.
    QVERIFY(error.has_value());
    QCOMPARE(error->message(), message);
    QCOMPARE(m_transport->deliveries().size(), 1);
}

void TestCashReceiptPrinter::passesOtherFailures()
{
    // An exception that is not a transport failure comes out as it is, not as
    // CashReceiptPrinterException.
    m_transport->failWith(std::make_exception_ptr(ChannelMissing()));
    CashReceiptPrinter printerUnderTest(*m_transport, *m_clock);
    const auto error = testsupport::runSyncExpecting<ChannelMissing>(
        printerUnderTest.printOn("MAD", order(), "cash", counter(), "Le Port"));
    QVERIFY(error.has_value());

    // A width given as a string is rejected with its key named. The delivery count stays at the
    // one from the first call, so the bad width fails before anything is sent.
    const auto badWidth = testsupport::runSyncExpecting<JsonFormatException>(
        printerUnderTest.printOn("MAD", order(), "cash", counter({{"width", "576"}}), "Le Port"));
    QVERIFY(badWidth.has_value());
    QCOMPARE(badWidth->key(), QStringLiteral("width"));
    QCOMPARE(m_transport->deliveries().size(), 1);
}

TAVELO_TEST_GUILESS_MAIN(TestCashReceiptPrinter)
#include "test_cash_receipt_printer.moc"
