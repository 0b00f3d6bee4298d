/*
 * Tests how LabelPrinter turns a waiter's order into label bytes for an ESC/POS printer and sends
 * them. renderOrder builds one text label per order line: text is transliterated to ASCII,
 * stripped of control bytes, and wrapped to a column count taken from the paper width.
 * renderArabicOrder instead draws each label as a centred raster picture, and packRaster encodes
 * that picture row by row. printOrder checks the settings, picks a renderer by language, and hands
 * the bytes to a transport at an address built from the settings, mapping transport errors to
 * LabelPrinterException. A fake transport and a fixed clock, rebuilt by init() before each test,
 * make deliveries and printed times checkable.
 */
#include "guarded_test_main.h"
#include "printing/label_printer.h"

#include "byte_piece.h"
#include "fake_printer_transport.h"
#include "fixed_clock.h"
#include "renderer_fixture.h"
#include "run_sync.h"

#include "printing/escpos_decoder.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <cstdlib>
#include <numeric>

namespace {

// The message expected for every refused configuration, in both the text and the picture
// languages.
const QString kNotConfigured = QStringLiteral("Imprimante d’étiquettes non configurée.");

// An order with one line of 2 'Café crème' with 'Lait', and the given changes.
WaiterOrder labelOrder(const QJsonObject &changes = {})
{
    const QJsonObject json{
        {"reference", "CMD-0042"},
        {"table", QJsonObject{{"name", "5"}}},
        {"waiter", QJsonObject{{"name", "Ali"}}},
        {"created_at", "2024-03-05T14:07:00"},
        {"items", QJsonArray{QJsonObject{{"name", "Café crème"}, {"quantity", 2}, {"options", QJsonArray{"Lait"}}}}}};
    // The changes are merged over the base order, so a test can null a field or replace the items.
    return WaiterOrder::fromJson(merged(json, changes));
}

// Points at the loopback host. The other connection fields keep their LabelPrinterSettings
// defaults; sendsToSettingsAddress shows the default port is 9100.
LabelPrinterSettings networkSettings(const QString &language = QStringLiteral("fr"))
{
    LabelPrinterSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.language = language;
    return settings;
}

// From ESC @ to the end of the reference line, for 'Le Port' and CMD-0042.
QByteArray labelHead(const QByteArray &restaurant = "Le Port", const QByteArray &reference = "CMD-0042")
{
    // ESC a 1 centres the head and ESC E 1/0 sets bold around the restaurant name. The reference
    // follows in plain text, and ESC a 0 returns to left alignment for the rest of the label.
    return stream({27, 64, 27, 97, 1, 27, 69, 1, restaurant, 10, 27, 69, 0, reference, 10, 27, 97, 0});
}

QByteArray rule(int columns = 32)
{
    // A dashed separator as wide as the label's text columns: 32 for 384-dot paper.
    return stream({dashes(columns), 10});
}

// The order's line as printed: bold quantity and name, then the options line if any.
QByteArray itemLines(const QByteArray &item, const QByteArray &options = {})
{
    // Bold is switched on for the quantity-and-name line and off again before the options line.
    QByteArray lines = stream({27, 69, 1, item, 10, 27, 69, 0});
    if (!options.isEmpty())
        lines += stream({options, 10});
    return lines;
}

// The closing rule and the cut.
QByteArray labelEnd(int columns = 32)
{
    // GS V 66 0 is the cut that the decoder reports as partial in printsArabicLabels.
    return rule(columns) + stream({29, 86, 66, 0});
}

// Table 5, waiter Ali and the order's time, in French.
QByteArray frenchDetails()
{
    // The time is the order's created_at shown in the clock's time zone.
    return stream({"Table : 5", 10, "Serveur : Ali", 10, "05/03/2024 14:07", 10});
}

// The worked order's label in French.
QByteArray frenchLabel()
{
    // Item and option are transliterated, so 'Café crème' prints as 'Cafe creme'.
    return labelHead() + frenchDetails() + rule() + itemLines("2x Cafe creme", "+ Lait") + labelEnd();
}

QImage rgbaImage(int width, int height, QRgb fill)
{
    // RGBA8888 stores colours without premultiplying, so the pixels set in the tests read back
    // exactly as given.
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor::fromRgba(fill));
    return image;
}

// The image of the only job of `bytes`, which must be one picture label.
PrintedImage onlyImage(const QByteArray &bytes)
{
    const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
    // Returns a default PrintedImage unless the bytes hold exactly one job with one picture, so
    // the checks that follow fail instead of reading the wrong image.
    if (jobs.size() != 1 || jobs.constFirst().images().size() != 1)
        return {};
    return jobs.constFirst().images().constFirst();
}

// Black dots of rows [top, bottom) of an image, per column.
QList<int> columnInk(const PrintedImage &image, int top, int bottom)
{
    // One counter per column, summed over the rows; an empty row range leaves every counter at
    // zero.
    QList<int> ink(image.width(), 0);
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink[x] += image.isBlack(x, y) ? 1 : 0;
    }
    return ink;
}

// Column ranges [first, last] holding ink in rows [top, bottom), split where at least `gap`
// blank columns stand between them (a space; most letters stand closer).
QList<std::pair<int, int>> inkClusters(const PrintedImage &image, int top, int bottom, int gap)
{
    const QList<int> ink = columnInk(image, top, bottom);
    QList<std::pair<int, int>> clusters;
    for (int x = 0; x < ink.size(); ++x) {
        if (ink[x] == 0)
            continue;
        // A new cluster starts when the blank run since the last inked column reaches `gap`. For
        // example, with gap 7 and ink ending at 40, ink at 48 leaves 7 blank columns and splits,
        // while ink at 47 leaves 6 and extends the cluster.
        if (clusters.isEmpty() || x - clusters.last().second - 1 >= gap)
            clusters.append({x, x});
        else
            clusters.last().second = x;
    }
    return clusters;
}

int clusterWidth(const std::pair<int, int> &cluster)
{
    // The range is inclusive, so a cluster of one column has width 1.
    return cluster.second - cluster.first + 1;
}

int blackDots(const PrintedImage &image, int top, int bottom)
{
    const QList<int> ink = columnInk(image, top, bottom);
    return std::accumulate(ink.begin(), ink.end(), 0);
}

} // namespace

class TestLabelPrinter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void printsFrenchLabel();
    void wordsFollowLanguage_data();
    void wordsFollowLanguage();
    void printsOneLabelPerLine();
    void printsOptions_data();
    void printsOptions();
    void leavesOutMissingFields_data();
    void leavesOutMissingFields();
    void printsNote_data();
    void printsNote();
    void separatorsFollowWidth_data();
    void separatorsFollowWidth();
    void transliterates_data();
    void transliterates();
    void dropsControlBytesFromData();

    void refusesUnconfiguredPrinter_data();
    void refusesUnconfiguredPrinter();
    void sendsToSettingsAddress_data();
    void sendsToSettingsAddress();
    void choosesRendererByLanguage();
    void mapsTransportFailure_data();
    void mapsTransportFailure();
    void passesOtherFailures();

    void packsRows_data();
    void packsRows();
    void appliesThresholds_data();
    void appliesThresholds();
    void rasterHeightFollowsLines_data();
    void rasterHeightFollowsLines();
    void rasterRowBytesFollowWidth_data();
    void rasterRowBytesFollowWidth();
    void drawsRightToLeftCentred();
    void keepsValuesInReadingOrder();
    void padsGlyphsOutsideTheirLines();
    void printsArabicLabels();
    void arabicDataCannotCarryCommands();
    void sendsBlankLabelWithoutPicture();

private:
    // Text label bytes for an order, with 384-dot paper and 'Le Port' unless a test passes
    // something else.
    QByteArray render(const QString &language, const WaiterOrder &order, int width = 384,
                      const QString &restaurant = QStringLiteral("Le Port"));
    // Raster bytes for `text` alone, without any label commands around them.
    QByteArray raster(const QString &text, int width);

    // Rebuilt in init() so that deliveries and failures from one test never reach the next.
    std::unique_ptr<FakePrinterTransport> m_transport;
    std::unique_ptr<FixedClock> m_clock;
};

void TestLabelPrinter::init()
{
    m_transport = std::make_unique<FakePrinterTransport>();
    // The fixed instant is read in Paris time, so printed dates depend on that zone's offset.
    m_clock = std::make_unique<FixedClock>(kRendererTestNow, QTimeZone("Europe/Paris"));
}

QByteArray TestLabelPrinter::render(const QString &language, const WaiterOrder &order, int width,
                                    const QString &restaurant)
{
    const LabelPrinter printer(*m_transport, *m_clock);
    return printer.renderOrder(language, order, restaurant, width);
}

QByteArray TestLabelPrinter::raster(const QString &text, int width)
{
    LabelPrinter printer(*m_transport, *m_clock);
    // _arabicRaster returns asynchronously, so runSync waits for its bytes.
    return runSync(printer._arabicRaster(text, width));
}

void TestLabelPrinter::printsFrenchLabel()
{
    const WaiterOrder withNote = labelOrder({{"note", "Sans sucre"}});
    // The whole stream of one label with a note: head, details, rule, bold item, options, rule,
    // note, closing rule and cut. Later tests build the same shape from the helpers.
    const QByteArray expected = stream({
        27,
        64,
        27,
        97,
        1,
        27,
        69,
        1,
        "Le Port",
        10,
        27,
        69,
        0,
        "CMD-0042",
        10,
        27,
        97,
        0,
        "Table : 5",
        10,
        "Serveur : Ali",
        10,
        "05/03/2024 14:07",
        10,
        "--------------------------------",
        10,
        27,
        69,
        1,
        "2x Cafe creme",
        10,
        27,
        69,
        0,
        "+ Lait",
        10,
        "--------------------------------",
        10,
        "Note : Sans sucre",
        10,
        "--------------------------------",
        10,
        29,
        86,
        66,
        0,
    });

    QCOMPARE(render("fr", withNote), expected);
}

void TestLabelPrinter::wordsFollowLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("waiterLine");

    // Only the exact code "en" selects English; other codes, an empty code and "EN" fall back to
    // French.
    QTest::newRow("fr") << "fr" << QByteArray("Serveur : Ali");
    QTest::newRow("en") << "en" << QByteArray("Waiter : Ali");
    QTest::newRow("es falls back to French") << "es" << QByteArray("Serveur : Ali");
    QTest::newRow("de falls back to French") << "de" << QByteArray("Serveur : Ali");
    QTest::newRow("empty falls back to French") << "" << QByteArray("Serveur : Ali");
    QTest::newRow("codes are exact: EN") << "EN" << QByteArray("Serveur : Ali");
}

void TestLabelPrinter::wordsFollowLanguage()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, waiterLine);

    // "Table" and "Note" are the same words in French and English.
    const QByteArray expected = labelHead() + stream({"Table : 5", 10, waiterLine, 10, "05/03/2024 14:07", 10}) + rule()
        + itemLines("2x Cafe creme", "+ Lait") + rule() + stream({"Note : Sans sucre", 10}) + labelEnd();
    QCOMPARE(render(language, labelOrder({{"note", "Sans sucre"}})), expected);
}

void TestLabelPrinter::printsOneLabelPerLine()
{
    // Three order lines give three complete labels. Each repeats the head and details and has its
    // own cut, and the decoder counts them as three jobs.
    const QJsonArray items{QJsonObject{{"name", "Thé"}, {"quantity", 4}},
                           QJsonObject{{"name", "Eau"}, {"quantity", 1}, {"options", QJsonArray{"Fraîche"}}},
                           QJsonObject{{"name", "Jus"}, {"quantity", 12}}};
    const QByteArray bytes = render("fr", labelOrder({{"items", items}}));

    const QByteArray details = frenchDetails() + rule();
    const QByteArray expected = labelHead() + details + itemLines("4x The") + labelEnd() + labelHead() + details
        + itemLines("1x Eau", "+ Fraiche") + labelEnd() + labelHead() + details + itemLines("12x Jus") + labelEnd();
    QCOMPARE(bytes, expected);
    QCOMPARE(EscPosDecoder::decode(bytes).size(), 3);

    // An order with no lines produces no bytes at all, not an empty label.
    QCOMPARE(render("fr", labelOrder({{"items", QJsonArray()}})), QByteArray());
}

void TestLabelPrinter::printsOptions_data()
{
    QTest::addColumn<QJsonArray>("options");
    QTest::addColumn<QByteArray>("expected"); // the item's lines

    // Options are joined with ", " after a "+ " prefix and transliterated. Long lists wrap at
    // spaces to 32 columns: '+ Sauce piquante servie a part,' is 31 characters, adding ' Pain'
    // would make 36, so the line breaks there.
    QTest::newRow("none") << QJsonArray() << itemLines("1x Tajine");
    QTest::newRow("one") << QJsonArray{"Sans sel"} << itemLines("1x Tajine", "+ Sans sel");
    QTest::newRow("joined, transliterated")
        << QJsonArray{"Sans sucre", "Crème", "À part"} << itemLines("1x Tajine", "+ Sans sucre, Creme, A part");
    // Lines wrap at word boundaries to the label's columns; the printer would cut words.
    QTest::newRow("long, wrapped at words")
        << QJsonArray{"Sauce piquante servie à part", "Pain complet grillé", "Sans oignons"}
        << itemLines("1x Tajine")
            + stream({"+ Sauce piquante servie a part,", 10, "Pain complet grille, Sans", 10, "oignons", 10});
}

void TestLabelPrinter::printsOptions()
{
    QFETCH(QJsonArray, options);
    QFETCH(QByteArray, expected);

    // A single order line carrying the row's options; the details and rule are the fixed French
    // ones.
    const QJsonArray items{QJsonObject{{"name", "Tajine"}, {"quantity", 1}, {"options", options}}};
    const QByteArray details = frenchDetails() + rule();
    QCOMPARE(render("fr", labelOrder({{"items", items}})), labelHead() + details + expected + labelEnd());
}

void TestLabelPrinter::leavesOutMissingFields_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QByteArray>("expected"); // between the head and the item

    // The table and waiter lines are each left out when their name is missing or empty, while the
    // time line stays in every row.
    const QByteArray time = stream({"05/03/2024 14:07", 10});

    QTest::newRow("no table, no waiter") << QJsonObject{{"table", QJsonValue::Null}, {"waiter", QJsonValue::Null}}
                                         << time + rule();
    QTest::newRow("empty table name, waiter without name")
        << QJsonObject{{"table", QJsonObject{{"name", ""}}}, {"waiter", QJsonObject{{"id", 3}}}} << time + rule();
    QTest::newRow("empty waiter name") << QJsonObject{{"waiter", QJsonObject{{"name", ""}}}}
                                       << stream({"Table : 5", 10}) + time + rule();
    // Without created_at, the label prints the clock's current time instead.
    QTest::newRow("no date prints the clock's time")
        << QJsonObject{{"created_at", QJsonValue::Null}}
        << stream({"Table : 5", 10, "Serveur : Ali", 10, "01/01/2025 00:59", 10}) + rule();
    // 23:30 UTC on 1 July is 01:30 on 2 July in Paris summer time (UTC+2), so the date moves to
    // the next day as well.
    QTest::newRow("instant in UTC prints in the clock's zone")
        << QJsonObject{{"created_at", "2024-07-01T23:30:00Z"}}
        << stream({"Table : 5", 10, "Serveur : Ali", 10, "02/07/2024 01:30", 10}) + rule();
}

void TestLabelPrinter::leavesOutMissingFields()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QByteArray, expected);

    QCOMPARE(render("fr", labelOrder(changes)),
             labelHead() + expected + itemLines("2x Cafe creme", "+ Lait") + labelEnd());
}

void TestLabelPrinter::printsNote_data()
{
    QTest::addColumn<QJsonValue>("note");
    QTest::addColumn<QByteArray>("expected"); // between the options and the closing rule

    // A null, empty or whitespace-only note prints neither the note line nor the rule before it.
    QTest::newRow("none") << QJsonValue(QJsonValue::Null) << QByteArray();
    QTest::newRow("empty") << QJsonValue("") << QByteArray();
    QTest::newRow("only whitespace") << QJsonValue(" \n\t ") << QByteArray();
    // Runs of whitespace are trimmed and collapsed before wrapping.
    QTest::newRow("whitespace collapses in the wrapping")
        << QJsonValue("  Sans sel  ") << rule() + stream({"Note : Sans sel", 10});
    QTest::newRow("line break separates words")
        << QJsonValue("Sans sel,\nbien cuit") << rule() + stream({"Note : Sans sel, bien cuit", 10});
    // 'Note : Merci de servir le plat' is 30 characters; adding ' principal' would make 40, past
    // the 32 columns, so the line breaks before it.
    QTest::newRow("long note wraps between words, not inside one")
        << QJsonValue("Merci de servir le plat principal pour la table, svp")
        << rule() + stream({"Note : Merci de servir le plat", 10, "principal pour la table, svp", 10});
    // A word longer than the columns gets a line of its own, unbroken, and the prefix is left
    // alone on the line above.
    QTest::newRow("a word longer than the label stands alone")
        << QJsonValue("Supplementfromagemozzarellaburrata ok")
        << rule() + stream({"Note :", 10, "Supplementfromagemozzarellaburrata", 10, "ok", 10});
}

void TestLabelPrinter::printsNote()
{
    QFETCH(QJsonValue, note);
    QFETCH(QByteArray, expected);

    QCOMPARE(render("fr", labelOrder({{"note", note}})),
             labelHead() + frenchDetails() + rule() + itemLines("2x Cafe creme", "+ Lait") + expected + labelEnd());
}

void TestLabelPrinter::separatorsFollowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");

    // The rows match width / 12 kept between 20 and 48. 384 gives 32 and 300 gives 25; 200 gives
    // 16, raised to 20; 0 gives 20; 1000 gives 83, lowered to 48.
    QTest::newRow("384") << 384 << 32;
    QTest::newRow("576") << 576 << 48;
    QTest::newRow("200") << 200 << 20;
    QTest::newRow("0") << 0 << 20;
    QTest::newRow("300") << 300 << 25;
    QTest::newRow("1000") << 1000 << 48;
}

void TestLabelPrinter::separatorsFollowWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);

    const QByteArray expected = labelHead() + frenchDetails() + rule(columns) + itemLines("2x Cafe creme", "+ Lait")
        + rule(columns) + stream({"Note : Vite", 10}) + labelEnd(columns);
    QCOMPARE(render("fr", labelOrder({{"note", "Vite"}}), width), expected);
}

void TestLabelPrinter::transliterates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Every entry of the table, row by row.
    QTest::newRow("a") << "àáâãäå"
                       << "aaaaaa";
    QTest::newRow("c") << "ç"
                       << "c";
    QTest::newRow("e") << "èéêë"
                       << "eeee";
    QTest::newRow("i") << "ìíîï"
                       << "iiii";
    QTest::newRow("n") << "ñ"
                       << "n";
    QTest::newRow("o") << "òóôõö"
                       << "ooooo";
    QTest::newRow("u") << "ùúûü"
                       << "uuuu";
    QTest::newRow("y") << "ýÿ"
                       << "yy";
    QTest::newRow("A") << "ÀÁÂÃÄÅ"
                       << "AAAAAA";
    QTest::newRow("C") << "Ç"
                       << "C";
    QTest::newRow("E") << "ÈÉÊË"
                       << "EEEE";
    QTest::newRow("I") << "ÌÍÎÏ"
                       << "IIII";
    QTest::newRow("N") << "Ñ"
                       << "N";
    QTest::newRow("O") << "ÒÓÔÕÖ"
                       << "OOOOO";
    QTest::newRow("U") << "ÙÚÛÜ"
                       << "UUUU";
    QTest::newRow("Y") << "Ý"
                       << "Y";
    QTest::newRow("single quotes") << QStringLiteral("\u2019\u2018") << "''";
    QTest::newRow("double quotes") << QStringLiteral("\u201C\u201D") << "\"\"";
    QTest::newRow("dashes") << QStringLiteral("\u2013\u2014") << "--";

    QTest::newRow("dessert") << "Crème brûlée"
                             << "Creme brulee";
    QTest::newRow("phrase") << QStringLiteral("Thé à la menthe \u2013 l\u2019été") << "The a la menthe - l'ete";
    QTest::newRow("printable ASCII kept") << " !\"09:AZaz~"
                                          << " !\"09:AZaz~";
    // Characters without an entry, such as Œ, ß, æ, ø and Ÿ, are dropped rather than approximated.
    QTest::newRow("letters outside the table dropped") << "Œuf ßæøŸ"
                                                       << "uf ";
    // Control characters, tab, line break and DEL among them, are removed.
    QTest::newRow("tab, line break, DEL dropped") << "a\tb\nc\x7f"
                                                     "d"
                                                  << "abcd";
    QTest::newRow("no-break space dropped") << QStringLiteral("12\u00A0h") << "12h";
    QTest::newRow("arabic dropped") << "شاي Thé"
                                    << " The";
    // A character outside the basic plane is dropped whole, leaving no half of its surrogate pair.
    QTest::newRow("emoji dropped whole") << QStringLiteral("a\U0001F600b") << "ab";
    // U+011B has 0x1B, the ESC byte, as its low byte. It must be removed rather than reduced to
    // that byte.
    QTest::newRow("U+011B is dropped, not ESC") << QStringLiteral("a\u011Bb") << "ab";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLabelPrinter::transliterates()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // _ascii gives the cleaned string, and _text the bytes sent, which must equal that string's
    // Latin-1 form.
    QCOMPARE(LabelPrinter::_ascii(text), expected);
    QCOMPARE(LabelPrinter::_text(text).bytes(), expected.toLatin1());
}

void TestLabelPrinter::dropsControlBytesFromData()
{
    // Name, option, reference, note and restaurant carry ESC, GS and DLE sequences, NULs, and
    // characters whose low byte is a control code. Only printable ASCII survives: the name keeps
    // 'Th', 'p', 'V', 'B' as 'ThpVB', and 'ú' in the note becomes 'u'.
    const QJsonArray items{QJsonObject{{"name", QStringLiteral("Th\x1b\x70\u011B\u010A\x1d\x56\x42\x00")},
                                       {"quantity", 1},
                                       {"options", QJsonArray{QStringLiteral("\x10\x14\x01\x00\x05Lait")}}}};
    const WaiterOrder order = labelOrder({{"items", items},
                                          {"reference", QStringLiteral("CMD\x1b@1")},
                                          {"note", QStringLiteral("\x1b@\x1b\x70\x00\x19\xfa")}});
    const QByteArray bytes = render("fr", order, 384, QStringLiteral("Le\x1d\x56\x42\x00Port\u011B"));

    const QByteArray expected = labelHead("LeVBPort", "CMD@1") + frenchDetails() + rule()
        + itemLines("1x ThpVB", "+ Lait") + rule() + stream({"Note : @pu", 10}) + labelEnd();
    QCOMPARE(bytes, expected);
    // Only the label's own cut and initialisation, and no drawer kick at all.
    QCOMPARE(bytes.count(QByteArray("\x1d\x56", 2)), 1);
    QCOMPARE(bytes.count(QByteArray("\x1b@", 2)), 1);
    QVERIFY(!bytes.contains(QByteArray("\x1b\x70", 2)));
    QVERIFY(!bytes.contains(QByteArray("\x10\x14", 2)));
}

void TestLabelPrinter::refusesUnconfiguredPrinter_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("bluetoothAddress");
    QTest::addColumn<QString>("windowsPrinter");

    // Each row blanks the one field its connection needs while the other fields are filled. Spaces
    // count as blank, an unknown connection with no host is refused, and usb has no device set.
    QTest::newRow("network, no host") << "network"
                                      << ""
                                      << "00:11:22:33:44:55"
                                      << "EPSON";
    QTest::newRow("network, host of spaces") << "network"
                                             << "   "
                                             << ""
                                             << "";
    QTest::newRow("unknown connection, no host") << "serial"
                                                 << ""
                                                 << ""
                                                 << "";
    QTest::newRow("bluetooth, blank address") << "bluetooth"
                                              << "10.0.0.2"
                                              << "  "
                                              << "";
    QTest::newRow("windows, blank printer") << "windows"
                                            << "10.0.0.2"
                                            << ""
                                            << " ";
    QTest::newRow("usb, no device") << "usb"
                                    << "10.0.0.2"
                                    << "00:11:22:33:44:55"
                                    << "EPSON";
}

void TestLabelPrinter::refusesUnconfiguredPrinter()
{
    QFETCH(QString, connection);
    QFETCH(QString, host);
    QFETCH(QString, bluetoothAddress);
    QFETCH(QString, windowsPrinter);

    // Both the text language and the picture language must refuse before anything is sent.
    for (const QString &language : QStringList{"fr", "ar"}) {
        LabelPrinterSettings settings = networkSettings(language);
        settings.connection = connection;
        settings.host = host;
        settings.bluetoothAddress = bluetoothAddress;
        settings.windowsPrinter = windowsPrinter;

        LabelPrinter printer(*m_transport, *m_clock);
        const auto error =
            runSyncExpecting<LabelPrinterException>(printer.printOrder(labelOrder(), "Le Port", settings));
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), kNotConfigured);
    }
    QVERIFY(m_transport->deliveries().isEmpty());
}

void TestLabelPrinter::sendsToSettingsAddress_data()
{
    QTest::addColumn<LabelPrinterSettings>("settings");
    QTest::addColumn<PrinterAddress>("address");

    const UsbPrinterDevice device{7, 1208, 3587, QStringLiteral("TM-T20"), QStringLiteral("EPSON")};
    LabelPrinterSettings usb = networkSettings();
    usb.connection = QStringLiteral("usb");
    usb.host = QStringLiteral("192.168.1.50");
    usb.port = 9101;
    usb.bluetoothAddress = QStringLiteral("00:11:22:33:44:55");
    usb.bluetoothName = QStringLiteral("Printer-BT");
    usb.usbDevice = device;
    usb.windowsPrinter = QStringLiteral("EPSON TM-T20");
    // Every settings field is copied into the address, even fields the chosen connection does not
    // use.
    QTest::newRow("every field") << usb << PrinterAddress{"usb",  "192.168.1.50", 9101, "00:11:22:33:44:55",
                                                          device, "EPSON TM-T20"};

    LabelPrinterSettings network = networkSettings();
    network.port = 9200;
    // Fields never set stay empty, with no USB device.
    QTest::newRow("network") << network << PrinterAddress{"network", "127.0.0.1", 9200, "", std::nullopt, ""};

    LabelPrinterSettings bluetooth = networkSettings();
    bluetooth.connection = QStringLiteral("bluetooth");
    bluetooth.host.clear();
    bluetooth.bluetoothAddress = QStringLiteral("AA:BB:CC:DD:EE:FF");
    // The port keeps its default of 9100 even with the host cleared.
    QTest::newRow("bluetooth") << bluetooth
                               << PrinterAddress{"bluetooth", "", 9100, "AA:BB:CC:DD:EE:FF", std::nullopt, ""};

    LabelPrinterSettings windows = networkSettings();
    windows.connection = QStringLiteral("windows");
    windows.windowsPrinter = QStringLiteral("Etiquettes");
    QTest::newRow("windows") << windows << PrinterAddress{"windows", "127.0.0.1", 9100, "", std::nullopt, "Etiquettes"};
}

void TestLabelPrinter::sendsToSettingsAddress()
{
    QFETCH(LabelPrinterSettings, settings);
    QFETCH(PrinterAddress, address);

    LabelPrinter printer(*m_transport, *m_clock);
    runSync(printer.printOrder(labelOrder(), "Le Port", settings));

    QCOMPARE(m_transport->deliveries().size(), 1);
    // The bytes are the plain French label whatever the connection, so the address does not change
    // the rendering.
    QVERIFY(m_transport->deliveries().constFirst().address == address);
    QCOMPARE(m_transport->deliveries().constFirst().bytes, frenchLabel());
}

void TestLabelPrinter::choosesRendererByLanguage()
{
    LabelPrinter printer(*m_transport, *m_clock);
    runSync(printer.printOrder(labelOrder(), "Le Port", networkSettings("en")));
    QCOMPARE(m_transport->onlyBytes(),
             labelHead() + stream({"Table : 5", 10, "Waiter : Ali", 10, "05/03/2024 14:07", 10}) + rule()
                 + itemLines("2x Cafe creme", "+ Lait") + labelEnd());

    // "ar" draws the label: a picture as wide as the paper, and no text at all. The font size
    // of the settings is the backend's, so it changes nothing here.
    init();
    LabelPrinterSettings arabic = networkSettings("ar");
    arabic.width = 576;
    arabic.arabicFontSize = 72;
    LabelPrinter arabicPrinter(*m_transport, *m_clock);
    runSync(arabicPrinter.printOrder(labelOrder(), "Le Port", arabic));
    arabic.arabicFontSize = 8;
    // The second print uses font size 8, and its bytes must be identical to those printed with
    // size 72.
    runSync(arabicPrinter.printOrder(labelOrder(), "Le Port", arabic));

    QCOMPARE(m_transport->deliveries().size(), 2);
    const QByteArray bytes = m_transport->deliveries().constFirst().bytes;
    QCOMPARE(m_transport->deliveries().constLast().bytes, bytes);
    const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.constFirst().images().size(), 1);
    QCOMPARE(jobs.constFirst().images().constFirst().width(), 576);
    QVERIFY(jobs.constFirst().lines().isEmpty());
}

void TestLabelPrinter::mapsTransportFailure_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");

    QTest::newRow("text, unreachable") << "fr"
                                       << "Imprimante inaccessible.";
    QTest::newRow("text, no host") << "en"
                                   << "Adresse de l’imprimante manquante.";
    QTest::newRow("picture, unreachable") << "ar"
                                          << "Imprimante inaccessible.";
    // An empty transport message is passed on empty, not replaced.
    QTest::newRow("empty message") << "fr"
                                   << "";
}

void TestLabelPrinter::mapsTransportFailure()
{
    QFETCH(QString, language);
    QFETCH(QString, message);

    // Every send on the fake now fails with a transport error carrying `message`.
    m_transport->failWith(std::make_exception_ptr(PrinterTransportException(message)));
    LabelPrinter printer(*m_transport, *m_clock);
    const auto error =
        runSyncExpecting<LabelPrinterException>(printer.printOrder(labelOrder(), "Le Port", networkSettings(language)));

    QVERIFY(error.has_value());
    QCOMPARE(error->message(), message);
    // The fake still records the failed send, so exactly one attempt was made and the error came
    // from it.
    QCOMPARE(m_transport->deliveries().size(), 1);
}

void TestLabelPrinter::passesOtherFailures()
{
    m_transport->failWith(std::make_exception_ptr(ChannelMissing()));
    LabelPrinter printer(*m_transport, *m_clock);
    // Errors other than transport errors reach the caller with their own type.
    const auto error = runSyncExpecting<ChannelMissing>(printer.printOrder(labelOrder(), "Le Port", networkSettings()));
    QVERIFY(error.has_value());
}

void TestLabelPrinter::packsRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("blackColumns");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("row"); // every row of the picture

    // GS v 0 with mode 0, then bytes per row and height in rows, each as low byte then high byte.
    // 384 dots need 48 bytes per row, 385 need 49, and every picture here is 3 rows.
    const QByteArray header384 = stream({29, 118, 48, 0, 48, 0, 3, 0});
    const QByteArray header385 = stream({29, 118, 48, 0, 49, 0, 3, 0});
    QList<int> everyColumn384(384);
    std::iota(everyColumn384.begin(), everyColumn384.end(), 0);
    QList<int> everyColumn385 = everyColumn384;
    everyColumn385.append(384);

    QTest::newRow("384, white") << 384 << QList<int>() << header384 << QByteArray(48, '\0');
    QTest::newRow("384, black") << 384 << everyColumn384 << header384 << QByteArray(48, '\xff');
    // Columns map to bits from the top bit down: column 0 is 0x80 of byte 0, column 9 is 0x40 of
    // byte 1, and column 383 is 0x01 of byte 47.
    QTest::newRow("384, leftmost dot is the top bit")
        << 384 << QList<int>{0, 9, 383} << header384 << stream({0x80, 0x40}) + QByteArray(45, '\0') + stream({0x01});
    // Width 385 adds a 49th byte whose seven unused low bits stay zero.
    QTest::newRow("385, black: last byte has only its top bit")
        << 385 << everyColumn385 << header385 << QByteArray(48, '\xff') + stream({0x80});
    QTest::newRow("385, only the last dot")
        << 385 << QList<int>{384} << header385 << QByteArray(48, '\0') + stream({0x80});
    // 12 dots need 2 bytes: columns 1 and 2 give 0x40|0x20 = 0x60, and columns 8 and 11 give
    // 0x80|0x10 = 0x90.
    QTest::newRow("12, one and a half bytes")
        << 12 << QList<int>{1, 2, 8, 11} << stream({29, 118, 48, 0, 2, 0, 3, 0}) << stream({0x60, 0x90});
    // 2100 dots need 263 bytes, written as 7 then 1 (7 + 256). Column 2099 is bit 3 of byte 262,
    // which is 0x10.
    QTest::newRow("2100, two bytes of row length")
        << 2100 << QList<int>{2099} << stream({29, 118, 48, 0, 7, 1, 3, 0}) << QByteArray(262, '\0') + stream({0x10});
}

void TestLabelPrinter::packsRows()
{
    QFETCH(int, width);
    QFETCH(QList<int>, blackColumns);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, row);

    // Three identical rows, so the expected output is the header followed by the row three times.
    QImage image = rgbaImage(width, 3, qRgba(255, 255, 255, 255));
    for (int y = 0; y < image.height(); ++y) {
        for (const int x : blackColumns)
            image.setPixel(x, y, qRgba(0, 0, 0, 255));
    }
    QCOMPARE(LabelPrinter::packRaster(image), header + row + row + row);
}

void TestLabelPrinter::appliesThresholds_data()
{
    QTest::addColumn<QRgb>("pixel"); // not premultiplied
    QTest::addColumn<bool>("black");

    // The luminance in the row names matches weights 0.299, 0.587 and 0.114; for example 0.299*128
    // + 0.587*128 + 0.114*127 = 127.886. A dot is black only when that value is below 128 and its
    // alpha is above 128.
    QTest::newRow("black") << qRgba(0, 0, 0, 255) << true;
    QTest::newRow("white") << qRgba(255, 255, 255, 255) << false;
    QTest::newRow("grey 127") << qRgba(127, 127, 127, 255) << true;
    QTest::newRow("grey 128 is not below 128") << qRgba(128, 128, 128, 255) << false;
    QTest::newRow("luminance 127.886") << qRgba(128, 128, 127, 255) << true;
    QTest::newRow("green 218: 127.966") << qRgba(0, 218, 0, 255) << true;
    QTest::newRow("green 219: 128.553") << qRgba(0, 219, 0, 255) << false;
    QTest::newRow("red: 76.2") << qRgba(255, 0, 0, 255) << true;
    QTest::newRow("blue: 29.1") << qRgba(0, 0, 255, 255) << true;
    QTest::newRow("magenta: 105.3") << qRgba(255, 0, 255, 255) << true;
    QTest::newRow("yellow: 225.9") << qRgba(255, 255, 0, 255) << false;
    QTest::newRow("alpha 129") << qRgba(0, 0, 0, 129) << true;
    QTest::newRow("alpha 128 is not above 128") << qRgba(0, 0, 0, 128) << false;
    QTest::newRow("transparent") << qRgba(0, 0, 0, 0) << false;
}

void TestLabelPrinter::appliesThresholds()
{
    QFETCH(QRgb, pixel);
    QFETCH(bool, black);

    // A white frame around the tested dot at (3, 1); the rows are 1 byte wide.
    QImage image = rgbaImage(8, 3, qRgba(255, 255, 255, 255));
    image.setPixel(3, 1, pixel);
    QCOMPARE(image.pixel(3, 1), pixel);

    const QByteArray row = black ? stream({0x10}) : stream({0});
    // Header of 1 byte per row and 3 rows. The tested dot at column 3 of the middle row is bit
    // 0x10; the rows around it stay 0.
    QCOMPARE(LabelPrinter::packRaster(image), stream({29, 118, 48, 0, 1, 0, 3, 0, 0}) + row + stream({0}));
}

void TestLabelPrinter::rasterHeightFollowsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("heightBytes");

    // Lines of 25 dots (1.25 times the 20-dot font); a final line break leaves an empty line.
    QTest::newRow("one line") << "CMD-0042" << stream({25, 0});
    QTest::newRow("empty text is one line") << "" << stream({25, 0});
    QTest::newRow("two lines, the last one empty") << "CMD-0042\n" << stream({50, 0});
    QTest::newRow("three lines") << "Le Port\nCMD-0042\n05/03/2024 14:07" << stream({75, 0});
    QTest::newRow("arabic line") << "الطاولة : 5" << stream({25, 0});
    // At 384 dots the two 12-letter words do not fit on one line, so they wrap at the space into
    // two lines of 25 dots.
    QTest::newRow("a line too long for the paper wraps at a space") << "MMMMMMMMMMMM MMMMMMMMMMMM" << stream({50, 0});
    // 200 line breaks make 201 lines, or 5025 dots. That is capped to 4096, written as 0x00 then
    // 0x10.
    QTest::newRow("200 lines are cut at 4096 dots") << QString(200, u'\n') << stream({0x00, 0x10});
}

void TestLabelPrinter::rasterHeightFollowsLines()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, heightBytes);

    const QByteArray bytes = raster(text, 384);
    // The first six bytes fix 384 dots as 48 bytes per row; only the two height bytes vary.
    QCOMPARE(bytes.left(8), stream({29, 118, 48, 0, 48, 0}) + heightBytes);
    const int height =
        static_cast<unsigned char>(heightBytes.at(0)) + 256 * static_cast<unsigned char>(heightBytes.at(1));
    // Eight header bytes plus 48 per row, so one line gives 8 + 48 * 25 = 1208 bytes.
    QCOMPARE(bytes.size(), 8 + 48 * height);
}

void TestLabelPrinter::rasterRowBytesFollowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("rowBytes");

    QTest::newRow("384") << 384 << stream({48, 0});
    QTest::newRow("385") << 385 << stream({49, 0});
    QTest::newRow("576") << 576 << stream({72, 0});
    QTest::newRow("200") << 200 << stream({25, 0});
}

void TestLabelPrinter::rasterRowBytesFollowWidth()
{
    QFETCH(int, width);
    QFETCH(QByteArray, rowBytes);

    // One Arabic line and one Latin line, so the picture is 50 dots tall whatever the width.
    const QByteArray bytes = raster(QStringLiteral("شاي بالنعناع\nCafé crème"), width);
    QCOMPARE(bytes.left(8), stream({29, 118, 48, 0}) + rowBytes + stream({50, 0}));

    const PrintedImage image = onlyImage(bytes);
    QCOMPARE(image.height, 50);
    // More than 100 black dots in each line shows that both scripts were drawn.
    QVERIFY(blackDots(image, 0, 25) > 100);
    QVERIFY(blackDots(image, 25, 50) > 100);
    // The dots past the paper's width stay white.
    for (int y = 0; y < image.height; ++y) {
        for (int x = width; x < image.width(); ++x)
            QVERIFY2(!image.isBlack(x, y), qPrintable(QString("dot %1,%2").arg(x).arg(y)));
    }
}

void TestLabelPrinter::drawsRightToLeftCentred()
{
    // 'lll' then tatweels (Arabic, drawn as a flat stroke on the baseline). In a right-to-left
    // line the first characters stand at the right: the tall letters right of the flat stroke.
    const PrintedImage image = onlyImage(raster(QStringLiteral("lll \u0640\u0640\u0640\u0640\u0640\u0640"), 384));
    QCOMPARE(image.width(), 384);
    QCOMPARE(image.height, 25);

    const QList<int> ink = columnInk(image, 0, image.height);
    int left = -1;
    int right = -1;
    int tallLeft = -1;
    int flatRight = -1;
    for (int x = 0; x < ink.size(); ++x) {
        if (ink[x] == 0)
            continue;
        if (left < 0)
            left = x;
        right = x;
        // Columns with 10 or more dots belong to the tall letters, and those with at most 4 to the
        // flat stroke.
        if (ink[x] >= 10 && tallLeft < 0)
            tallLeft = x;
        if (ink[x] <= 4)
            flatRight = x;
    }
    QVERIFY(left >= 0);
    QVERIFY(tallLeft >= 0);
    QVERIFY(flatRight >= 0);
    // The last flat column must lie left of the first tall one, because the text's first
    // characters stand at the right.
    QVERIFY2(flatRight < tallLeft,
             qPrintable(QString("flat stroke up to %1, letters from %2").arg(flatRight).arg(tallLeft)));
    // Centred: as much paper on either side.
    const int leftMargin = left;
    const int rightMargin = image.width() - 1 - right;
    QVERIFY2(std::abs(leftMargin - rightMargin) <= 3, qPrintable(QString("%1 / %2").arg(leftMargin).arg(rightMargin)));
}

void TestLabelPrinter::keepsValuesInReadingOrder()
{
    // In a right-to-left line a bare date would read '14:07 05/03/2024' and a table '5 bis'
    // would read 'bis 5'; each value must keep its own order.
    LabelPrinter printer(*m_transport, *m_clock);
    // A table name with its own space, to show its two words keep their order.
    const WaiterOrder order = labelOrder({{"table", QJsonObject{{"name", "5 bis"}}}});
    const PrintedImage image = onlyImage(runSync(printer.renderArabicOrder(order, "Le Port", 384)));
    QVERIFY(image.height > 0);

    // Line 5: '05/03/2024' left of '14:07' (the space is the only gap of 7 blank dots).
    const auto dateParts = inkClusters(image, 100, 125, 7);
    // Two clusters, date and time: the wider one, '05/03/2024', must be the left one.
    QCOMPARE(dateParts.size(), 2);
    QVERIFY2(
        clusterWidth(dateParts.at(0)) > clusterWidth(dateParts.at(1)),
        qPrintable(QString("%1 then %2 dots").arg(clusterWidth(dateParts.at(0))).arg(clusterWidth(dateParts.at(1)))));

    // Line 3: '5 bis' left of ' : ' and the word for table, so the narrow '5' comes first.
    const auto tableParts = inkClusters(image, 50, 75, 5);
    // Rows 50 to 75 are the third line. It needs at least three clusters, and the narrow '5' must
    // come before the wider 'bis'.
    QVERIFY(tableParts.size() >= 3);
    QVERIFY2(
        clusterWidth(tableParts.at(0)) < clusterWidth(tableParts.at(1)),
        qPrintable(QString("%1 then %2 dots").arg(clusterWidth(tableParts.at(0))).arg(clusterWidth(tableParts.at(1)))));
}

void TestLabelPrinter::padsGlyphsOutsideTheirLines()
{
    // Stacked accents rise above the line's 25 dots, stacked dots below fall under it: the
    // picture grows instead of cutting them.
    const PrintedImage image = onlyImage(raster(QStringLiteral("A\u0301\u0301\u0301 g\u0323\u0323\u0323"), 384));
    QVERIFY(image.height > 25);
    // Blank first and last rows show the padding reaches past the ink instead of cutting through
    // it.
    QCOMPARE(blackDots(image, 0, 1), 0);
    QCOMPARE(blackDots(image, image.height - 1, image.height), 0);
    int inkedRows = 0;
    for (int y = 0; y < image.height; ++y)
        inkedRows += blackDots(image, y, y + 1) > 0 ? 1 : 0;
    QVERIFY2(inkedRows > 25, qPrintable(QString::number(inkedRows)));
}

void TestLabelPrinter::printsArabicLabels()
{
    const QJsonArray items{
        QJsonObject{{"name", "شاي بالنعناع"}, {"quantity", 2}, {"options", QJsonArray{"بدون سكر", "Citron"}}},
        QJsonObject{{"name", "Café crème"}, {"quantity", 1}}, QJsonObject{{"name", "طاجين دجاج"}, {"quantity", 4}}};
    const WaiterOrder order = labelOrder({{"items", items}, {"note", "Sans sel"}});
    LabelPrinter printer(*m_transport, *m_clock);
    // An Arabic restaurant name, and three order lines mixing Arabic and Latin text.
    const QByteArray bytes = runSync(printer.renderArabicOrder(order, "مطعم الميناء", 384));

    const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
    // Three order lines give three picture labels.
    QCOMPARE(jobs.size(), 3);
    // Restaurant, reference, table, waiter, date, rule, item, [options], rule, note, and the
    // empty line after the last line break.
    const QList<int> lineCounts{11, 10, 10};
    for (int i = 0; i < jobs.size(); ++i) {
        const PrintedJob &job = jobs.at(i);
        // Each label starts with ESC @ and centring, then a GS v 0 picture of 48 bytes per row,
        // and ends with two line feeds and the partial cut.
        QVERIFY(job.rawBytes().startsWith(stream({27, 64, 27, 97, 1, 29, 118, 48, 0, 48, 0})));
        QVERIFY(job.rawBytes().endsWith(stream({10, 10, 29, 86, 66, 0})));
        QVERIFY(job.lines().isEmpty());
        QVERIFY(job.unknownCommands().isEmpty());
        QCOMPARE(job.cut(), PrintedJob::CutKind::Partial);
        QCOMPARE(job.feedLines(), 2);
        QCOMPARE(job.images().size(), 1);

        const PrintedImage image = job.images().constFirst();
        QCOMPARE(image.alignment, PrintAlignment::Centre);
        QCOMPARE(image.width(), 384);
        const int lines = lineCounts.at(i);
        // Each line is 25 dots tall, so 11 lines make 275 rows and 48 * 275 bytes of dots.
        QCOMPARE(image.height, 25 * lines);
        QCOMPARE(image.bits.size(), 48 * image.height);
        // Every line is drawn except the empty last one.
        for (int line = 0; line < lines - 1; ++line)
            QVERIFY2(blackDots(image, 25 * line, 25 * (line + 1)) > 30, qPrintable(QString("line %1").arg(line)));
        QCOMPARE(blackDots(image, 25 * (lines - 1), 25 * lines), 0);
    }
    // The picture is built from the line it labels.
    QVERIFY(jobs.at(1).images().constFirst() != jobs.at(2).images().constFirst());
}

void TestLabelPrinter::arabicDataCannotCarryCommands()
{
    const QJsonArray items{QJsonObject{{"name", QStringLiteral("شاي\x1b\x70\u011B\x1d\x56\x42\x00")}, {"quantity", 1}}};
    const WaiterOrder order = labelOrder({{"items", items}, {"note", QStringLiteral("\x10\x14\x01\x00\x05")}});
    LabelPrinter printer(*m_transport, *m_clock);
    // Text in the picture path is drawn, never sent. Control characters can yield no commands, so
    // the decoder finds no text, no drawer pulse and no unknown command.
    const QByteArray bytes = runSync(printer.renderArabicOrder(order, QStringLiteral("Le\x1d\x56\x42\x00Port"), 384));

    const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.constFirst().images().size(), 1);
    QVERIFY(jobs.constFirst().lines().isEmpty());
    QVERIFY(jobs.constFirst().drawerPulses().isEmpty());
    QVERIFY(jobs.constFirst().unknownCommands().isEmpty());
}

void TestLabelPrinter::sendsBlankLabelWithoutPicture()
{
    // No pixels for a paper of no width: each label goes out without its picture.
    QCOMPARE(raster(QStringLiteral("شاي"), 0), QByteArray());
    LabelPrinter printer(*m_transport, *m_clock);
    const QJsonArray items{QJsonObject{{"name", "Thé"}, {"quantity", 1}},
                           QJsonObject{{"name", "Eau"}, {"quantity", 1}}};
    const QByteArray bytes = runSync(printer.renderArabicOrder(labelOrder({{"items", items}}), "Le Port", 0));
    // Each blank label keeps the initialisation, centring, two feeds and cut, one per order line.
    const QByteArray blank = stream({27, 64, 27, 97, 1, 10, 10, 29, 86, 66, 0});
    QCOMPARE(bytes, blank + blank);
}

TAVELO_TEST_MAIN(TestLabelPrinter)
#include "test_label_printer.moc"
