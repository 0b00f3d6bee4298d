// Arabic on paper: a receipt line that Windows-1252 cannot show, and a kitchen ticket line that
// the ASCII transliteration cannot show, is drawn as a GS v 0 picture at the printer's dot
// width, right to left; the other lines stay text. Needs a QGuiApplication.

#include "guarded_test_main.h"
#include "printing/cash_receipt_printer.h"
#include "printing/preparation_printer.h"

#include "fake_printer_transport.h"
#include "fixed_clock.h"
#include "renderer_fixture.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

namespace {

// One GS v 0 raster command found in a stream: its offset, and the width in bytes (eight dots
// each) and height in dot rows read from its header.
struct Picture
{
    qsizetype at = -1;
    int bytesPerRow = 0;
    int rows = 0;
};

// Every GS v 0 command of the stream, in order.
QList<Picture> pictures(const QByteArray &bytes)
{
    QList<Picture> result;
    // GS 'v' '0' with mode 0; the explicit length keeps the trailing zero byte, where a C string
    // would end.
    const QByteArray head("\x1dv0\x00", 4);
    // A match is taken only when its 8-byte header (command, mode, xL xH, yL yH) fits inside the
    // stream.
    for (qsizetype at = bytes.indexOf(head); at >= 0 && at + 8 <= bytes.size(); at = bytes.indexOf(head, at + 1)) {
        Picture picture;
        picture.at = at;
        // Little-endian 16-bit fields: xL=72, xH=0 gives 72 bytes per row (576 dots), and xL=0,
        // xH=1 gives 256.
        picture.bytesPerRow =
            static_cast<unsigned char>(bytes.at(at + 4)) + 256 * static_cast<unsigned char>(bytes.at(at + 5));
        picture.rows =
            static_cast<unsigned char>(bytes.at(at + 6)) + 256 * static_cast<unsigned char>(bytes.at(at + 7));
        result.append(picture);
        // Jumps past the raster data so that image bytes which happen to match the header are not
        // read as another picture; the -1 offsets the loop's search from at + 1. With 48 bytes per
        // row and 30 rows, the next search starts 8 + 1440 bytes after the command.
        at += 8 + qsizetype(picture.bytesPerRow) * picture.rows - 1;
    }
    return result;
}

WaiterOrder arabicOrder()
{
    // One Arabic dish, which 1252 cannot show, and one Latin "Café", which it can; 130 + 15 make
    // the total of 145.
    const QJsonArray items{QJsonObject{{"name", "طاجين دجاج"}, {"quantity", 2}, {"line_total", 130}},
                           QJsonObject{{"name", "Café"}, {"quantity", 1}, {"line_total", 15}}};
    // The waiter's name is Arabic too, so the waiter's line is also drawn.
    return WaiterOrder::fromJson(QJsonObject{{"reference", "CMD-0042"},
                                             {"waiter", QJsonObject{{"name", "أحمد"}}},
                                             {"created_at", "2024-03-05T14:07:00"},
                                             {"total", 145},
                                             {"items", items}});
}

} // namespace

// Prints through the receipt and kitchen printers into a fake transport, then inspects the raw
// ESC/POS bytes for pictures and for the text left around them.
class TestTicketPictures : public QObject
{
    Q_OBJECT

    QByteArray print(const QJsonObject &printer, const QString &restaurant, const WaiterOrder &order = arabicOrder())
    {
        // Each helper builds a fresh transport and printer, waits for the print with runSync and
        // returns the bytes the transport received.
        FakePrinterTransport transport(FakePrinterTransport::Completion::AtOnce);
        // The clock is fixed at kRendererTestNow in Paris, so the printed date is the same on
        // every run.
        const FixedClock clock(kRendererTestNow, QTimeZone(QByteArrayLiteral("Europe/Paris")));
        CashReceiptPrinter receipt(transport, clock);
        testsupport::runSync(
            receipt.printOn(QStringLiteral("MAD"), order, QStringLiteral("cash"), printer, restaurant));
        return transport.onlyBytes();
    }
    QByteArray printKitchen(const WaiterOrder &order, const QString &printerName = QStringLiteral("Cuisine"))
    {
        FakePrinterTransport transport(FakePrinterTransport::Completion::AtOnce);
        const FixedClock clock(kRendererTestNow, QTimeZone(QByteArrayLiteral("Europe/Paris")));
        PreparationPrinter kitchen(transport, clock);
        // A fixed width of 576 dots, so every kitchen picture is 72 bytes per row.
        const QJsonObject printer{{"host", "127.0.0.1"}, {"width", 576}, {"name", printerName}};
        testsupport::runSync(kitchen.printOn(order, printer, QStringLiteral("Le Port")));
        return transport.onlyBytes();
    }
    QByteArray printTestTicket(const QString &printerName)
    {
        FakePrinterTransport transport(FakePrinterTransport::Completion::AtOnce);
        const FixedClock clock(kRendererTestNow, QTimeZone(QByteArrayLiteral("Europe/Paris")));
        PreparationPrinter kitchen(transport, clock);
        testsupport::runSync(kitchen.testOn(QJsonObject{{"host", "127.0.0.1"}, {"name", printerName}}));
        return transport.onlyBytes();
    }
    // An order in which the table name is the only line that can fall outside Latin text.
    static WaiterOrder tableOrder(const QString &table)
    {
        return WaiterOrder::fromJson(
            QJsonObject{{"reference", "CMD-0042"},
                        {"table", QJsonObject{{"name", table}}},
                        {"total", 15},
                        {"items", QJsonArray{QJsonObject{{"name", "Café"}, {"quantity", 1}}}}});
    }

private slots:
    void arabicLinesArePictures_data()
    {
        QTest::addColumn<QJsonValue>("width");
        QTest::addColumn<int>("bytesPerRow");
        // 384 dots / 8 = 48 bytes per row.
        QTest::newRow("58 mm") << QJsonValue(384) << 48;
        QTest::newRow("80 mm") << QJsonValue(576) << 72;
        // QJsonValue() is a JSON null, so this row sends a null width; like the out-of-range width
        // below, it falls back to 48 bytes, the 58 mm width.
        QTest::newRow("no width") << QJsonValue() << 48;
        QTest::newRow("a width no printer has") << QJsonValue(1000000) << 48;
    }
    void arabicLinesArePictures()
    {
        QFETCH(QJsonValue, width);
        QFETCH(int, bytesPerRow);
        QJsonObject printer{{"host", "127.0.0.1"}};
        if (!width.isUndefined())
            printer.insert("width", width);
        const QByteArray bytes = print(printer, QStringLiteral("مقهى الميناء"));

        // The restaurant name, the waiter's line and the Arabic dish: three pictures.
        const QList<Picture> found = pictures(bytes);
        QCOMPARE(found.size(), 3);
        for (const Picture &picture : found) {
            QCOMPARE(picture.bytesPerRow, bytesPerRow);
            // A loose range that the height of any drawn text line falls in.
            QVERIFY(picture.rows > 10 && picture.rows < 200);
        }
        // The large restaurant name is the tallest.
        QVERIFY(found.at(0).rows > found.at(1).rows);

        // What 1252 shows stays text, around the pictures.
        const PrintedJobCheck check{bytes};
        QVERIFY(check.text.contains("TICKET CAISSE"));
        // 0xE9 is é in Windows-1252, so "Café" stayed text in that code page.
        QVERIFY(check.text.contains("1x Caf\xE9\n"));
        // The dish's price stays text even though its name is a picture.
        QVERIFY(check.text.contains("   130.00 MAD\n"));
        QVERIFY(check.text.contains("TOTAL : 145.00 MAD\n"));
        // No character was replaced with a question mark.
        QVERIFY(!check.text.contains('?'));
    }

    // The virtual printer reads the whole receipt: code page, text and pictures.
    void virtualPrinterReadsTheReceipt()
    {
        // With the Latin "Le Port" as the restaurant name, only the waiter's line and the Arabic
        // dish remain pictures, hence two images.
        const QByteArray bytes = print(QJsonObject{{"host", "127.0.0.1"}, {"width", 384}}, QStringLiteral("Le Port"));
        const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
        QCOMPARE(jobs.size(), 1);
        const QString transcript = jobs.first().transcript();
        // The decoder maps the 1252 bytes back to Unicode, so the accent reads as é.
        QVERIFY2(transcript.contains(QStringLiteral("1x Café")), qPrintable(transcript));
        QVERIFY2(transcript.contains(QStringLiteral("Référence : CMD-0042")), qPrintable(transcript));
        QCOMPARE(transcript.count(QStringLiteral("[IMAGE")), 2);
    }

    // Any character 1252 cannot show makes a receipt line a picture, letter or not; a control
    // character from data is a space in the picture, as in the text.
    void receiptLinesThat1252CannotShow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("picture");
        // A digit, not a letter, yet outside 1252, so the line is drawn.
        QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("٥") << true;
        QTest::newRow("Arabic comma") << QString::fromUtf8("5، 6") << true;
        QTest::newRow("Latin") << QStringLiteral("Terrasse 5") << false;
        // U+202F is outside Windows-1252, yet the test requires the line to stay text with no '?'
        // in it.
        QTest::newRow("narrow no-break space") << QStringLiteral("Terrasse\u202f5") << false;
    }
    void receiptLinesThat1252CannotShow()
    {
        QFETCH(QString, table);
        QFETCH(bool, picture);
        const QByteArray bytes =
            print(QJsonObject{{"host", "127.0.0.1"}}, QStringLiteral("Le Port"), tableOrder(table));
        // The restaurant and the item are 1252 text, so at most the table line is a picture.
        QCOMPARE(pictures(bytes).size(), picture ? 1 : 0);
        const PrintedJobCheck check{bytes};
        QVERIFY(!check.text.contains('?'));
        // A drawn line carries its "Table : " label into the picture, so the label is missing from
        // the text.
        QCOMPARE(check.text.contains("Table : "), !picture);
    }

    void tabInAPictureIsASpace()
    {
        const QJsonObject printer{{"host", "127.0.0.1"}};
        const QByteArray withTab = print(printer, QStringLiteral("Le Port"), tableOrder(QString::fromUtf8("طاولة\t٣")));
        const QByteArray withSpace =
            print(printer, QStringLiteral("Le Port"), tableOrder(QString::fromUtf8("طاولة ٣")));
        QCOMPARE(pictures(withTab).size(), 1);
        // The two whole streams are equal byte for byte, so the tab was drawn exactly as a space
        // inside the picture.
        QVERIFY(withTab == withSpace);
    }

    // The kitchen reads Arabic names: each line the transliteration would empty is a picture,
    // the item's in double size, the rest of the ticket text.
    void kitchenTicketDrawsArabicLines()
    {
        // Only the Arabic name and the Arabic option are lines the transliteration would empty;
        // "Frites" and "Café crème" stay text.
        const QJsonArray items{
            QJsonObject{{"name", "طاجين دجاج"}, {"quantity", 2}, {"options", QJsonArray{"بدون بصل", "Frites"}}},
            QJsonObject{{"name", "Café crème"}, {"quantity", 1}}};
        const WaiterOrder order = WaiterOrder::fromJson(
            QJsonObject{{"reference", "CMD-0042"}, {"table", QJsonObject{{"name", "5"}}}, {"items", items}});
        const QByteArray bytes = printKitchen(order);

        const QList<Picture> found = pictures(bytes);
        QCOMPARE(found.size(), 2);
        for (const Picture &picture : found)
            QCOMPARE(picture.bytesPerRow, 72); // 576 dots
        // The item line in double size is taller than its options.
        QVERIFY(found.at(0).rows > found.at(1).rows);
        const PrintedJobCheck check{bytes};
        // The transliteration drops the accents of "Café crème".
        QVERIFY(check.text.contains("1x Cafe creme\n"));
        QVERIFY(check.text.contains("Table : 5\n"));
        // The Arabic item is not left as a quantity followed by an empty name.
        QVERIFY(!check.text.contains("2x \n"));

        const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().transcript().count(QStringLiteral("[IMAGE")), 2);
    }

    void kitchenTicketKeepsLatinLinesText()
    {
        const WaiterOrder order = WaiterOrder::fromJson(
            QJsonObject{{"reference", "CMD-0042"},
                        {"items", QJsonArray{QJsonObject{{"name", "Thé à la menthe"}, {"quantity", 1}}}}});
        const QByteArray bytes = printKitchen(order);
        QVERIFY(pictures(bytes).isEmpty());
        // The raw stream is searched directly, since it holds no picture; "Thé à la menthe" comes
        // out as plain ASCII.
        QVERIFY(bytes.contains("1x The a la menthe\n"));
    }

    void testTicketDrawsAnArabicPrinterName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::newRow("Arabic") << QString::fromUtf8("المطبخ") << true;
        QTest::newRow("Latin") << QStringLiteral("Cuisine") << false;
    }
    void testTicketDrawsAnArabicPrinterName()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        const QByteArray bytes = printTestTicket(name);
        QCOMPARE(pictures(bytes).size(), picture ? 1 : 0);
        // With an Arabic name, the "Imprimante : " label goes into the picture along with the
        // name.
        QCOMPARE(bytes.contains("Imprimante : "), !picture);
        QVERIFY(bytes.contains("Connexion OK"));
    }

private:
    // The stream without its pictures, for looking at the text around them.
    struct PrintedJobCheck
    {
        // Declared after the slots that use it, which member function bodies allow; it joins the
        // pieces of the stream that lie between pictures.
        explicit PrintedJobCheck(const QByteArray &bytes)
        {
            qsizetype from = 0;
            for (const Picture &picture : pictures(bytes)) {
                text += bytes.mid(from, picture.at - from);
                // Skips the 8-byte header and bytesPerRow × rows bytes of raster data, the same
                // extent that pictures() jumps over.
                from = picture.at + 8 + qsizetype(picture.bytesPerRow) * picture.rows;
            }
            text += bytes.mid(from);
        }
        QByteArray text;
    };
};

TAVELO_TEST_MAIN(TestTicketPictures)
#include "test_ticket_pictures.moc"
