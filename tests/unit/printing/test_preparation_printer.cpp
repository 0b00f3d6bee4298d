/*
 * Checks PreparationPrinter's kitchen tickets byte for byte. An order and a printer entry go
 * through printOn or testOn, a FakePrinterTransport records each delivery, and the bytes are
 * compared with streams built from helper pieces. The pieces join as header, details, order lines
 * and footer, so a test spells out only the part it varies. init gives every slot a fresh
 * transport and a clock fixed in the Paris zone, which fixes the printed hour. Further slots test
 * the static helpers on their own (wrapping, style commands, the ASCII filter, column counts),
 * then address passing and how failures surface.
 */
#include "guarded_test_main.h"
#include "printing/preparation_printer.h"

#include "byte_piece.h"
#include "fake_printer_transport.h"
#include "fixed_clock.h"
#include "renderer_fixture.h"
#include "run_sync.h"

#include "models/json_format_exception.h"
#include "printing/ticket_columns.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// Kept out of clang-format: the expected byte streams are grouped by printer command, not by columns.
// clang-format off

namespace {

// A printer entry 384 wide, which gives 32 columns. The changes are merged over it, so a key can
// be replaced or given a wrong type.
QJsonObject kitchen(const QJsonObject &changes = {})
{
    return merged(QJsonObject{{"name", "Cuisine"}, {"width", 384}, {"host", "127.0.0.1"}}, changes);
}

// An order with the worked example's header values and the given changes.
WaiterOrder preparationOrder(const QJsonObject &changes = {})
{
    // items starts empty, so an order with no changes prints no order lines.
    const QJsonObject json{{"reference", "CMD-0042"},
                     {"table", QJsonObject{{"name", "5"}}},
                     {"waiter", QJsonObject{{"name", "Ali"}}},
                     {"created_at", "2024-03-05T14:07:00"},
                     {"items", QJsonArray()}};
    return WaiterOrder::fromJson(merged(json, changes));
}

// Restaurant 'Le Port', printer 'Cuisine', 32 columns, through the first separator.
QByteArray header()
{
    // The stream opens with the bytes that sendsToEntryAddress expects at the start of every
    // delivery. The separator is 32 dashes because the width is 384.
    return stream({27, 64, 27, 97, 1, 29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "Le Port", 10, 29, 33, 0, 27, 69, 0,
                   27, 69, 0, 29, 33, 0, 27, 69, 1, "Cuisine", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0, dashes(32), 10});
}

// Table 5, the worked example's time, waiter Ali, and the separator under them.
QByteArray preparationDetails()
{
    // Only the table line is bold; the time and waiter lines are plain. Each helper ends where the
    // next one begins, so they concatenate without gaps.
    return stream({27, 69, 1, "Table : 5", 10, 29, 33, 0, 27, 69, 0, "Heure : 05/03/2024 14:07", 10,
                   "Serveur : Ali", 10, dashes(32), 10});
}

// From the last separator to the cut, for reference CMD-0042 at 16 double-size columns.
QByteArray footer()
{
    // Ends with three empty lines and the cut bytes that sendsToEntryAddress expects at the end of
    // every delivery.
    return stream({dashes(32), 10, 27, 97, 1, "Bon service", 10, 27, 97, 0, 27, 97, 1, 29, 33, 17, 27, 69, 1,
                   "Commande", 10, "CMD-0042", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0, 10, 10, 10, 29, 86, 66, 0});
}

// One order line printed bold and double size: its wrapped lines between the commands.
QByteArray preparationItemLines(std::initializer_list<BytePiece> lines)
{
    // The style opens twice before the lines and resets twice after them, matching the printer's
    // output for an item exactly.
    return stream({29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1}) + stream(lines)
        + stream({29, 33, 0, 27, 69, 0, 27, 69, 0, 29, 33, 0});
}

QByteArray testTicket(int columns, const QByteArray &printerLine)
{
    // The printer line and the fixed confirmation sit between two separators as wide as the column
    // count. The printer line is given whole and never wrapped.
    return stream({27, 64, 27, 97, 1, 29, 33, 17, 27, 69, 1, "TEST", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0,
                   dashes(columns), 10, printerLine, 10, "Connexion OK", 10, dashes(columns), 10,
                   10, 10, 10, 29, 86, 66, 0});
}

} // namespace

class TestPreparationPrinter : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls init before each slot, so no slot sees deliveries or clock state from another.
    void init();

    void printsWorkedExample();
    void printsTakeAwayLine();
    void printsOrderLines_data();
    void printsOrderLines();
    void leavesOutMissingFields_data();
    void leavesOutMissingFields();
    void columnsFollowWidth_data();
    void columnsFollowWidth();
    void linesFollowWidth_data();
    void linesFollowWidth();
    void printsDateInClockZone();
    void dropsControlBytesFromData();

    void printsTestTicket_data();
    void printsTestTicket();

    void wraps_data();
    void wraps();
    void initAndResetCommands_data();
    void initAndResetCommands();
    void filtersAscii_data();
    void filtersAscii();

    void sendsToEntryAddress();
    void mapsTransportFailure_data();
    void mapsTransportFailure();
    void passesOtherFailures_data();
    void passesOtherFailures();

private:
    // Prints with a new PreparationPrinter and returns the bytes of the transport's single
    // delivery.
    QByteArray print(const WaiterOrder &order, const QJsonObject &printer, const QString &restaurant = "Le Port");

    std::unique_ptr<FakePrinterTransport> m_transport;
    std::unique_ptr<FixedClock> m_clock;
};

void TestPreparationPrinter::init()
{
    m_transport = std::make_unique<FakePrinterTransport>();
    // The clock's zone decides how order times print; see printsDateInClockZone.
    m_clock = std::make_unique<FixedClock>(kRendererTestNow, QTimeZone("Europe/Paris"));
}

QByteArray TestPreparationPrinter::print(const WaiterOrder &order, const QJsonObject &printer,
                                         const QString &restaurant)
{
    PreparationPrinter printerUnderTest(*m_transport, *m_clock);
    testsupport::runSync(printerUnderTest.printOn(order, printer, restaurant));
    return m_transport->onlyBytes();
}

void TestPreparationPrinter::printsWorkedExample()
{
    const QJsonArray items{QJsonObject{{"name", "Café crème"}, {"quantity", 2}, {"options", QJsonArray{"Lait"}}}};
    // The accents drop to plain letters, the item line reads quantity then name, and the option
    // follows a plus sign on its own plain line.
    const QByteArray expected = stream({
        27, 64, 27, 97, 1, 29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "Le Port", 10, 29, 33, 0, 27, 69, 0, 27, 69, 0,
        29, 33, 0,
        27, 69, 1, "Cuisine", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0, "--------------------------------", 10,
        27, 69, 1, "Table : 5", 10, 29, 33, 0, 27, 69, 0, "Heure : 05/03/2024 14:07", 10, "Serveur : Ali", 10,
        "--------------------------------", 10,
        29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "2x Cafe creme", 10, 29, 33, 0, 27, 69, 0, 27, 69, 0, 29, 33, 0,
        "+ Lait", 10, "--------------------------------", 10,
        27, 97, 1, "Bon service", 10, 27, 97, 0, 27, 97, 1, 29, 33, 17, 27, 69, 1, "Commande", 10, "CMD-0042", 10,
        29, 33, 0, 27, 69, 0, 27, 97, 0,
        10, 10, 10, 29, 86, 66, 0,
    });

    QCOMPARE(print(preparationOrder({{"items", items}}), kitchen()), expected);
}

void TestPreparationPrinter::printsTakeAwayLine()
{
    const QJsonArray items{QJsonObject{{"name", "Café crème"}, {"quantity", 2}, {"options", QJsonArray{"Lait"}}}};
    // Right under the header, before the table and the time: double height, bold.
    const QByteArray expected = stream({
        27, 69, 1, "Cuisine", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0, "--------------------------------", 10,
        29, 33, 1, 27, 69, 1, "A EMPORTER", 10, 29, 33, 0, 27, 69, 0,
        27, 69, 1, "Table : 5", 10,
    });
    PreparationPrinter printerUnderTest(*m_transport, *m_clock);
    // The fourth argument asks for the take-away line.
    testsupport::runSync(printerUnderTest.printOn(preparationOrder({{"items", items}}), kitchen(), "Le Port", true));
    // contains is used, not equality, so only the part around the new line is checked; the count
    // guards against the line printing twice.
    QVERIFY(m_transport->onlyBytes().contains(expected));
    QCOMPARE(m_transport->onlyBytes().count("EMPORTER"), 1);
}

void TestPreparationPrinter::printsOrderLines_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QByteArray>("expected"); // between the details and the footer

    // With no lines, the details run straight into the footer's separator.
    QTest::newRow("no lines") << QJsonArray() << QByteArray();
    QTest::newRow("two options joined")
        << QJsonArray{QJsonObject{{"name", "Thé"}, {"quantity", 1}, {"options", QJsonArray{"Sans sucre", "Lait"}}}}
        << preparationItemLines({"1x The", 10}) + stream({"+ Sans sucre, Lait", 10});
    QTest::newRow("lines in order, no options")
        << QJsonArray{QJsonObject{{"name", "Eau"}, {"quantity", 12}}, QJsonObject{{"name", "Coca"}, {"quantity", 1}}}
        << preparationItemLines({"12x Eau", 10}) + preparationItemLines({"1x Coca", 10});
    // At 16 double-size columns, "1x Tajine poulet" is exactly 16 characters, so the break falls
    // before "citron".
    QTest::newRow("long name wraps at double-size columns")
        << QJsonArray{QJsonObject{{"name", "Tajine poulet citron olives"}, {"quantity", 1}}}
        << preparationItemLines({"1x Tajine poulet", 10, "citron olives", 10});
    // The Arabic name filters to nothing, but the quantity prefix and its space still print.
    QTest::newRow("arabic name leaves the quantity and its space")
        << QJsonArray{QJsonObject{{"name", "شاي"}, {"quantity", 3}}} << preparationItemLines({"3x ", 10});
    // "à" prints as "a": 32 units fit on the line.
    QTest::newRow("options wrap at normal columns")
        << QJsonArray{QJsonObject{{"name", "Burger"},
                                  {"quantity", 1},
                                  {"options", QJsonArray{"Sans oignons", "Sauce piquante à part", "Pain complet"}}}}
        << preparationItemLines({"1x Burger", 10})
               + stream({"+ Sans oignons, Sauce piquante a", 10, "part, Pain complet", 10});
    // A word longer than the line is not cut, so the plus sign is left alone on the line before
    // it.
    QTest::newRow("an over-long option word stands alone")
        << QJsonArray{QJsonObject{{"name", "Pizza"},
                                  {"quantity", 1},
                                  {"options", QJsonArray{"Supplementfromagemozzarellaburrataricotta"}}}}
        << preparationItemLines({"1x Pizza", 10}) + stream({"+", 10, "Supplementfromagemozzarellaburrataricotta", 10});
}

void TestPreparationPrinter::printsOrderLines()
{
    QFETCH(QJsonArray, items);
    QFETCH(QByteArray, expected);

    QCOMPARE(print(preparationOrder({{"items", items}}), kitchen()), header() + preparationDetails() + expected + footer());
}

void TestPreparationPrinter::leavesOutMissingFields_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QByteArray>("expected"); // between the header and the footer

    const QByteArray time = stream({"Heure : 05/03/2024 14:07", 10});
    const QByteArray tableLine = stream({27, 69, 1, "Table : 5", 10, 29, 33, 0, 27, 69, 0});
    const QByteArray separator = stream({dashes(32), 10});

    // A null table or waiter drops its line, and so does an empty name or a waiter object without
    // a name.
    QTest::newRow("no table, no waiter")
        << QJsonObject{{"table", QJsonValue::Null}, {"waiter", QJsonValue::Null}} << time + separator;
    QTest::newRow("empty table name, waiter without name")
        << QJsonObject{{"table", QJsonObject{{"name", ""}}}, {"waiter", QJsonObject{{"id", 3}}}} << time + separator;
    QTest::newRow("empty waiter name") << QJsonObject{{"waiter", QJsonObject{{"name", ""}}}}
                                       << tableLine + time + separator;
    // A note that is empty after trimming prints no note block and no extra separator.
    QTest::newRow("note of only whitespace") << QJsonObject{{"note", " \n\t "}} << preparationDetails();
    QTest::newRow("null note") << QJsonObject{{"note", QJsonValue::Null}} << preparationDetails();
    // A note adds a separator and a bold double-size block after the details. "NOTE : Sans sel,"
    // fills the 16 columns exactly, and the inner line break became a space.
    QTest::newRow("note trimmed, joined and wrapped")
        << QJsonObject{{"note", "  Sans sel,\n  bien cuit  "}}
        << preparationDetails() + separator
               + stream({29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "NOTE : Sans sel,", 10, "bien cuit", 10,
                         29, 33, 0, 27, 69, 0, 27, 69, 0, 29, 33, 0});
    // The 40-letter word is longer than 16 columns, so it goes whole onto its own line after the
    // label.
    QTest::newRow("note word of 40 letters stays whole")
        << QJsonObject{{"note", "Aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd"}}
        << preparationDetails() + separator
               + stream({29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "NOTE :", 10,
                         "Aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd", 10, 29, 33, 0, 27, 69, 0, 27, 69, 0, 29, 33, 0});
}

void TestPreparationPrinter::leavesOutMissingFields()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QByteArray, expected);

    QCOMPARE(print(preparationOrder(changes), kitchen()), header() + expected + footer());
}

void TestPreparationPrinter::columnsFollowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("doubleSize");

    // Every row fits this rule: normal is width / 12 truncated and held between 20 and 48, and
    // double size is half of normal, truncated. Example: 263 / 12 = 21.9 gives 21 and 10, while
    // 2000 gives 166, capped at 48.
    QTest::newRow("384") << 384 << 32 << 16;
    QTest::newRow("576") << 576 << 48 << 24;
    QTest::newRow("200") << 200 << 20 << 10;
    QTest::newRow("0") << 0 << 20 << 10;
    QTest::newRow("negative") << -120 << 20 << 10;
    QTest::newRow("239") << 239 << 20 << 10;
    QTest::newRow("251, just below 21 columns") << 251 << 20 << 10;
    QTest::newRow("263, odd") << 263 << 21 << 10;
    QTest::newRow("300") << 300 << 25 << 12;
    QTest::newRow("383, odd") << 383 << 31 << 15;
    QTest::newRow("575, odd") << 575 << 47 << 23;
    QTest::newRow("2000") << 2000 << 48 << 24;
}

void TestPreparationPrinter::columnsFollowWidth()
{
    QFETCH(int, width);
    QFETCH(int, normal);
    QFETCH(int, doubleSize);

    const TicketColumns columns = TicketColumns::forWidth(width);
    QCOMPARE(columns.normal, normal);
    QCOMPARE(columns.doubleSize, doubleSize);
}

void TestPreparationPrinter::linesFollowWidth_data()
{
    QTest::addColumn<QJsonValue>("width"); // undefined: no `width` key
    QTest::addColumn<int>("dashCount");
    QTest::addColumn<QByteArray>("restaurantLines");
    QTest::addColumn<QByteArray>("referenceLines");
    QTest::addColumn<QByteArray>("timeLines");

    // 'Le Petit Port de Casablanca' and 'Commande CMD-2024-000123' tell 10, 16 and 24
    // double-size columns apart.
    const QByteArray restaurantAt10 = stream({"Le Petit", 10, "Port de", 10, "Casablanca", 10});
    // At 16 columns "Le Petit Port de" fits exactly. At 24 the whole name, 27 characters, still
    // does not fit, so it breaks at the same place.
    const QByteArray restaurantAt16 = stream({"Le Petit Port de", 10, "Casablanca", 10});
    const QByteArray referenceSplit = stream({"Commande", 10, "CMD-2024-000123", 10});
    // This is 24 characters, so it fits whole only at 24 double-size columns.
    const QByteArray referenceWhole = stream({"Commande CMD-2024-000123", 10});
    // 24 characters: split below 24 normal columns.
    const QByteArray time = stream({"Heure : 05/03/2024 14:07", 10});
    const QByteArray timeSplit = stream({"Heure : 05/03/2024", 10, "14:07", 10});

    // An absent width and a null width both print as 384.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 32 << restaurantAt16 << referenceSplit << time;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 32 << restaurantAt16 << referenceSplit << time;
    QTest::newRow("384") << QJsonValue(384) << 32 << restaurantAt16 << referenceSplit << time;
    QTest::newRow("576") << QJsonValue(576) << 48 << restaurantAt16 << referenceWhole << time;
    QTest::newRow("200") << QJsonValue(200) << 20 << restaurantAt10 << referenceSplit << timeSplit;
    QTest::newRow("0") << QJsonValue(0) << 20 << restaurantAt10 << referenceSplit << timeSplit;
    QTest::newRow("263") << QJsonValue(263) << 21 << restaurantAt10 << referenceSplit << timeSplit;
    // 395.99 truncates to 395, which gives 32 columns, the same as 384.
    QTest::newRow("fraction truncated") << QJsonValue(395.99) << 32 << restaurantAt16 << referenceSplit << time;
    QTest::newRow("3000") << QJsonValue(3000) << 48 << restaurantAt16 << referenceWhole << time;
}

void TestPreparationPrinter::linesFollowWidth()
{
    QFETCH(QJsonValue, width);
    QFETCH(int, dashCount);
    QFETCH(QByteArray, restaurantLines);
    QFETCH(QByteArray, referenceLines);
    QFETCH(QByteArray, timeLines);

    QJsonObject printer = kitchen();
    // Removing first lets the absent row check a missing key rather than a null one.
    printer.remove("width");
    if (!width.isUndefined())
        printer.insert("width", width);
    // With no table, the details hold only the time and the waiter, and the longer reference is
    // split except at 24 columns.
    const WaiterOrder order = preparationOrder({{"reference", "CMD-2024-000123"}, {"table", QJsonValue::Null}});

    const QByteArray expected = stream({
        27, 64, 27, 97, 1, 29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, restaurantLines, 29, 33, 0, 27, 69, 0,
        27, 69, 0, 29, 33, 0, 27, 69, 1, "Cuisine", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0, dashes(dashCount), 10,
        timeLines, "Serveur : Ali", 10, dashes(dashCount), 10,
        dashes(dashCount), 10, 27, 97, 1, "Bon service", 10, 27, 97, 0,
        27, 97, 1, 29, 33, 17, 27, 69, 1, referenceLines, 29, 33, 0, 27, 69, 0, 27, 97, 0,
        10, 10, 10, 29, 86, 66, 0,
    });
    QCOMPARE(print(order, printer, "Le Petit Port de Casablanca"), expected);
}

void TestPreparationPrinter::printsDateInClockZone()
{
    // The clock says Paris; an instant in UTC prints in Paris time, and no date prints "now".
    QCOMPARE(print(preparationOrder({{"created_at", "2024-07-01T23:30:00Z"}}), kitchen()),
             header() + stream({27, 69, 1, "Table : 5", 10, 29, 33, 0, 27, 69, 0, "Heure : 02/07/2024 01:30", 10,
                                "Serveur : Ali", 10, dashes(32), 10})
                 + footer());

    // init replaces the transport so the second ticket is read on its own, and resets the clock to
    // the same instant.
    init();
    // With no created_at, the ticket prints the clock's now, which reads 01/01/2025 00:59 in
    // Paris.
    QCOMPARE(print(preparationOrder({{"created_at", QJsonValue::Null}}), kitchen()),
             header() + stream({27, 69, 1, "Table : 5", 10, 29, 33, 0, 27, 69, 0, "Heure : 01/01/2025 00:59", 10,
                                "Serveur : Ali", 10, dashes(32), 10})
                 + footer());
}

void TestPreparationPrinter::dropsControlBytesFromData()
{
    // U+011B and U+010A print nothing, and each control byte is dropped while the letters around
    // it stay, so this name prints as "ThpVB".
    const QJsonArray items{QJsonObject{{"name", QStringLiteral("Th\x1b\x70\u011B\u010A\x1d\x56\x42\x00")},
                                       {"quantity", 1},
                                       {"options", QJsonArray{QStringLiteral("\x10\x14\x01\x00\x05Lait")}}}};
    const WaiterOrder order = preparationOrder({{"items", items}, {"note", QStringLiteral("\x1b@\x1b\x70\x00\x19\xfa")}});
    // The cut sequence inside the restaurant name loses its control bytes and leaves "LeVBPort",
    // so it cannot cut the paper.
    const QByteArray bytes = print(order, kitchen(), QStringLiteral("Le\x1d\x56\x42\x00Port"));

    // The "ú" of the note prints as "u"; every control byte is gone.
    const QByteArray expected =
        stream({27, 64, 27, 97, 1, 29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "LeVBPort", 10, 29, 33, 0, 27, 69, 0,
                27, 69, 0, 29, 33, 0, 27, 69, 1, "Cuisine", 10, 29, 33, 0, 27, 69, 0, 27, 97, 0, dashes(32), 10})
        + preparationDetails() + preparationItemLines({"1x ThpVB", 10}) + stream({"+ Lait", 10, dashes(32), 10})
        + stream({29, 33, 17, 27, 69, 1, 29, 33, 17, 27, 69, 1, "NOTE : @pu", 10, 29, 33, 0, 27, 69, 0, 27, 69, 0,
                  29, 33, 0})
        + footer();
    QCOMPARE(bytes, expected);
    // Only the ticket's own final cut, and no drawer kick at all.
    QCOMPARE(bytes.count(QByteArray("\x1d\x56\x42", 3)), 1);
    QVERIFY(!bytes.contains(QByteArray("\x1b\x70", 2)));
    QVERIFY(!bytes.contains(QByteArray("\x10\x14", 2)));
}

void TestPreparationPrinter::printsTestTicket_data()
{
    QTest::addColumn<QJsonObject>("printer");
    QTest::addColumn<QByteArray>("expected");

    // No width gives 32 columns; 576 and 200 give 48 and 20 dashes.
    QTest::newRow("named Bar") << QJsonObject{{"name", "Bar"}, {"width", 384}}
                               << testTicket(32, "Imprimante : Bar");
    // A missing name prints the default name "Imprimante".
    QTest::newRow("no name, no width") << QJsonObject{} << testTicket(32, "Imprimante : Imprimante");
    QTest::newRow("wide paper") << QJsonObject{{"name", "Bar"}, {"width", 576}} << testTicket(48, "Imprimante : Bar");
    QTest::newRow("narrow paper") << QJsonObject{{"name", "Bar"}, {"width", 200}} << testTicket(20, "Imprimante : Bar");
    // Accents are dropped, but the line is never wrapped, even past 32 columns.
    QTest::newRow("name transliterated, not wrapped")
        << QJsonObject{{"name", "Café de la Gare, comptoir principal"}}
        << testTicket(32, "Imprimante : Cafe de la Gare, comptoir principal");
    QTest::newRow("name cannot carry commands")
        << QJsonObject{{"name", QStringLiteral("Bar\x1d\x56\x42\x00\x1b\x70\u011B")}} << testTicket(32, "Imprimante : BarVBp");
}

void TestPreparationPrinter::printsTestTicket()
{
    QFETCH(QJsonObject, printer);
    QFETCH(QByteArray, expected);

    PreparationPrinter printerUnderTest(*m_transport, *m_clock);
    testsupport::runSync(printerUnderTest.testOn(printer));
    QCOMPARE(m_transport->onlyBytes(), expected);
}

void TestPreparationPrinter::wraps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");

    const QString fortyLetters = QStringLiteral("Aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd");

    // Even empty input yields one empty line, so the caller always gets a line to print.
    QTest::newRow("empty gives one empty line") << "" << 32 << QStringList{""};
    QTest::newRow("only whitespace gives one empty line") << " \t\n " << 32 << QStringList{""};
    QTest::newRow("short text") << "Table : 5" << 32 << QStringList{"Table : 5"};
    QTest::newRow("outer and repeated whitespace collapse") << "  + Lait   froid  " << 32 << QStringList{"+ Lait froid"};
    QTest::newRow("line break becomes a space") << "Sans sel\nbien cuit" << 32 << QStringList{"Sans sel bien cuit"};
    // U+00A0 counts as a word break here, though the ASCII filter drops it (see filtersAscii).
    QTest::newRow("no-break space separates words") << QStringLiteral("Sans\u00A0sel") << 5 << QStringList{"Sans", "sel"};
    QTest::newRow("exact fit") << "abcd efgh" << 9 << QStringList{"abcd efgh"};
    QTest::newRow("one over") << "abcd efgh" << 8 << QStringList{"abcd", "efgh"};
    QTest::newRow("reference at 16") << "Commande CMD-0042" << 16 << QStringList{"Commande", "CMD-0042"};
    // Each line takes as many words as fit: "a bb" uses 4 of the 6 columns, and adding " ccc"
    // would need 8.
    QTest::newRow("greedy packing") << "a bb ccc dddd e" << 6 << QStringList{"a bb", "ccc", "dddd e"};
    QTest::newRow("long word alone") << fortyLetters << 32 << QStringList{fortyLetters};
    QTest::newRow("long word between short ones")
        << "ab " + fortyLetters + " cd" << 32 << QStringList{"ab", fortyLetters, "cd"};
    // The limit counts the text before accents are filtered: "Café crème" is 10 characters.
    QTest::newRow("length counted before the filter, too long") << "Café crème" << 9 << QStringList{"Café", "crème"};
    QTest::newRow("length counted before the filter, fits") << "Café crème" << 10 << QStringList{"Café crème"};
}

void TestPreparationPrinter::wraps()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);

    QCOMPARE(PreparationPrinter::_wrap(text, limit), expected);
}

void TestPreparationPrinter::initAndResetCommands_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("doubleSize");
    QTest::addColumn<QByteArray>("init");
    QTest::addColumn<QByteArray>("reset");

    QTest::newRow("plain") << false << false << QByteArray() << QByteArray();
    // A bold line's reset also clears the size, even when the line was not double size. A plain
    // line adds no bytes at all.
    QTest::newRow("bold") << true << false << stream({27, 69, 1}) << stream({29, 33, 0, 27, 69, 0});
    QTest::newRow("double size") << false << true << stream({29, 33, 17}) << stream({29, 33, 0});
    QTest::newRow("bold double size") << true << true << stream({29, 33, 17, 27, 69, 1})
                                      << stream({29, 33, 0, 27, 69, 0});
}

void TestPreparationPrinter::initAndResetCommands()
{
    QFETCH(bool, bold);
    QFETCH(bool, doubleSize);
    QFETCH(QByteArray, init);
    QFETCH(QByteArray, reset);

    QCOMPARE(PreparationPrinter::_initLine(bold, doubleSize).bytes(), init);
    QCOMPARE(PreparationPrinter::_normalReset(bold, doubleSize).bytes(), reset);
}

void TestPreparationPrinter::filtersAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Accented letters read as their plain forms instead of vanishing ("Th  la menthe").
    QTest::newRow("accents") << "Café crème" << "Cafe creme";
    QTest::newRow("default printer name") << "Préparation" << "Preparation";
    QTest::newRow("kitchen classics") << "Thé à la menthe, Crêpe, Café Atlas" << "The a la menthe, Crepe, Cafe Atlas";
    // Typographic quotes and the dash become their ASCII forms, while œ has none and vanishes.
    QTest::newRow("typographic quotes and dashes") << "l’œuf – “maison”" << "l'uf - \"maison\"";
    QTest::newRow("printable range kept") << " !09AZaz~" << " !09AZaz~";
    // Tab and line break are dropped, not turned into spaces as _wrap does.
    QTest::newRow("tab, line break, DEL") << "a\tb\nc\x7f" "d" << "abcd";
    // Control bytes go and letters stay, so an embedded cut reads as the letters "VB".
    QTest::newRow("control bytes") << QStringLiteral("\x1d\x56\x42\x00") << "VB";
    // The no-break space is dropped rather than turned into a plain space.
    QTest::newRow("no-break space") << QStringLiteral("12\u00A0h") << "12h";
    QTest::newRow("arabic") << "شاي Thé" << " The";
    // Both halves of the surrogate pair go, leaving no stray code unit.
    QTest::newRow("emoji surrogate pair") << QStringLiteral("a\U0001F600b") << "ab";
    QTest::newRow("U+011B is not ESC here either") << QStringLiteral("\u011B") << "";
}

void TestPreparationPrinter::filtersAscii()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(PreparationPrinter::ascii(text), expected);
}

void TestPreparationPrinter::sendsToEntryAddress()
{
    const QJsonObject usb{{"device_id", 7}, {"vendor_id", 1208}, {"product_id", 3587}, {"name", "TM-T20"},
                          {"manufacturer", "EPSON"}};
    // Every text field is padded with spaces, and the delivered address must carry each of them
    // trimmed.
    const QJsonObject printer{{"name", "Bar"},
                              {"connection", " usb "},
                              {"host", " 192.168.1.50 "},
                              {"port", 9101},
                              {"bluetooth_address", " 00:11:22:33:44:55 "},
                              {"usb_device", usb},
                              {"windows_printer", " EPSON TM-T20 "}};

    PreparationPrinter printerUnderTest(*m_transport, *m_clock);
    testsupport::runSync(printerUnderTest.printOn(preparationOrder(), printer, "Le Port"));
    // A ticket and a test ticket must both go to the same address.
    testsupport::runSync(printerUnderTest.testOn(printer));

    QCOMPARE(m_transport->deliveries().size(), 2);
    for (const auto &delivery : m_transport->deliveries()) {
        QCOMPARE(delivery.address.connection, QStringLiteral("usb"));
        QCOMPARE(delivery.address.host, QStringLiteral("192.168.1.50"));
        QCOMPARE(delivery.address.port, 9101);
        QCOMPARE(delivery.address.bluetoothAddress, QStringLiteral("00:11:22:33:44:55"));
        QVERIFY(delivery.address.usbDevice.has_value());
        QCOMPARE(delivery.address.usbDevice->deviceId, 7);
        QCOMPARE(delivery.address.usbDevice->vendorId, 1208);
        QCOMPARE(delivery.address.usbDevice->productId, 3587);
        QCOMPARE(delivery.address.windowsPrinter, QStringLiteral("EPSON TM-T20"));
    }
    // One ticket each, and each one whole: started by ESC @, ended by the cut.
    for (const auto &delivery : m_transport->deliveries()) {
        QVERIFY(delivery.bytes.startsWith(QByteArray("\x1b@")));
        QVERIFY(delivery.bytes.endsWith(QByteArray("\x1dVB\x00", 4)));
    }
}

void TestPreparationPrinter::mapsTransportFailure_data()
{
    QTest::addColumn<bool>("testTicket");
    QTest::addColumn<QString>("message");

    // The transport's message passes unchanged into a PreparationPrinterException, even when it is
    // empty.
    QTest::newRow("ticket, unreachable") << false << "Imprimante inaccessible.";
    QTest::newRow("ticket, no host") << false << "Adresse de l’imprimante manquante.";
    QTest::newRow("test ticket, unreachable") << true << "Imprimante inaccessible.";
    QTest::newRow("test ticket, empty message") << true << "";
}

void TestPreparationPrinter::mapsTransportFailure()
{
    QFETCH(bool, testTicket);
    QFETCH(QString, message);

    // failWith makes the fake's send fail with this exception.
    m_transport->failWith(std::make_exception_ptr(PrinterTransportException(message)));
    PreparationPrinter printerUnderTest(*m_transport, *m_clock);
    std::optional<PreparationPrinterException> error;
    if (testTicket)
        error = testsupport::runSyncExpecting<PreparationPrinterException>(printerUnderTest.testOn(kitchen()));
    else
        error = testsupport::runSyncExpecting<PreparationPrinterException>(
            printerUnderTest.printOn(preparationOrder(), kitchen(), "Le Port"));

    QVERIFY(error.has_value());
    QCOMPARE(error->message(), message);
    // The fake records the failed attempt as a delivery, so exactly one send was tried.
    QCOMPARE(m_transport->deliveries().size(), 1);
}

void TestPreparationPrinter::passesOtherFailures_data()
{
    QTest::addColumn<bool>("testTicket");
    QTest::newRow("ticket") << false;
    QTest::newRow("test ticket") << true;
}

void TestPreparationPrinter::passesOtherFailures()
{
    QFETCH(bool, testTicket);

    // A failure that is not a PrinterTransportException keeps its own type instead of becoming a
    // PreparationPrinterException.
    m_transport->failWith(std::make_exception_ptr(ChannelMissing()));
    PreparationPrinter printerUnderTest(*m_transport, *m_clock);
    std::optional<ChannelMissing> error;
    if (testTicket)
        error = testsupport::runSyncExpecting<ChannelMissing>(printerUnderTest.testOn(kitchen()));
    else
        error = testsupport::runSyncExpecting<ChannelMissing>(printerUnderTest.printOn(preparationOrder(), kitchen(), "Le Port"));
    QVERIFY(error.has_value());

    // A malformed entry fails before anything is sent, with the reader's own type error.
    const auto badWidth = testsupport::runSyncExpecting<JsonFormatException>(
        printerUnderTest.printOn(preparationOrder(), kitchen({{"width", "large"}}), "Le Port"));
    QVERIFY(badWidth.has_value());
    QCOMPARE(badWidth->key(), QStringLiteral("width"));
    const auto badName = testsupport::runSyncExpecting<JsonFormatException>(
        printerUnderTest.printOn(preparationOrder(), kitchen({{"name", 12}}), "Le Port"));
    QVERIFY(badName.has_value());
    QCOMPARE(badName->key(), QStringLiteral("name"));
    const auto badTestWidth =
        testsupport::runSyncExpecting<JsonFormatException>(printerUnderTest.testOn(kitchen({{"width", true}})));
    QVERIFY(badTestWidth.has_value());
    // Still one delivery: only the ChannelMissing attempt reached the transport, and the malformed
    // entries never did.
    QCOMPARE(m_transport->deliveries().size(), 1);
}

// clang-format on

TAVELO_TEST_GUILESS_MAIN(TestPreparationPrinter)
#include "test_preparation_printer.moc"
