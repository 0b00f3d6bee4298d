// Receipts on a terminal in Arabic: a line that Windows-1252 cannot show is drawn as a GS v 0
// picture at the printer's dot width, the other lines stay text. Needs a QGuiApplication.

#include "guarded_test_main.h"
#include "printing/cash_receipt_printer.h"

#include "fake_printer_transport.h"
#include "fixed_clock.h"
#include "renderer_fixture.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

namespace {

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
    const QByteArray head("\x1dv0\x00", 4);
    for (qsizetype at = bytes.indexOf(head); at >= 0 && at + 8 <= bytes.size(); at = bytes.indexOf(head, at + 1)) {
        Picture picture;
        picture.at = at;
        picture.bytesPerRow = static_cast<unsigned char>(bytes.at(at + 4)) + 256 * static_cast<unsigned char>(bytes.at(at + 5));
        picture.rows = static_cast<unsigned char>(bytes.at(at + 6)) + 256 * static_cast<unsigned char>(bytes.at(at + 7));
        result.append(picture);
        at += 8 + qsizetype(picture.bytesPerRow) * picture.rows - 1;
    }
    return result;
}

WaiterOrder arabicOrder()
{
    const QJsonArray items{QJsonObject{{"name", "طاجين دجاج"}, {"quantity", 2}, {"line_total", 130}},
                           QJsonObject{{"name", "Café"}, {"quantity", 1}, {"line_total", 15}}};
    return WaiterOrder::fromJson(QJsonObject{{"reference", "CMD-0042"},
                                             {"waiter", QJsonObject{{"name", "أحمد"}}},
                                             {"created_at", "2024-03-05T14:07:00"},
                                             {"total", 145},
                                             {"items", items}});
}

} // namespace

class TestCashReceiptPictures : public QObject
{
    Q_OBJECT

    QByteArray print(const QJsonObject &printer, const QString &restaurant)
    {
        FakePrinterTransport transport(FakePrinterTransport::Completion::AtOnce);
        const FixedClock clock(kRendererTestNow, QTimeZone(QByteArrayLiteral("Europe/Paris")));
        CashReceiptPrinter receipt(transport, clock);
        testsupport::runSync(receipt.printOn(QStringLiteral("MAD"), arabicOrder(), QStringLiteral("cash"), printer,
                                             restaurant));
        return transport.onlyBytes();
    }

private slots:
    void arabicLinesArePictures_data()
    {
        QTest::addColumn<QJsonValue>("width");
        QTest::addColumn<int>("bytesPerRow");
        QTest::newRow("58 mm") << QJsonValue(384) << 48;
        QTest::newRow("80 mm") << QJsonValue(576) << 72;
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
            QVERIFY(picture.rows > 10 && picture.rows < 200);
        }
        // The large restaurant name is the tallest.
        QVERIFY(found.at(0).rows > found.at(1).rows);

        // What 1252 shows stays text, around the pictures.
        const PrintedJobCheck check{bytes};
        QVERIFY(check.text.contains("TICKET CAISSE"));
        QVERIFY(check.text.contains("1x Caf\xE9\n"));
        QVERIFY(check.text.contains("   130.00 MAD\n"));
        QVERIFY(check.text.contains("TOTAL : 145.00 MAD\n"));
        QVERIFY(!check.text.contains('?'));
    }

    // The virtual printer reads the whole receipt: code page, text and pictures.
    void virtualPrinterReadsTheReceipt()
    {
        const QByteArray bytes = print(QJsonObject{{"host", "127.0.0.1"}, {"width", 384}}, QStringLiteral("Le Port"));
        const QList<PrintedJob> jobs = EscPosDecoder::decode(bytes);
        QCOMPARE(jobs.size(), 1);
        const QString transcript = jobs.first().transcript();
        QVERIFY2(transcript.contains(QStringLiteral("1x Café")), qPrintable(transcript));
        QVERIFY2(transcript.contains(QStringLiteral("Référence : CMD-0042")), qPrintable(transcript));
        QCOMPARE(transcript.count(QStringLiteral("[IMAGE")), 2);
    }

private:
    // The stream without its pictures, for looking at the text around them.
    struct PrintedJobCheck
    {
        explicit PrintedJobCheck(const QByteArray &bytes)
        {
            qsizetype from = 0;
            for (const Picture &picture : pictures(bytes)) {
                text += bytes.mid(from, picture.at - from);
                from = picture.at + 8 + qsizetype(picture.bytesPerRow) * picture.rows;
            }
            text += bytes.mid(from);
        }
        QByteArray text;
    };
};

TAVELO_TEST_MAIN(TestCashReceiptPictures)
#include "test_cash_receipt_pictures.moc"
