#include "fake_printer_transport.h"
#include "guarded_test_main.h"
#include "printing/native_printer_channel.h"
#include "printing/preparation_printer.h"
#include "printing/printer_transport.h"
#include "printing/serial_printer_ports.h"
#include "printing/usb_printer_ports.h"
#include "run_sync.h"
#include "serial_printer.h"

#include "../unit/printing/fake_spooler.h"
#include "../unit/printing/fixed_clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::runSync;

// The virtual printer's serial mode, printed to by the terminal's Bluetooth path: the test
// ticket goes through the native channel and a pseudo-terminal, and the printer decodes it.
class TestSerialPrinter : public QObject
{
    Q_OBJECT

private slots:
    void printsWhatTheBluetoothPathSends_data();
    void printsWhatTheBluetoothPathSends();
    void leavesNoLinkBehind();
};

void TestSerialPrinter::printsWhatTheBluetoothPathSends_data()
{
    QTest::addColumn<QString>("printerName");
    QTest::newRow("latin") << "Comptoir";
    QTest::newRow("accents and spaces") << "Comptoir café n°2";
}

void TestSerialPrinter::printsWhatTheBluetoothPathSends()
{
    QFETCH(QString, printerName);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("rfcomm0"));
    SerialPrinter printer;
    QSignalSpy printed(&printer, &SerialPrinter::jobPrinted);
    QVERIFY2(printer.open(link), qPrintable(printer.errorString()));

    // No port is listed: the address is the terminal device's path, as the demo types it.
    NativePrinterChannel channel(nullptr, std::make_unique<SerialPrinterPorts>(SerialPrinterPorts::Lister()));
    FakeSpooler spooler;
    PrinterTransport transport(&spooler, &channel);
    const FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC), QTimeZone::utc());
    PreparationPrinter tickets(transport, clock);
    const QJsonObject entry{{"name", printerName}, {"connection", "bluetooth"}, {"bluetooth_address", link}};
    runSync(tickets.testOn(entry));

    QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 1, 30000);
    const auto job = printed.first().first().value<PrintedJob>();
    // Byte for byte what the ticket is.
    FakePrinterTransport recorder;
    runSync(PreparationPrinter(recorder, clock).testOn(entry));
    QCOMPARE(recorder.deliveries().size(), 1);
    QCOMPARE(job.rawBytes(), recorder.deliveries().first().bytes);
    QVERIFY2(job.transcript().contains(PreparationPrinter::ascii(printerName)), qPrintable(job.transcript()));
}

void TestSerialPrinter::leavesNoLinkBehind()
{
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("rfcomm0"));
    {
        SerialPrinter printer;
        QVERIFY(printer.open(link));
        QVERIFY(QFileInfo(link).isSymLink());
        // Opened again over its own link (a printer restarted after a crash).
        SerialPrinter again;
        QVERIFY(again.open(link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), again.devicePath());
    }
    QVERIFY(!QFileInfo(link).isSymLink());
    // A file that is not a link is never replaced.
    QFile plain(link);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    SerialPrinter printer;
    QVERIFY(!printer.open(link));
    QVERIFY(!printer.errorString().isEmpty());
}

TAVELO_TEST_GUILESS_MAIN(TestSerialPrinter)
#include "test_serial_printer.moc"
