/*
 * Exercises SessionStore, which keeps session and printer settings as text entries in a
 * SecureStore and normalises them on both write and read. Before every test, init builds a fresh
 * MemorySecureStore and a SessionStore over it, and cleanup deletes them afterwards. seed writes
 * raw entries straight into the memory store, so tests can check how odd stored text is read back.
 * Most tests drive one SessionStore coroutine through runSync and then inspect the raw entries.
 * overlappingDrawsGetDistinctReferences instead uses YieldingSecureStore, so that several
 * reference draws are in flight at once.
 */
#include "guarded_test_main.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "coroutine_helpers.h"
#include "run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using testsupport::runSync;

using Entries = QList<QPair<QString, QString>>;
// Registers the list of key and value pairs so it can be a QTest data column and come out of
// QFETCH.
Q_DECLARE_METATYPE(Entries)

namespace {

// Like a platform store, every access waits for the event loop before it completes.
class YieldingSecureStore : public MemorySecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await yieldToEventLoop();
        const std::optional<QString> value = co_await MemorySecureStore::read(key);
        co_return value;
    }
    // Only read and write yield; remove is inherited and goes straight to MemorySecureStore.
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await yieldToEventLoop();
        co_await MemorySecureStore::write(key, value);
    }
};

// All count draws are requested before any is awaited, and results are collected in request order,
// so with a yielding store the draws overlap and position i holds the i-th request's reference.
QCoro::Task<QStringList> drawReferences(SessionStore &session, int count)
{
    std::vector<QCoro::Task<QString>> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(session.nextLocalReference());
    QStringList references;
    for (auto &draw : draws) {
        const QString reference = co_await draw;
        references.append(reference);
    }
    co_return references;
}

} // namespace

class TestSessionStore : public QObject
{
    Q_OBJECT

    MemorySecureStore *m_secure = nullptr;
    SessionStore *m_session = nullptr;

    // Bypasses SessionStore and its normalisation, so stored text reaches the store exactly as
    // given.
    void seed(const Entries &entries)
    {
        for (const auto &[key, value] : entries)
            m_secure->setValue(key, value);
    }

private slots:
    void init()
    {
        m_secure = new MemorySecureStore;
        m_session = new SessionStore(*m_secure);
    }
    void cleanup()
    {
        // The session is deleted before the store it was built over.
        delete m_session;
        delete m_secure;
    }

    void freshInstallationDefaults()
    {
        // An empty store reads as locale fr, local for both print modes, no printers, token, port
        // or image override, and default label settings.
        QCOMPARE(runSync(m_session->locale()), QStringLiteral("fr"));
        QCOMPARE(runSync(m_session->receiptPrintMode()), QStringLiteral("local"));
        QCOMPARE(runSync(m_session->preparationPrintMode()), QStringLiteral("local"));
        QVERIFY(runSync(m_session->serverPrinters()).isEmpty());
        QVERIFY(!runSync(m_session->showProductImagesOverride()).has_value());
        QVERIFY(!runSync(m_session->terminalToken()).has_value());
        QVERIFY(!runSync(m_session->serverPrinterPort()).has_value());
        QCOMPARE(runSync(m_session->labelPrinterSettings()), LabelPrinterSettings{});
    }

    void optionalTextsRemoveWhenEmpty_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("setter");
        QTest::newRow("client name") << "waiter_client_name" << 0;
        QTest::newRow("staff name") << "waiter_staff_name" << 1;
        QTest::newRow("terminal uuid") << "waiter_terminal_uuid" << 2;
    }
    void optionalTextsRemoveWhenEmpty()
    {
        QFETCH(QString, key);
        QFETCH(int, setter);
        // Maps the setter column to one of three setters so the same steps check each key.
        auto set = [&](std::optional<QString> value) {
            switch (setter) {
            case 0:
                return m_session->setClientName(value);
            case 1:
                return m_session->setWaiterName(value);
            default:
                return m_session->setTerminalUuid(value);
            }
        };
        runSync(set(QStringLiteral("Le Zinc")));
        QCOMPARE(m_secure->value(key), std::optional<QString>(QStringLiteral("Le Zinc")));
        // An empty string removes the entry rather than storing empty text, just as nullopt does
        // below.
        runSync(set(QString()));
        QVERIFY(!m_secure->value(key).has_value());
        // Stored again first so that the nullopt call has an entry to remove.
        runSync(set(QStringLiteral("again")));
        runSync(set(std::nullopt));
        QVERIFY(!m_secure->value(key).has_value());
    }

    void clearStaffAndClearAll()
    {
        // Seventeen raw entries covering session, numbering, server printer, print mode, label and
        // queue keys.
        const Entries all{
            {"waiter_terminal_token", "t"},      {"waiter_terminal_uuid", "u"},     {"waiter_api_token", "a"},
            {"waiter_staff_name", "s"},          {"waiter_client_name", "c"},       {"waiter_locale", "ar"},
            {"waiter_show_product_images", "0"}, {"ticket_number_mode", "local"},   {"local_ticket_sequence", "12"},
            {"server_printers_json", "[]"},      {"server_printer_host", "h"},      {"server_printer_port", "9100"},
            {"server_printer_width", "576"},     {"receipt_print_mode", "agent"},   {"label_printer_host", "10.0.0.9"},
            {"waiter_print_queue", "[]"},        {"waiter_print_queue_paused", "1"}};
        seed(all);
        // clearStaff drops only the api token and staff name; terminal and client entries stay.
        runSync(m_session->clearStaff());
        QVERIFY(!m_secure->value("waiter_api_token"));
        QVERIFY(!m_secure->value("waiter_staff_name"));
        QVERIFY(m_secure->value("waiter_terminal_token"));
        QVERIFY(m_secure->value("waiter_client_name"));

        // Reseeded so the clearAll check starts again from the full set.
        seed(all);
        runSync(m_session->clearAll());
        // The nine keys clearAll must remove; locale, image override, ticket mode, printer list,
        // print modes, label host and queue entries survive it.
        const QStringList removed{"waiter_terminal_token", "waiter_api_token",     "waiter_staff_name",
                                  "waiter_client_name",    "server_printer_host",  "server_printer_port",
                                  "server_printer_width",  "waiter_terminal_uuid", "local_ticket_sequence"};
        // Every seeded key is checked both ways: removed keys are gone and all others still have a
        // value.
        for (const auto &[key, value] : all)
            QCOMPARE(m_secure->value(key).has_value(), !removed.contains(key));
    }

    void showProductImagesOverride_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        // Only the exact text 1 reads as true; any other text, even true, reads as false.
        QTest::newRow("one") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("other text") << "true" << false;
    }
    void showProductImagesOverride()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        m_secure->setValue("waiter_show_product_images", stored);
        QCOMPARE(runSync(m_session->showProductImagesOverride()), std::optional<bool>(expected));
        // Writing the opposite value stores the text 1 or 0.
        runSync(m_session->setShowProductImagesOverride(!expected));
        QCOMPARE(m_secure->value("waiter_show_product_images"),
                 std::optional<QString>(expected ? QStringLiteral("0") : QStringLiteral("1")));
    }

    void ticketNumberModeNormalised_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stored");
        QTest::newRow("local") << "local"
                               << "local";
        QTest::newRow("server") << "server"
                                << "server";
        // Only an exact local is kept; anything else, even LOCAL, is stored as server.
        QTest::newRow("other") << "LOCAL"
                               << "server";
    }
    void ticketNumberModeNormalised()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        runSync(m_session->setTicketNumberMode(mode));
        QCOMPARE(m_secure->value("ticket_number_mode"), std::optional<QString>(stored));
    }

    void nextLocalReference_data()
    {
        QTest::addColumn<Entries>("stored");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("counter");
        // The reference is S, then the first four characters of the terminal uuid upper-cased, a
        // dash and the counter plus one; ab12 with counter 41 gives SAB12-42 and stores 42.
        QTest::newRow("uuid prefix upper-cased")
            << Entries{{"local_ticket_sequence", "41"}, {"waiter_terminal_uuid", "ab12"}} << "SAB12-42"
            << "42";
        // ab-1 becomes ab1 once dashes are removed, which is fewer than four characters, so the
        // prefix WAIT is used instead.
        QTest::newRow("dashes removed first")
            << Entries{{"local_ticket_sequence", "41"}, {"waiter_terminal_uuid", "ab-1"}} << "SWAIT-42"
            << "42";
        // 9f3c-77aa-0000 loses its dashes and keeps 9F3C; with no stored counter, numbering starts
        // at 1.
        QTest::newRow("long uuid") << Entries{{"waiter_terminal_uuid", "9f3c-77aa-0000"}} << "S9F3C-1"
                                   << "1";
        QTest::newRow("no uuid, no counter") << Entries{} << "SWAIT-1"
                                             << "1";
        // Text that is not a number counts as no counter, so numbering starts at 1.
        QTest::newRow("unparsable counter restarts") << Entries{{"local_ticket_sequence", "x"}} << "SWAIT-1"
                                                     << "1";
        // Out of a counter's range: the numbering wraps to 1 instead of overflowing.
        QTest::newRow("largest integer wraps") << Entries{{"local_ticket_sequence", "9223372036854775807"}} << "SWAIT-1"
                                               << "1";
        // 9223372036854775806 is one below the largest signed 64-bit value and still increments
        // normally to that value.
        QTest::newRow("one below the largest")
            << Entries{{"local_ticket_sequence", "9223372036854775806"}} << "SWAIT-9223372036854775807"
            << "9223372036854775807";
        // One past the signed 64-bit maximum does not parse and restarts like unparsable text.
        QTest::newRow("beyond 64 bits restarts")
            << Entries{{"local_ticket_sequence", "9223372036854775808"}} << "SWAIT-1"
            << "1";
        // A negative counter is not continued; numbering restarts at 1.
        QTest::newRow("negative restarts") << Entries{{"local_ticket_sequence", "-5"}} << "SWAIT-1"
                                           << "1";
    }
    void nextLocalReference()
    {
        QFETCH(Entries, stored);
        QFETCH(QString, reference);
        QFETCH(QString, counter);
        seed(stored);
        // The draw must both return the reference and store the incremented counter back.
        QCOMPARE(runSync(m_session->nextLocalReference()), reference);
        QCOMPARE(m_secure->value("local_ticket_sequence"), std::optional<QString>(counter));
    }

    void overlappingDrawsGetDistinctReferences()
    {
        YieldingSecureStore store;
        SessionStore session(store);
        // Five draws in flight on a store that yields on every access must still get 1 to 5 in
        // request order and leave the counter at 5; two draws reading the same counter before
        // either wrote would repeat a number.
        const QStringList references = runSync(drawReferences(session, 5));
        QCOMPARE(references, (QStringList{"SWAIT-1", "SWAIT-2", "SWAIT-3", "SWAIT-4", "SWAIT-5"}));
        QCOMPARE(store.value("local_ticket_sequence"), std::optional<QString>("5"));
    }

    void clearAllRestartsNumbering()
    {
        m_secure->setValue("local_ticket_sequence", "99");
        // clearAll removes local_ticket_sequence, so after 99 the next draw is 1 again.
        runSync(m_session->clearAll());
        QCOMPARE(runSync(m_session->nextLocalReference()), QStringLiteral("SWAIT-1"));
    }

    void serverPrinters_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        // Any problem gives an empty list rather than the valid elements alone: one non-object
        // element discards the whole array.
        QTest::newRow("two objects") << R"([{"name":"Cuisine"},{"name":"Bar","port":9100}])" << 2;
        QTest::newRow("blank") << "   " << 0;
        QTest::newRow("invalid json") << "[{" << 0;
        QTest::newRow("not an array") << R"({"name":"Cuisine"})" << 0;
        QTest::newRow("element not an object") << R"([{"name":"Cuisine"}, 3])" << 0;
    }
    void serverPrinters()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        m_secure->setValue("server_printers_json", stored);
        QCOMPARE(runSync(m_session->serverPrinters()).size(), count);
    }

    void serverPrintersRoundTrip()
    {
        const QList<QJsonObject> printers{QJsonObject{{"name", "Cuisine"}, {"host", "127.0.0.1"}, {"port", 9100}},
                                          QJsonObject{{"name", "Bar"}, {"categories", QJsonArray{1, 2}}}};
        // Both objects, including the nested categories array and numeric port, must come back
        // equal to what was saved.
        runSync(m_session->setServerPrinters(printers));
        QCOMPARE(runSync(m_session->serverPrinters()), printers);
    }

    void serverPrinterDefaults_data()
    {
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<std::optional<int>>("port");
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<QString>("storedHost");
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("storedWidth");
        // The host is trimmed; port 0 and width 58 are below their limits and are stored as empty
        // text, as are absent values, and empty text reads back as no value.
        QTest::newRow("trimmed, below limits")
            << std::optional<QString>(" 10.0.0.5 ") << std::optional<int>(0) << std::optional<int>(58) << "10.0.0.5"
            << ""
            << "";
        QTest::newRow("valid") << std::optional<QString>("printer.local") << std::optional<int>(9101)
                               << std::optional<int>(576) << "printer.local"
                               << "9101"
                               << "576";
        QTest::newRow("absent") << std::optional<QString>() << std::optional<int>() << std::optional<int>() << ""
                                << ""
                                << "";
        // Port 1 and width 96 sit exactly on the lower limits and are kept.
        QTest::newRow("limits included") << std::optional<QString>("h") << std::optional<int>(1)
                                         << std::optional<int>(96) << "h"
                                         << "1"
                                         << "96";
    }
    void serverPrinterDefaults()
    {
        QFETCH(std::optional<QString>, host);
        QFETCH(std::optional<int>, port);
        QFETCH(std::optional<int>, width);
        QFETCH(QString, storedHost);
        QFETCH(QString, storedPort);
        QFETCH(QString, storedWidth);
        runSync(m_session->setServerPrinterDefaults(host, port, width));
        QCOMPARE(m_secure->value("server_printer_host"), std::optional<QString>(storedHost));
        QCOMPARE(m_secure->value("server_printer_port"), std::optional<QString>(storedPort));
        QCOMPARE(m_secure->value("server_printer_width"), std::optional<QString>(storedWidth));
        // Reading parses the stored text; empty text reads as no value.
        QCOMPARE(runSync(m_session->serverPrinterPort()),
                 storedPort.isEmpty() ? std::optional<int>() : std::optional<int>(storedPort.toInt()));
        QCOMPARE(runSync(m_session->serverPrinterWidth()),
                 storedWidth.isEmpty() ? std::optional<int>() : std::optional<int>(storedWidth.toInt()));
    }

    void printModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stored");
        // The four accepted modes are stored unchanged; network and empty text become local.
        for (const char *mode : {"auto", "local", "direct", "agent"})
            QTest::newRow(mode) << mode << mode;
        QTest::newRow("network is not a mode") << "network"
                                               << "local";
        QTest::newRow("empty") << ""
                               << "local";
    }
    void printModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        runSync(m_session->setReceiptPrintMode(mode));
        runSync(m_session->setPreparationPrintMode(mode));
        QCOMPARE(m_secure->value("receipt_print_mode"), std::optional<QString>(stored));
        QCOMPARE(m_secure->value("preparation_print_mode"), std::optional<QString>(stored));
        // Reading normalises what was stored by other means as well.
        m_secure->setValue("receipt_print_mode", mode);
        QCOMPARE(runSync(m_session->receiptPrintMode()), stored);
    }

    void labelPrinterRules_data()
    {
        QTest::addColumn<Entries>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // A stored label mode of direct reads back as local, while agent is kept.
        QTest::newRow("mode direct reads local")
            << Entries{{"label_print_mode", "direct"}} << "mode" << QVariant("local");
        QTest::newRow("mode agent") << Entries{{"label_print_mode", "agent"}} << "mode" << QVariant("agent");
        // A non-blank label host is returned as stored, untrimmed; only a blank one falls back to
        // the server host.
        QTest::newRow("host as stored") << Entries{{"label_printer_host", " 10.1.1.1"}, {"server_printer_host", "s"}}
                                        << "host" << QVariant(" 10.1.1.1");
        QTest::newRow("blank host falls back to server")
            << Entries{{"label_printer_host", "  "}, {"server_printer_host", "s"}} << "host" << QVariant("s");
        // With no label port set, the server port is used, and with neither the default is 9100.
        QTest::newRow("port from server") << Entries{{"server_printer_port", "9101"}} << "port" << QVariant(9101);
        QTest::newRow("port default") << Entries{} << "port" << QVariant(9100);
        QTest::newRow("label port wins") << Entries{{"label_printer_port", "9200"}, {"server_printer_port", "9101"}}
                                         << "port" << QVariant(9200);
        // A label port that parses to 0 gives 9100 even with a server port set, whereas unparsable
        // label text falls through to the server port.
        QTest::newRow("label port zero") << Entries{{"label_printer_port", "0"}, {"server_printer_port", "9101"}}
                                         << "port" << QVariant(9100);
        QTest::newRow("unparsable label port")
            << Entries{{"label_printer_port", "abc"}, {"server_printer_port", "9101"}} << "port" << QVariant(9101);
        // A label width of 80 is below 96 and gives 384; without a label width the server width is
        // used.
        QTest::newRow("width below 96") << Entries{{"label_printer_width", "80"}} << "width" << QVariant(384);
        QTest::newRow("width from server") << Entries{{"server_printer_width", "576"}} << "width" << QVariant(576);
        // ar is kept and es reads as fr.
        QTest::newRow("language ar") << Entries{{"label_printer_language", "ar"}} << "language" << QVariant("ar");
        QTest::newRow("language es falls back")
            << Entries{{"label_printer_language", "es"}} << "language" << QVariant("fr");
        // The Arabic font size is held within 8 to 72: 100 gives 72, 4 gives 8, and unparsable
        // text gives 36.
        QTest::newRow("font 100") << Entries{{"label_printer_arabic_font_size", "100"}} << "font" << QVariant(72);
        QTest::newRow("font 4") << Entries{{"label_printer_arabic_font_size", "4"}} << "font" << QVariant(8);
        QTest::newRow("font abc") << Entries{{"label_printer_arabic_font_size", "abc"}} << "font" << QVariant(36);
        // usb is kept; an unknown connection such as serial reads as network.
        QTest::newRow("connection usb") << Entries{{"label_printer_connection", "usb"}} << "connection"
                                        << QVariant("usb");
        QTest::newRow("connection other")
            << Entries{{"label_printer_connection", "serial"}} << "connection" << QVariant("network");
        // The USB device is parsed from a JSON object; invalid JSON, a non-object or a device_id
        // given as a string leaves no device.
        QTest::newRow("usb device") << Entries{{"label_printer_usb_device",
                                                R"({"device_id":3,"vendor_id":1208,"name":"TM"})"}}
                                    << "usb" << QVariant(3);
        QTest::newRow("usb device invalid json") << Entries{{"label_printer_usb_device", "{"}} << "usb" << QVariant();
        QTest::newRow("usb device not an object")
            << Entries{{"label_printer_usb_device", "[1]"}} << "usb" << QVariant();
        QTest::newRow("usb device wrong types")
            << Entries{{"label_printer_usb_device", R"({"device_id":"3"})"}} << "usb" << QVariant();
    }
    void labelPrinterRules()
    {
        QFETCH(Entries, stored);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        seed(stored);
        const LabelPrinterSettings settings = runSync(m_session->labelPrinterSettings());
        // Maps each column name to one settings field, so a row only names the field it checks; a
        // missing USB device maps to an invalid QVariant.
        const QHash<QString, QVariant> actual{
            {"mode", settings.mode},
            {"host", settings.host},
            {"port", settings.port},
            {"width", settings.width},
            {"language", settings.language},
            {"font", settings.arabicFontSize},
            {"connection", settings.connection},
            {"usb", settings.usbDevice ? QVariant(settings.usbDevice->deviceId) : QVariant()}};
        QCOMPARE(actual.value(field), expected);
    }

    void labelPrinterSaveNormalisesAndReadsBack()
    {
        LabelPrinterSettings settings;
        // Each of these inputs needs normalising: direct mode, a padded host and Bluetooth
        // address, and the unknown connection serial.
        settings.mode = "direct";
        settings.host = " 192.0.2.10 ";
        settings.port = 9101;
        settings.width = 576;
        settings.language = "ar";
        settings.arabicFontSize = 40;
        settings.connection = "serial";
        settings.bluetoothAddress = " AA:BB ";
        settings.usbDevice = UsbPrinterDevice{5, 1208, 514, "TM-T20", "Epson"};
        runSync(m_session->setLabelPrinterSettings(settings));
        // Saving turns direct into agent, whereas reading turns a stored direct into local.
        QCOMPARE(m_secure->value("label_print_mode"), std::optional<QString>("agent"));
        QCOMPARE(m_secure->value("label_printer_host"), std::optional<QString>("192.0.2.10"));
        QCOMPARE(m_secure->value("label_printer_connection"), std::optional<QString>("network"));
        QCOMPARE(m_secure->value("label_printer_bluetooth_address"), std::optional<QString>("AA:BB"));

        // Reading back returns the saved values, including the whole USB device.
        const LabelPrinterSettings back = runSync(m_session->labelPrinterSettings());
        QCOMPARE(back.mode, QStringLiteral("agent"));
        QCOMPARE(back.host, QStringLiteral("192.0.2.10"));
        QCOMPARE(back.port, 9101);
        QCOMPARE(back.width, 576);
        QCOMPARE(back.arabicFontSize, 40);
        QCOMPARE(back.usbDevice, settings.usbDevice);

        // Saving without a USB device removes the stored entry instead of writing empty text.
        settings.usbDevice.reset();
        runSync(m_session->setLabelPrinterSettings(settings));
        QVERIFY(!m_secure->value("label_printer_usb_device").has_value());
    }

    void isConfigured_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("bluetooth");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("configured");
        // The field that must be non-blank depends on the connection: host for network and unknown
        // connections, a device for usb, an address for bluetooth and a printer name for windows;
        // the other fields are ignored.
        QTest::newRow("network with host") << "network"
                                           << "10.0.0.2"
                                           << ""
                                           << "" << false << true;
        QTest::newRow("network blank host") << "network"
                                            << "  "
                                            << ""
                                            << "" << false << false;
        QTest::newRow("usb without device") << "usb"
                                            << "10.0.0.2"
                                            << ""
                                            << "" << false << false;
        QTest::newRow("usb with device") << "usb"
                                         << ""
                                         << ""
                                         << "" << true << true;
        // An address made only of spaces counts as blank, and the host set in this row does not
        // help.
        QTest::newRow("bluetooth blank") << "bluetooth"
                                         << "10.0.0.2"
                                         << " "
                                         << "" << false << false;
        QTest::newRow("bluetooth address") << "bluetooth"
                                           << ""
                                           << "AA:BB"
                                           << "" << false << true;
        QTest::newRow("windows name") << "windows"
                                      << ""
                                      << ""
                                      << "EPSON TM" << false << true;
        QTest::newRow("unknown connection uses host") << "serial"
                                                      << "h"
                                                      << ""
                                                      << "" << false << true;
    }
    void isConfigured()
    {
        QFETCH(QString, connection);
        QFETCH(QString, host);
        QFETCH(QString, bluetooth);
        QFETCH(QString, windows);
        QFETCH(bool, usb);
        QFETCH(bool, configured);
        LabelPrinterSettings settings;
        settings.connection = connection;
        settings.host = host;
        settings.bluetoothAddress = bluetooth;
        settings.windowsPrinter = windows;
        if (usb)
            settings.usbDevice = UsbPrinterDevice{1, 2, 3, {}, {}};
        // isConfigured works on the settings object alone; nothing is read from the store.
        QCOMPARE(settings.isConfigured(), configured);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestSessionStore)
#include "test_session_store.moc"
