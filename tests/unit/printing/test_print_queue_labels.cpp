/*
 * Checks how order labels get printed. A label can go out as a queued label job, which the print
 * queue sends to the printer described by keys stored in the job's payload. When no usable local
 * printer is set, labels go instead through the backend's printLabels call. Each run builds a
 * fresh PrintQueueFixture and a FakeWaiterApi on its session, seeds or routes jobs, and drives the
 * coroutines to completion with runSync. It then inspects the fake transport's deliveries, the
 * stored queue, the shown messages and the API calls.
 */
#include "guarded_test_main.h"
#include "fake_waiter_api.h"
#include "print_queue_fixture.h"

#include "printing/label_printer_settings.h"
#include "ui/label_printing.h"

#include <QTest>

namespace {

const QString kUnreachable = QStringLiteral("Imprimante inaccessible.");

// A label job for the order of the routing fixture, with the given printer keys.
PrintJob queuedLabelJob(const QJsonObject &printerKeys)
{
    // Printer keys form the payload's top level, with order and restaurant_name added beside them,
    // the same flat shape routing writes in localConfiguredPrinterGetsOneQueuedJob.
    PrintJob job;
    job.id = QStringLiteral("1709644020123000");
    job.type = PrintJobType::Label;
    job.payload = printerKeys;
    job.payload.insert("order", PrintQueueFixture::order().toJson());
    job.payload.insert("restaurant_name", "Le Port");
    return job;
}

PrinterAddress address(const QString &connection, const QString &host, int port)
{
    PrinterAddress result;
    result.connection = connection;
    result.host = host;
    result.port = port;
    return result;
}

WaiterProfile profile(const QStringList &permissions)
{
    return WaiterProfile::fromJson(QJsonObject{
        {"id", 3}, {"name", "Ali"}, {"role", "waiter"}, {"permissions", QJsonArray::fromStringList(permissions)}});
}

} // namespace

class TestPrintQueueLabels : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintQueueFixture> f;
    std::unique_ptr<FakeWaiterApi> m_api;

    // Awaits the routing decision, then waits for any flush it started, so deliveries, the stored
    // queue and shown messages are final when the test reads them.
    void routeLabels(const AppState &state)
    {
        runSync(LabelPrinting::printOrderLabels(f->routing(), *m_api, state, PrintQueueFixture::order()));
        waitForFlushToEnd();
    }
    void storeSettings(const LabelPrinterSettings &settings) { runSync(f->session.setLabelPrinterSettings(settings)); }

private slots:
    // QTest calls init before each test function and each data row, so every run starts from a new
    // fixture and fake API.
    void init()
    {
        f = std::make_unique<PrintQueueFixture>();
        m_api = std::make_unique<FakeWaiterApi>(f->session);
    }
    // Waits out any background flush first so it never runs against a destroyed fixture; the API
    // is released before the fixture because it was built on the fixture's session.
    void cleanup()
    {
        waitForFlushToEnd();
        m_api.reset();
        f.reset();
    }

    // Printing a queued label job.

    void labelJobReachesTheRecordedPrinter_data()
    {
        QTest::addColumn<QJsonObject>("printerKeys");
        QTest::addColumn<PrinterAddress>("expected");

        // Extra keys such as width, language and arabic_font_size shape the rendered bytes but not
        // the address.
        QTest::newRow("network")
            << QJsonObject{{"connection", "network"}, {"host", "10.0.0.8"},    {"port", 9101}, {"width", 576},
                           {"language", "fr"},        {"arabic_font_size", 40}}
            << address("network", "10.0.0.8", 9101);
        // With only a host given, connection defaults to network and port to 9100.
        QTest::newRow("defaults") << QJsonObject{{"host", "10.0.0.8"}} << address("network", "10.0.0.8", 9100);
        PrinterAddress bluetooth = address("bluetooth", "", 9100);
        bluetooth.bluetoothAddress = "00:11:22:33:44:55";
        // A null usb_device and an empty host still give a bluetooth address; bluetooth_address is
        // carried into it.
        QTest::newRow("bluetooth") << QJsonObject{{"connection", "bluetooth"},
                                                  {"host", ""},
                                                  {"port", 9100},
                                                  {"bluetooth_address", "00:11:22:33:44:55"},
                                                  {"usb_device", QJsonValue()}}
                                   << bluetooth;
        PrinterAddress usb = address("usb", "", 9100);
        usb.usbDevice = UsbPrinterDevice{7, 1208, 514, "TM-T20", "Epson"};
        QTest::newRow("usb") << QJsonObject{{"connection", "usb"}, {"usb_device", usb.usbDevice->toJson()}} << usb;
        PrinterAddress windows = address("windows", "", 9100);
        windows.windowsPrinter = "Zebra";
        QTest::newRow("windows") << QJsonObject{{"connection", "windows"}, {"windows_printer", "Zebra"}} << windows;
    }
    void labelJobReachesTheRecordedPrinter()
    {
        QFETCH(QJsonObject, printerKeys);
        QFETCH(PrinterAddress, expected);
        f->seed({queuedLabelJob(printerKeys)});

        // A successful print gives exactly one non-empty delivery to the expected address and
        // removes the job from the stored list.
        const PrintFlushResult result = runSync(f->queue().flush());
        QCOMPARE(result.printed, 1);
        QCOMPARE(f->transport->deliveries().size(), 1);
        QVERIFY(f->transport->deliveries().first().address == expected);
        QVERIFY(!f->transport->deliveries().first().bytes.isEmpty());
        QVERIFY(f->stored().isEmpty());
    }

    void labelJobFailureIsRecorded_data()
    {
        QTest::addColumn<QJsonObject>("printerKeys");
        QTest::addColumn<QString>("lastError");
        // A host of a single space counts as no host, so the job fails before any send with the
        // not-configured message.
        QTest::newRow("printer not configured")
            << QJsonObject{{"connection", "network"}, {"host", " "}} << "Imprimante d’étiquettes non configurée.";
        QTest::newRow("printer unreachable") << QJsonObject{{"host", "10.0.0.9"}} << kUnreachable;
        // An id no integer holds is no device (converting it was undefined behaviour).
        QTest::newRow("usb device id out of range")
            << QJsonObject{{"connection", "usb"},
                           {"usb_device", QJsonObject{{"device_id", 1e19}, {"vendor_id", 1208}, {"product_id", 514}}}}
            << "Imprimante d’étiquettes non configurée.";
    }
    void labelJobFailureIsRecorded()
    {
        QFETCH(QJsonObject, printerKeys);
        QFETCH(QString, lastError);
        f->transport->failHost("10.0.0.9", kUnreachable);
        f->seed({queuedLabelJob(printerKeys)});

        // A failed job stays stored with status Failed, attempts raised from 0 to 1, and the
        // failure text as lastError.
        QCOMPARE(runSync(f->queue().flush()).failed, 1);
        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().status, PrintJobStatus::Failed);
        QCOMPARE(jobs.first().attempts, 1);
        QCOMPARE(jobs.first().lastError, std::optional<QString>(lastError));
    }

    // A stored width no printer has falls back to the default instead of asking for a raster
    // of megabytes (or wrapping the two-byte width field of GS v 0).
    void labelWidthOutOfRangeFallsBack_data()
    {
        QTest::addColumn<QJsonValue>("width");
        QTest::addColumn<int>("bytesPerRow");
        // Bytes per row is the dot width divided by 8: 576 gives 72, 96 gives 12, 4096 gives 512.
        // The rows below 96 or far above 4096 all fall back to 48 bytes, which is 384 dots.
        QTest::newRow("a million dots") << QJsonValue(1000000) << 48;
        // 524288 dots would be 65536 bytes per row, one more than the two-byte field holds, so it
        // would wrap to 0.
        QTest::newRow("above GS v 0's field") << QJsonValue(524288) << 48;
        QTest::newRow("negative") << QJsonValue(-576) << 48;
        QTest::newRow("too narrow") << QJsonValue(95) << 48;
        QTest::newRow("narrowest printer") << QJsonValue(96) << 12;
        QTest::newRow("widest printer") << QJsonValue(4096) << 512;
        QTest::newRow("80 mm") << QJsonValue(576) << 72;
    }
    void labelWidthOutOfRangeFallsBack()
    {
        QFETCH(QJsonValue, width);
        QFETCH(int, bytesPerRow);
        // Arabic is chosen so the label bytes contain a GS v 0 raster image for the check below to
        // find.
        f->seed({queuedLabelJob(QJsonObject{{"host", "10.0.0.8"}, {"language", "ar"}, {"width", width}})});

        QCOMPARE(runSync(f->queue().flush()).printed, 1);
        const QByteArray bytes = f->transport->deliveries().first().bytes;
        // Finds the raster command, GS 'v' '0' with mode 0; the two bytes after it are the row
        // width in bytes, low byte first.
        const qsizetype raster = bytes.indexOf(QByteArray("\x1dv0\x00", 4));
        QVERIFY(raster >= 0);
        // Read as unsigned so a byte of 0x80 or more is not taken as negative; for 576 dots the
        // bytes are 72 and 0, giving 72.
        const int rowBytes =
            static_cast<unsigned char>(bytes.at(raster + 4)) + 256 * static_cast<unsigned char>(bytes.at(raster + 5));
        QCOMPARE(rowBytes, bytesPerRow);
    }

    // Routing labels.

    void permissionDecides_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("allowed");
        // With no waiter signed in, the permission check does not block labels.
        QTest::newRow("nobody signed in") << false << QStringList() << true;
        QTest::newRow("with print_labels") << true << QStringList{"take_orders", "print_labels"} << true;
        // A signed-in waiter without print_labels gets the permissions-missing message and the
        // backend is not called.
        QTest::newRow("without print_labels") << true << QStringList{"take_orders"} << false;
    }
    void permissionDecides()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, permissions);
        QFETCH(bool, allowed);
        AppState state = PrintQueueFixture::appState();
        if (signedIn)
            state.waiter = profile(permissions);
        routeLabels(state); // no local printer: the backend prints

        const AppStrings strings = AppStrings::of("fr");
        QCOMPARE(f->messages, QStringList{allowed ? strings.labelsSent() : strings.permissionsMissing()});
        QCOMPARE(m_api->calls(), allowed ? QStringList{"printLabels"} : QStringList());
    }

    void localConfiguredPrinterGetsOneQueuedJob()
    {
        LabelPrinterSettings settings;
        settings.host = "10.0.0.8";
        settings.port = 9101;
        settings.width = 576;
        settings.language = "ar";
        settings.arabicFontSize = 40;
        settings.bluetoothAddress = "00:11:22:33:44:55"; // kept, though a network printer does not use it
        storeSettings(settings);
        // Pausing keeps the job that routing queues from being printed by the flush routing
        // starts, so its stored form can be inspected.
        f->pauseQueue();
        routeLabels(PrintQueueFixture::appState());

        const QList<PrintJob> jobs = f->stored();
        QCOMPARE(jobs.size(), 1);
        const PrintJob &job = jobs.first();
        QCOMPARE(job.type, PrintJobType::Label);
        QCOMPARE(job.status, PrintJobStatus::Pending);
        // The id is a decimal count of microseconds no earlier than the fixture clock's now, and
        // it round-trips through toLongLong unchanged, so it carries no suffix, sign or leading
        // zeros.
        QVERIFY(job.id.toLongLong() >= kQueueTestNow.toMSecsSinceEpoch() * 1000);
        QCOMPARE(QString::number(job.id.toLongLong()), job.id); // microseconds only
        // Every printer key is written whatever the connection: network is the default connection,
        // usb_device is null and windows_printer empty when unset.
        const QJsonObject expected{{"order", PrintQueueFixture::order().toJson()},
                                   {"restaurant_name", "Le Port"},
                                   {"language", "ar"},
                                   {"arabic_font_size", 40},
                                   {"width", 576},
                                   {"connection", "network"},
                                   {"host", "10.0.0.8"},
                                   {"port", 9101},
                                   {"bluetooth_address", "00:11:22:33:44:55"},
                                   {"usb_device", QJsonValue()},
                                   {"windows_printer", ""}};
        QCOMPARE(job.payload, expected);
        QCOMPARE(f->messages, QStringList{AppStrings::of("fr").labelsSent()});
        QVERIFY(m_api->calls().isEmpty());

        // Once resumed, the next flush prints it on that printer.
        f->store.setValue(PrintQueueService::kPausedKey, "0");
        QCOMPARE(runSync(f->queue().flush()).printed, 1);
        PrinterAddress expectedAddress = address("network", "10.0.0.8", 9101);
        // The kept bluetooth address travels into the printer address even for a network printer.
        expectedAddress.bluetoothAddress = settings.bluetoothAddress;
        QVERIFY(f->transport->deliveries().first().address == expectedAddress);
    }

    void queuedLabelsArePrinted()
    {
        LabelPrinterSettings settings;
        settings.connection = "usb";
        settings.usbDevice = UsbPrinterDevice{7, 1208, 514, "TM-T20", "Epson"};
        storeSettings(settings);
        // The queue is not paused here, so the flush routing starts prints the job and the stored
        // list ends empty.
        routeLabels(PrintQueueFixture::appState());
        QCOMPARE(f->transport->deliveries().size(), 1);
        QCOMPARE(f->transport->deliveries().first().address.usbDevice, settings.usbDevice);
        QVERIFY(f->stored().isEmpty());
    }

    void otherwiseTheBackendPrints_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("host");
        // Each row leaves the local printer unusable: agent mode, local network with an empty
        // host, or local USB with no device even though a host is set.
        QTest::newRow("agent mode") << "agent"
                                    << "network"
                                    << "10.0.0.8";
        QTest::newRow("local without an address") << "local"
                                                  << "network"
                                                  << "";
        QTest::newRow("local usb without a device") << "local"
                                                    << "usb"
                                                    << "10.0.0.8";
    }
    void otherwiseTheBackendPrints()
    {
        QFETCH(QString, mode);
        QFETCH(QString, connection);
        QFETCH(QString, host);
        LabelPrinterSettings settings;
        settings.mode = mode;
        settings.connection = connection;
        settings.host = host;
        settings.language = "en";
        settings.arabicFontSize = 28;
        storeSettings(settings);
        routeLabels(PrintQueueFixture::appState());

        // The backend gets exactly one printLabels call, with the order id from the fixture order
        // and the language and Arabic font size from the settings; nothing is queued or sent
        // locally.
        QCOMPARE(m_api->calls(), QStringList{"printLabels"});
        const QVariantMap arguments = m_api->lastArguments("printLabels");
        QCOMPARE(arguments.value("order_id").toLongLong(), 42);
        QCOMPARE(arguments.value("arabic_font_size").toInt(), 28);
        QCOMPARE(arguments.value("language").toString(), QStringLiteral("en"));
        QCOMPARE(f->messages, QStringList{AppStrings::of("fr").labelsSent()});
        QVERIFY(f->stored().isEmpty());
        QVERIFY(f->transport->deliveries().isEmpty());
    }

    void backendFailureIsShown_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A non-empty backend message is shown as it is; an empty one is replaced by the generic
        // labels error string.
        QTest::newRow("its message") << "Imprimante du serveur hors ligne."
                                     << "Imprimante du serveur hors ligne.";
        QTest::newRow("empty message") << "" << AppStrings::of("fr").labelsError();
    }
    void backendFailureIsShown()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        m_api->fail("printLabels", ApiException(message, std::nullopt, 503));
        routeLabels(PrintQueueFixture::appState());
        QCOMPARE(f->messages, QStringList{shown});
    }
};

TAVELO_TEST_MAIN(TestPrintQueueLabels)
#include "test_print_queue_labels.moc"
