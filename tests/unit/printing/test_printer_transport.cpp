/*
 * Drives PrinterTransport, PrinterAddress, PrinterStatus, PrinterConditions and WindowsPrinter
 * through fakes of the spooler and the native printer channel, checking which path a send takes
 * and what reaches each fake. init builds a fresh FakeSpooler, FakePrinterChannel and transport
 * for every test function, and cleanup deletes them, so recorded prints, recorded calls and
 * scripted failures never carry over from one function to the next. Data functions fill QFETCH
 * columns row by row. Asynchronous operations are awaited with runSync, or with runSyncExpecting,
 * whose result the tests read as the caught exception of the named type, or as empty when the
 * operation succeeds. PrinterConditions is one shared instance, so its test clears it both before
 * and after use.
 */
#include "guarded_test_main.h"
#include "fake_printer_channel.h"
#include "fake_spooler.h"
#include "printing/printer_conditions.h"
#include "printing/printer_status.h"
#include "printing/printer_transport.h"
#include "printing/windows_printer.h"
#include "run_sync.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using testsupport::runSync;
using testsupport::runSyncExpecting;

namespace {
// How the scripted native side answers the print call.
enum ChannelScript { ChannelPrints, ChannelFailsWithMessage, ChannelFailsWithoutMessage };

// One of the two native channel paths, with the call it must make.
struct ChannelPath
{
    // A plain C string because it feeds the %s of QTest::addRow, which names each generated row
    // after the path.
    const char *kind;
    PrinterAddress address;
    QString method;
    // The exact map the fake channel must have recorded; it is compared whole, so a missing or
    // extra key fails the row.
    QVariantMap arguments;
    // The message expected when the native error carries no message of its own.
    QString fallback;
};

// The shared device whose three numbers, in order, reappear as deviceId, vendorId and productId in
// usbArguments and in the permission test's expected arguments.
const UsbPrinterDevice usbDevice{7, 1208, 514, QStringLiteral("TM-T20"), QStringLiteral("EPSON")};

// Only the connection varies; rows that test the network path's missing-host check must blank host
// themselves after calling this, since the host set here is not empty.
PrinterAddress transportAddress(const QString &connection)
{
    PrinterAddress result;
    result.connection = connection;
    // Never reached: a test that ends up on the network path fails to connect here.
    result.host = QStringLiteral("127.0.0.1");
    result.port = 9;
    return result;
}

// Control bytes, NUL and 0xFF: the channel must see each byte as 0..255.
QByteArray ticketBytes()
{
    // The explicit length 7 is needed: without it the constructor would stop at the embedded NUL
    // and the ticket would be only the first two bytes.
    return QByteArray("\x1b\x40\x00\xff\x0aOK", 7);
}

QVariantList ticketByteList()
{
    // The same seven bytes as ints, in the form the channel arguments must carry them; 0xFF must
    // arrive as 255, not as the -1 a signed char would give.
    return {27, 64, 0, 255, 10, 79, 75};
}
} // namespace

// Registers the list type so QTest::addColumn and QFETCH can carry it in
// listUsbPrintersReadsTheChannelForm.
Q_DECLARE_METATYPE(QList<UsbPrinterDevice>)

class TestPrinterTransport : public QObject
{
    Q_OBJECT

    FakeSpooler *m_spooler = nullptr;
    // Recreated by init for every test function; sendChoosesThePath scripts it per row and reads
    // back its recorded calls.
    FakePrinterChannel *m_channel = nullptr;
    // Built from the two fakes above, so it must be deleted before them.
    PrinterTransport *m_transport = nullptr;

private slots:
    void init()
    {
        m_spooler = new FakeSpooler;
        m_channel = new FakePrinterChannel;
        // The shared transport passes two durations only; hungChannelCallTimesOut builds its own
        // with a third, shorter one, to which the hanging channel call must yield.
        m_transport =
            new PrinterTransport(m_spooler, m_channel, std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    }
    void cleanup()
    {
        // Deleted first because the transport holds pointers to the channel and spooler that are
        // deleted next.
        delete m_transport;
        delete m_channel;
        delete m_spooler;
    }

    // Each row gives the address, an optional spooler failure text and the channel script, then
    // what must come out: the error text, the spooler printer name and the channel method and
    // arguments, where an empty value means no error, no spooler print or no channel call.
    void sendChoosesThePath_data()
    {
        QTest::addColumn<PrinterAddress>("target");
        QTest::addColumn<QString>("spoolerFailure");
        QTest::addColumn<int>("channelScript");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<QString>("expectedSpoolerPrinter");
        QTest::addColumn<QString>("expectedMethod");
        QTest::addColumn<QVariantMap>("expectedArguments");

        // bytes holds the int list rather than a QByteArray, so the comparison also checks that
        // every byte reaches the channel as a value from 0 to 255.
        const QVariantMap usbArguments{{QStringLiteral("deviceId"), 7},
                                       {QStringLiteral("vendorId"), 1208},
                                       {QStringLiteral("productId"), 514},
                                       {QStringLiteral("bytes"), ticketByteList()}};
        const QVariantMap bluetoothArguments{{QStringLiteral("address"), QStringLiteral("66:22:B1:0F:3C:01")},
                                             {QStringLiteral("bytes"), ticketByteList()}};

        PrinterAddress windowsOverNetwork = transportAddress(QStringLiteral("network"));
        // The padded name must reach the spooler trimmed, and a Windows name must outrank the
        // network connection.
        windowsOverNetwork.windowsPrinter = QStringLiteral("  Caisse EPSON  ");
        QTest::newRow("windows name wins over network")
            << windowsOverNetwork << QString() << int(ChannelPrints) << QString() << QStringLiteral("Caisse EPSON")
            << QString() << QVariantMap();

        PrinterAddress windowsOverUsb = transportAddress(QStringLiteral("usb"));
        windowsOverUsb.usbDevice = usbDevice;
        // The USB device is set, yet the row expects no channel call at all, because the Windows
        // name decides first.
        windowsOverUsb.windowsPrinter = QStringLiteral("Bar");
        QTest::newRow("windows name wins over usb") << windowsOverUsb << QString() << int(ChannelPrints) << QString()
                                                    << QStringLiteral("Bar") << QString() << QVariantMap();

        PrinterAddress windowsFailing = transportAddress(QStringLiteral("windows"));
        windowsFailing.windowsPrinter = QStringLiteral("Bar");
        // The fake records the attempt before failing, so this row expects one print under Bar as
        // well as the spooler's text kept whole after the French prefix.
        QTest::newRow("spooler failure keeps its text")
            << windowsFailing << QStringLiteral("Exception: OpenPrinterW failed (error 1801).") << int(ChannelPrints)
            << QStringLiteral("Impression Windows impossible : Exception: OpenPrinterW failed (error 1801).")
            << QStringLiteral("Bar") << QString() << QVariantMap();

        PrinterAddress windowsBlank = transportAddress(QStringLiteral("windows"));
        // A name of spaces only counts as no name: the row expects the missing-printer message and
        // neither fake touched.
        windowsBlank.windowsPrinter = QStringLiteral("   ");
        QTest::newRow("windows without a name")
            << windowsBlank << QString() << int(ChannelPrints)
            << QStringLiteral("Aucune imprimante Windows sélectionnée.") << QString() << QString() << QVariantMap();

        // With no usbDevice at all the send is rejected before the channel is called.
        QTest::newRow("usb without a device")
            << transportAddress(QStringLiteral("usb")) << QString() << int(ChannelPrints)
            << QStringLiteral("Aucune imprimante USB sélectionnée.") << QString() << QString() << QVariantMap();

        PrinterAddress bluetoothBlank = transportAddress(QStringLiteral("bluetooth"));
        // A blank Bluetooth address is rejected like a missing one, with no channel call.
        bluetoothBlank.bluetoothAddress = QStringLiteral("  ");
        QTest::newRow("bluetooth with a blank address")
            << bluetoothBlank << QString() << int(ChannelPrints)
            << QStringLiteral("Imprimante Bluetooth non configurée.") << QString() << QString() << QVariantMap();

        // Both channel paths behave alike: the native side prints, or its error becomes the
        // transport's message, with a fallback when it carries none.
        PrinterAddress usb = transportAddress(QStringLiteral(" usb "));
        // The connection above is padded with spaces, so these rows also expect it trimmed before
        // the path is chosen; likewise the Bluetooth address below must arrive trimmed in
        // bluetoothArguments.
        usb.usbDevice = usbDevice;
        PrinterAddress bluetooth = transportAddress(QStringLiteral("bluetooth"));
        bluetooth.bluetoothAddress = QStringLiteral(" 66:22:B1:0F:3C:01 ");
        const QList<ChannelPath> channelPaths{
            {"usb", usb, QStringLiteral("printUsb"), usbArguments, QStringLiteral("Impression USB impossible.")},
            {"bluetooth", bluetooth, QStringLiteral("printBluetooth"), bluetoothArguments,
             QStringLiteral("Impression Bluetooth impossible.")}};
        // Three rows per path, six in all: a successful print, a native error whose message
        // becomes the transport's message as it stands, and a native error without one that yields
        // the path's fallback text.
        for (const ChannelPath &path : channelPaths) {
            QTest::addRow("%s prints through the channel", path.kind)
                << path.address << QString() << int(ChannelPrints) << QString() << QString() << path.method
                << path.arguments;
            QTest::addRow("%s channel error with a message", path.kind)
                << path.address << QString() << int(ChannelFailsWithMessage) << QStringLiteral("Câble débranché")
                << QString() << path.method << path.arguments;
            QTest::addRow("%s channel error without a message", path.kind)
                << path.address << QString() << int(ChannelFailsWithoutMessage) << path.fallback << QString()
                << path.method << path.arguments;
        }

        PrinterAddress networkBlank = transportAddress(QStringLiteral("network"));
        // A host of spaces only counts as missing, in line with the trimming of the other fields.
        networkBlank.host = QStringLiteral("   ");
        QTest::newRow("network with an empty host")
            << networkBlank << QString() << int(ChannelPrints)
            << QStringLiteral("Adresse de l\u2019imprimante manquante.") << QString() << QString() << QVariantMap();

        // An unrecognised connection such as serial must take the network path, which this row
        // shows through the network's missing-address message once the loopback host is cleared.
        PrinterAddress otherBlank = transportAddress(QStringLiteral("serial"));
        otherBlank.host.clear();
        QTest::newRow("unknown connection goes the network way")
            << otherBlank << QString() << int(ChannelPrints)
            << QStringLiteral("Adresse de l\u2019imprimante manquante.") << QString() << QString() << QVariantMap();
    }
    void sendChoosesThePath()
    {
        QFETCH(PrinterAddress, target);
        QFETCH(QString, spoolerFailure);
        QFETCH(int, channelScript);
        QFETCH(QString, expectedError);
        QFETCH(QString, expectedSpoolerPrinter);
        QFETCH(QString, expectedMethod);
        QFETCH(QVariantMap, expectedArguments);

        // Only a non-empty text makes the spooler fail; rows with an empty one let it print
        // normally.
        if (!spoolerFailure.isEmpty())
            m_spooler->failWith(spoolerFailure);
        // Both methods get the same script, so a row that reaches the wrong method is caught by
        // the method comparison below rather than by an unscripted call.
        for (const QString &method : {QStringLiteral("printUsb"), QStringLiteral("printBluetooth")}) {
            if (channelScript == ChannelFailsWithMessage)
                m_channel->fail(
                    method,
                    PlatformChannelException(QStringLiteral("PRINT_FAILED"), QStringLiteral("Câble débranché")));
            else if (channelScript == ChannelFailsWithoutMessage)
                m_channel->fail(method, PlatformChannelException(QStringLiteral("PRINT_FAILED")));
        }

        // An exception of any other type escapes runSyncExpecting and fails the row; a successful
        // send gives an empty message, which the success rows expect.
        const auto error = runSyncExpecting<PrinterTransportException>(m_transport->send(target, ticketBytes()));
        QCOMPARE(error.has_value() ? error->message() : QString(), expectedError);

        const auto prints = m_spooler->prints();
        if (expectedSpoolerPrinter.isEmpty()) {
            QVERIFY(prints.isEmpty());
        } else {
            QCOMPARE(prints.size(), 1);
            QCOMPARE(prints.first().printerName, expectedSpoolerPrinter);
            // Comparing the raw bytes shows the spooler gets the ticket unchanged, NUL and 0xFF
            // included.
            QCOMPARE(prints.first().bytes, ticketBytes());
        }

        const auto calls = m_channel->calls();
        if (expectedMethod.isEmpty()) {
            QVERIFY(calls.isEmpty());
        } else {
            // Exactly one call is allowed, so a retry or a second path attempt also fails the row.
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().method, expectedMethod);
            QCOMPARE(calls.first().arguments, expectedArguments);
        }
    }

    // Without a native side the channel's own error reaches the caller untouched.
    void missingNativeHandlerPassesUnchanged_data()
    {
        QTest::addColumn<PrinterAddress>("target");
        QTest::addColumn<QString>("method");
        PrinterAddress usb = transportAddress(QStringLiteral("usb"));
        usb.usbDevice = usbDevice;
        QTest::newRow("usb") << usb << QStringLiteral("printUsb");
        PrinterAddress bluetooth = transportAddress(QStringLiteral("bluetooth"));
        bluetooth.bluetoothAddress = QStringLiteral("66:22:B1:0F:3C:01");
        QTest::newRow("bluetooth") << bluetooth << QStringLiteral("printBluetooth");
    }
    void missingNativeHandlerPassesUnchanged()
    {
        QFETCH(PrinterAddress, target);
        QFETCH(QString, method);
        // A bare PrinterChannel with nothing native behind it, and a transport built from the two
        // pointers only.
        PrinterChannel withoutNativeSide;
        PrinterTransport transport(m_spooler, &withoutNativeSide);

        // A conversion into PrinterTransportException would escape here and fail the test.
        const auto error = runSyncExpecting<MissingChannelHandlerException>(transport.send(target, ticketBytes()));
        QVERIFY(error.has_value());
        // The method recorded in the error shows which path the send took.
        QCOMPARE(error->method(), method);
        // The whole text is compared, so any prefix added by the transport would fail it.
        QCOMPARE(
            error->message(),
            QStringLiteral("No implementation found for method %1 on channel mirendal.tavelo/printer").arg(method));
    }

    // A native call that never answers fails the job after the channel time-out, so the
    // queue can go on with other printers.
    void hungChannelCallTimesOut_data()
    {
        QTest::addColumn<PrinterAddress>("target");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("message");
        PrinterAddress usb = transportAddress(QStringLiteral("usb"));
        usb.usbDevice = usbDevice;
        QTest::newRow("usb") << usb << QStringLiteral("printUsb") << QStringLiteral("Impression USB impossible.");
        PrinterAddress bluetooth = transportAddress(QStringLiteral("bluetooth"));
        bluetooth.bluetoothAddress = QStringLiteral("66:22:B1:0F:3C:01");
        QTest::newRow("bluetooth") << bluetooth << QStringLiteral("printBluetooth")
                                   << QStringLiteral("Impression Bluetooth impossible.");
    }
    void hungChannelCallTimesOut()
    {
        QFETCH(PrinterAddress, target);
        QFETCH(QString, method);
        QFETCH(QString, message);
        // The native side answers long after the transport stopped waiting for it.
        m_channel->hang(method, std::chrono::milliseconds(1500));
        // The last duration, 200 ms, is far below the 1500 ms hang, so the transport must stop
        // waiting long before the fake answers.
        PrinterTransport transport(m_spooler, m_channel, std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                   std::chrono::milliseconds(200));

        // The 20000 only bounds how long the test waits for the send to settle.
        const auto error = runSyncExpecting<PrinterTransportException>(transport.send(target, ticketBytes()), 20000);
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), message);
        // One call made and none answered yet shows the error came from the time-out, not from the
        // channel.
        QCOMPARE(m_channel->calls().size(), 1);
        QCOMPARE(m_channel->answeredCount(), 0);
        // Its late answer reaches nobody and harms nothing.
        QVERIFY(QTest::qWaitFor([this] { return m_channel->answeredCount() == 1; }, 20000));
    }

    void printerKeyTellsPrintersApart_data()
    {
        // Each row builds two addresses from printer entries and states whether their keys must
        // match.
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<bool>("same");
        const QJsonObject device = usbDevice.toJson();
        // The second entry has no port, yet the keys match the 9100 of the first, so a missing
        // port must read as 9100.
        QTest::newRow("host and port, spaces and case aside") << QJsonObject{{"host", "Kitchen.local"}, {"port", 9100}}
                                                              << QJsonObject{{"host", " kitchen.LOCAL "}} << true;
        // Here the missing port, read as 9100, against 9101 makes the keys differ.
        QTest::newRow("another port") << QJsonObject{{"host", "10.0.0.1"}}
                                      << QJsonObject{{"host", "10.0.0.1"}, {"port", 9101}} << false;
        // The first entry has a host and no connection, yet the trimmed Windows name alone makes
        // the keys equal.
        QTest::newRow("a named Windows printer wins over the host")
            << QJsonObject{{"host", "10.0.0.1"}, {"windows_printer", "POS-80"}}
            << QJsonObject{{"connection", "windows"}, {"windows_printer", " POS-80"}} << true;
        // On the USB connection the host of the second entry must not count; only the device does.
        QTest::newRow("usb by device") << QJsonObject{{"connection", "usb"}, {"usb_device", device}}
                                       << QJsonObject{{"connection", "usb"},
                                                      {"host", "10.0.0.1"},
                                                      {"usb_device", device}}
                                       << true;
        // The two addresses differ in their final character, so their keys must differ.
        QTest::newRow("bluetooth by address")
            << QJsonObject{{"connection", "bluetooth"}, {"bluetooth_address", "66:22:b1:0f:3c:01"}}
            << QJsonObject{{"connection", "bluetooth"}, {"bluetooth_address", "66:22:B1:0F:3C:02"}} << false;
    }
    void printerKeyTellsPrintersApart()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(bool, same);
        QCOMPARE(PrinterAddress::fromPrinterEntry(first).printerKey()
                     == PrinterAddress::fromPrinterEntry(second).printerKey(),
                 same);
    }

    void listUsbPrintersReadsTheChannelForm_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QList<UsbPrinterDevice>>("expected");

        // A null answer must read as an empty list, the same as the empty-list answer below.
        QTest::newRow("null is empty") << QVariant() << QList<UsbPrinterDevice>();
        QTest::newRow("empty list") << QVariant(QVariantList()) << QList<UsbPrinterDevice>();
        const QVariantMap full{{QStringLiteral("deviceId"), 1002},
                               {QStringLiteral("vendorId"), 1208},
                               {QStringLiteral("productId"), 514},
                               {QStringLiteral("name"), QStringLiteral("TM-T20")},
                               {QStringLiteral("manufacturer"), QStringLiteral("EPSON")},
                               {QStringLiteral("hasPermission"), true}};
        // An entry without numbers must still give a device, with 0 for the missing numbers and an
        // empty manufacturer.
        const QVariantMap withoutNumbers{{QStringLiteral("name"), QStringLiteral("Imprimante")}};
        QTest::newRow("entries with and without numbers")
            << QVariant(QVariantList{full, withoutNumbers})
            << QList<UsbPrinterDevice>{{1002, 1208, 514, QStringLiteral("TM-T20"), QStringLiteral("EPSON")},
                                       {0, 0, 0, QStringLiteral("Imprimante"), QString()}};
    }
    void listUsbPrintersReadsTheChannelForm()
    {
        QFETCH(QVariant, answer);
        QFETCH(QList<UsbPrinterDevice>, expected);
        m_channel->answer(QStringLiteral("listUsbPrinters"), answer);

        QCOMPARE(runSync(m_transport->listUsbPrinters()), expected);
        QCOMPARE(m_channel->calls().size(), 1);
        QCOMPARE(m_channel->calls().first().method, QStringLiteral("listUsbPrinters"));
        // Listing sends no arguments at all.
        QVERIFY(m_channel->calls().first().arguments.isEmpty());
    }

    // The settings screen explains these failures itself: they are not converted.
    void deviceOperationsLetChannelErrorsThrough()
    {
        // The same exception is scripted for both methods; the test checks its code on one and its
        // message on the other.
        const PlatformChannelException denied(QStringLiteral("USB_DENIED"), QStringLiteral("Refusé"));
        m_channel->fail(QStringLiteral("listUsbPrinters"), denied);
        m_channel->fail(QStringLiteral("requestUsbPermission"), denied);

        const auto listError = runSyncExpecting<PlatformChannelException>(m_transport->listUsbPrinters());
        QVERIFY(listError.has_value());
        QCOMPARE(listError->code(), QStringLiteral("USB_DENIED"));
        const auto permissionError =
            runSyncExpecting<PlatformChannelException>(m_transport->requestUsbPermission(usbDevice));
        QVERIFY(permissionError.has_value());
        // This exception's message() is an optional, unlike the transport exception's, so the
        // expected text is wrapped to compare.
        QCOMPARE(permissionError->message(), std::optional<QString>(QStringLiteral("Refusé")));
    }

    void requestUsbPermissionGrantsOnlyOnTrue_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("granted");
        // Only a boolean true grants: the text "true" and the number 1, both of which
        // QVariant::toBool would turn into true, must still read as refused.
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("null") << QVariant() << false;
        QTest::newRow("the text true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("the number 1") << QVariant(1) << false;
    }
    void requestUsbPermissionGrantsOnlyOnTrue()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, granted);
        m_channel->answer(QStringLiteral("requestUsbPermission"), answer);

        QCOMPARE(runSync(m_transport->requestUsbPermission(usbDevice)), granted);
        // A permission request sends only the three numbers, without name or manufacturer.
        const QVariantMap expectedArguments{
            {QStringLiteral("deviceId"), 7}, {QStringLiteral("vendorId"), 1208}, {QStringLiteral("productId"), 514}};
        QCOMPARE(m_channel->calls().size(), 1);
        QCOMPARE(m_channel->calls().first().method, QStringLiteral("requestUsbPermission"));
        QCOMPARE(m_channel->calls().first().arguments, expectedArguments);
    }

    void addressFromPrinterEntry_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<PrinterAddress>("expected");

        // An empty entry must equal a default-built PrinterAddress, which the row name gives as
        // network on port 9100.
        QTest::newRow("empty entry: network on 9100") << QJsonObject() << PrinterAddress();

        PrinterAddress full;
        full.connection = QStringLiteral("usb");
        full.host = QStringLiteral("192.168.1.50");
        full.port = 9101;
        full.bluetoothAddress = QStringLiteral("66:22:B1:0F:3C:01");
        full.usbDevice = usbDevice;
        full.windowsPrinter = QStringLiteral("Caisse");
        full.name = QStringLiteral("Cuisine");
        // Every text, connection included, is expected trimmed, newline and tab as well as spaces.
        QTest::newRow("every key, texts trimmed")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral(" Cuisine")},
                           {QStringLiteral("connection"), QStringLiteral(" usb ")},
                           {QStringLiteral("host"), QStringLiteral(" 192.168.1.50 ")},
                           {QStringLiteral("port"), 9101},
                           {QStringLiteral("bluetooth_address"), QStringLiteral(" 66:22:B1:0F:3C:01\n")},
                           {QStringLiteral("usb_device"), usbDevice.toJson()},
                           {QStringLiteral("windows_printer"), QStringLiteral("\tCaisse ")}}
            << full;

        PrinterAddress defaults;
        // A port given as text is not accepted, and the row expects every field, port included, at
        // its default.
        QTest::newRow("port that is not a number")
            << QJsonObject{{QStringLiteral("port"), QStringLiteral("9101")}} << defaults;
        // Each faulty usb_device in the rows that follow leaves no device at all rather than a
        // partly filled one.
        QTest::newRow("usb_device null") << QJsonObject{{QStringLiteral("usb_device"), QJsonValue::Null}} << defaults;
        QTest::newRow("usb_device not an object")
            << QJsonObject{{QStringLiteral("usb_device"), QJsonArray{1, 2}}} << defaults;
        QTest::newRow("usb_device with a damaged field")
            << QJsonObject{{QStringLiteral("usb_device"),
                            QJsonObject{{QStringLiteral("device_id"), QStringLiteral("x")}}}}
            << defaults;
        // No 64-bit id holds these: no device rather than undefined behaviour.
        QTest::newRow("usb_device id beyond the 64-bit range")
            << QJsonObject{{QStringLiteral("usb_device"), QJsonObject{{QStringLiteral("device_id"), 1e19}}}}
            << defaults;
        // -1e300 lies far below any id range, so, as with 1e19, the row expects no device.
        QTest::newRow("usb_device vendor id far below the range")
            << QJsonObject{{QStringLiteral("usb_device"), QJsonObject{{QStringLiteral("vendor_id"), -1e300}}}}
            << defaults;

        PrinterAddress partialDevice;
        partialDevice.usbDevice = UsbPrinterDevice{3, 0, 0, QString(), QString()};
        // Missing fields, unlike damaged ones, keep the device: the absent numbers read as 0 and
        // the texts as empty.
        QTest::newRow("usb_device with missing fields")
            << QJsonObject{{QStringLiteral("usb_device"), QJsonObject{{QStringLiteral("device_id"), 3}}}}
            << partialDevice;
    }
    void addressFromPrinterEntry()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(PrinterAddress, expected);
        const PrinterAddress actual = PrinterAddress::fromPrinterEntry(entry);
        // Field by field first, so a failing row shows which field differs, then operator== for
        // the whole address.
        QCOMPARE(actual.connection, expected.connection);
        QCOMPARE(actual.host, expected.host);
        QCOMPARE(actual.port, expected.port);
        QCOMPARE(actual.bluetoothAddress, expected.bluetoothAddress);
        QCOMPARE(actual.usbDevice.has_value(), expected.usbDevice.has_value());
        QCOMPARE(actual.windowsPrinter, expected.windowsPrinter);
        QCOMPARE(actual.name, expected.name);
        QVERIFY(actual == expected);
        // The name says nothing of where the printer is.
        PrinterAddress renamed = actual;
        renamed.name = QStringLiteral("Bar");
        // Both operator== and printerKey must ignore the name.
        QVERIFY(renamed == actual);
        QCOMPARE(renamed.printerKey(), actual.printerKey());
    }

    // The printer's answers to DLE EOT 1, 2 and 4, byte by byte.
    void statusAnswerIsRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("condition");
        // Stores the condition as an int, the type the column was declared with.
        const auto row = [](const char *name, QByteArray answer, PrinterCondition condition) {
            QTest::newRow(name) << answer << int(condition);
        };
        row("ready", QByteArray("\x12\x12\x12"), PrinterCondition::Ready);
        row("ready, drawer pin high", QByteArray("\x16\x12\x12"), PrinterCondition::Ready);
        row("paper near end", QByteArray("\x12\x12\x1e"), PrinterCondition::PaperNearEnd);
        row("paper end: stopped, roll empty", QByteArray("\x1a\x32\x7e"), PrinterCondition::PaperEnd);
        row("paper end told by the roll sensor alone", QByteArray("\x12\x12\x72"), PrinterCondition::PaperEnd);
        row("cover open", QByteArray("\x1a\x16\x12"), PrinterCondition::CoverOpen);
        // When two conditions hold, this row fixes which one wins: cover open over paper end.
        row("cover open and no paper: the cover first", QByteArray("\x1a\x36\x7e"), PrinterCondition::CoverOpen);
        row("error", QByteArray("\x1a\x52\x12"), PrinterCondition::Offline);
        row("offline while the paper is fed by its button", QByteArray("\x1a\x1a\x12"), PrinterCondition::Ready);
        // Shorter answers are read from what arrived, so one byte can already give a condition.
        row("offline, the cause not answered", QByteArray("\x1a"), PrinterCondition::Offline);
        row("only the first answer, ready", QByteArray("\x12"), PrinterCondition::Ready);
        // An empty answer is Unknown, as is any answer longer than three bytes or with a byte that
        // fails the format checks.
        row("no answer", QByteArray(), PrinterCondition::Unknown);
        // The explicit length 3 keeps the embedded NUL in the answer.
        row("a byte without the fixed bits", QByteArray("\x12\x00\x12", 3), PrinterCondition::Unknown);
        row("bit 7 set", QByteArray("\x92\x12\x12"), PrinterCondition::Unknown);
        row("text instead of status", QByteArray("OK\n"), PrinterCondition::Unknown);
        row("too long", QByteArray("\x12\x12\x12\x12"), PrinterCondition::Unknown);
    }
    void statusAnswerIsRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, condition);
        QCOMPARE(int(PrinterStatus::read(answer)), condition);
    }

    void statusRequestAsksThreeThings()
    {
        // One request for each of the three answers statusAnswerIsRead parses, in the same order.
        QCOMPARE(PrinterStatus::request(), QByteArray("\x10\x04\x01\x10\x04\x02\x10\x04\x04", 9));
    }

    void stoppedPrintersFailWithTheirReason_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("message");
        QTest::newRow("paper end") << int(PrinterCondition::PaperEnd) << QStringLiteral("Plus de papier.");
        QTest::newRow("cover open") << int(PrinterCondition::CoverOpen) << QStringLiteral("Capot ouvert.");
        QTest::newRow("offline") << int(PrinterCondition::Offline) << QStringLiteral("Imprimante hors ligne.");
        QTest::newRow("ready prints") << int(PrinterCondition::Ready) << QString();
        QTest::newRow("near end prints") << int(PrinterCondition::PaperNearEnd) << QString();
        QTest::newRow("no answer prints") << int(PrinterCondition::Unknown) << QString();
    }
    void stoppedPrintersFailWithTheirReason()
    {
        QFETCH(int, condition);
        QFETCH(QString, message);
        const auto value = static_cast<PrinterCondition>(condition);
        QCOMPARE(PrinterStatus::failureMessage(value), message);
        // printable must be true exactly when failureMessage is empty, so near end and no answer
        // still print.
        QCOMPARE(PrinterStatus::printable(value), message.isEmpty());
    }

    // The board of printer warnings keeps what each printer said last.
    void conditionsKeepTheLastWarning()
    {
        // The process-wide instance is cleared first so earlier reports do not count, and cleared
        // again at the end so later tests start empty.
        PrinterConditions &board = PrinterConditions::instance();
        board.clear();
        QSignalSpy changed(&board, &PrinterConditions::changed);
        board.report(QStringLiteral("network:10.0.0.1:9100"), QStringLiteral("Cuisine"),
                     PrinterCondition::PaperNearEnd);
        board.report(QStringLiteral("network:10.0.0.2:9100"), QStringLiteral("Bar"), PrinterCondition::Ready);
        // A Ready report adds no warning; only the near-end printer appears, with one changed
        // signal.
        QCOMPARE(board.warnings().size(), 1);
        QCOMPARE(board.warnings().first().name, QStringLiteral("Cuisine"));
        QCOMPARE(changed.size(), 1);
        // The same warning again says nothing new; a printer that did not answer keeps it.
        board.report(QStringLiteral("network:10.0.0.1:9100"), QStringLiteral("Cuisine"),
                     PrinterCondition::PaperNearEnd);
        board.report(QStringLiteral("network:10.0.0.1:9100"), QStringLiteral("Cuisine"), PrinterCondition::Unknown);
        // Neither the repeated warning nor the Unknown report emitted changed.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(board.warnings().size(), 1);
        // A new roll, or a stop that the failed job tells itself, ends the warning.
        board.report(QStringLiteral("network:10.0.0.1:9100"), QStringLiteral("Cuisine"), PrinterCondition::PaperEnd);
        QVERIFY(board.warnings().isEmpty());
        // Ending the warning emits changed again, two signals in all.
        QCOMPARE(changed.size(), 2);
        board.clear();
    }

    void windowsPrinterDelegatesToTheSpooler()
    {
        m_spooler->install({QStringLiteral("ardoise"), QStringLiteral("Bar")});
        // Built on the same fake as the transport, with the two printers installed above.
        const WindowsPrinter printer(m_spooler);

        QCOMPARE(printer.listPrinters(), QStringList({QStringLiteral("ardoise"), QStringLiteral("Bar")}));
        // printRaw is called on a const WindowsPrinter.
        printer.printRaw(QStringLiteral("Bar"), ticketBytes());
        QCOMPARE(m_spooler->prints().size(), 1);
        QCOMPARE(m_spooler->prints().first().printerName, QStringLiteral("Bar"));
        QCOMPARE(m_spooler->prints().first().bytes, ticketBytes());

        m_spooler->failWith(QStringLiteral("Exception: WritePrinter wrote 0 bytes."));
        try {
            printer.printRaw(QStringLiteral("Bar"), ticketBytes());
            QFAIL("the spooler's failure was swallowed");
        } catch (const SpoolerException &error) {
            // The spooler's text comes back unchanged, without the French prefix the transport
            // adds in sendChoosesThePath.
            QCOMPARE(error.text(), QStringLiteral("Exception: WritePrinter wrote 0 bytes."));
        }
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPrinterTransport)
#include "test_printer_transport.moc"
