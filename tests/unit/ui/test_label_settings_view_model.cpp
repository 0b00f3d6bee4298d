/*
 * Unit tests for LabelSettingsViewModel, driven through its printers() and search()
 * sub-view-models over an in-memory secure store, a fake printer transport, a fixed clock and a
 * scripted network discovery. Each test seeds the store, calls open() to build a fresh view model,
 * acts on it, then checks the stored keys, the shown fields and the texts sent on the message
 * signal. init() rebuilds the fixture and every double before each test, and cleanup() tears down
 * the spy, the view model and the fixture in that order. Searches, printer tests, imports and
 * saves finish later, so their results are awaited with the QTRY macros.
 */
#include "guarded_test_main.h"
#include "json_text.h"
#include "screen_fixture.h"
#include "settings_test_doubles.h"

#include "ui/label_settings_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// One failure text serves twice: it makes the fake transport fail a host, and it is the message
// the page is expected to show for that failure.
const QString kUnreachable = QStringLiteral("Imprimante inaccessible.");

// QList::value returns a default QVariant for an index out of range, so a missing row reads as an
// empty map and its fields as empty strings.
QVariantMap row(const QVariantList &rows, int index)
{
    return rows.value(index).toMap();
}

// The store keeps the server printer list as text, so arrays are written as compact JSON before
// being stored.
QString jsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Only the id, name and manufacturer are set; every other field keeps its default, which is enough
// for matching by device id and for the row texts.
UsbPrinterDevice usbDevice(qint64 id, const QString &name, const QString &manufacturer)
{
    UsbPrinterDevice device;
    device.deviceId = id;
    device.name = name;
    device.manufacturer = manufacturer;
    return device;
}

} // namespace

class TestLabelSettingsViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // Shared with the printer factory set in init(), so a test can change reached, usbDevices or
    // the host failures after the services already hold the transport.
    std::shared_ptr<SettingsTransport> m_transport;
    // Fed to each ScriptedDiscovery as the terminal's interfaces; the scan test's batch counts
    // come from it.
    FixedNetworkInterfaces m_network = loopbackNetwork();
    // Answers native calls such as listBluetoothPrinters and records every call, in order, for
    // later checks.
    std::unique_ptr<FakePrinterChannel> m_channel;
    // Hosts that answer a network scan. The discovery factory reads this member when it is called,
    // so assigning it in a test before scanning is enough.
    QSet<QString> m_answering;
    std::unique_ptr<LabelSettingsViewModel> m_vm;
    // Recreated with each view model, so messages() only holds what the current page emitted.
    std::unique_ptr<QSignalSpy> m_messages;

    MemorySecureStore &store() const { return m_f->store; }
    // A key that was never written reads as an empty string, which is how the tests check that
    // nothing was saved.
    QString stored(const char *key) const { return store().value(QString::fromLatin1(key)).value_or(QString()); }
    QStringList messages() const
    {
        QStringList texts;
        for (const QList<QVariant> &signal : *m_messages)
            texts.append(signal.at(0).toString());
        return texts;
    }
    // Opens the page over what the store holds now.
    LabelSettingsViewModel &open()
    {
        // Replacing m_vm destroys the previous page, so a test that reopens starts again from what
        // the store holds.
        m_vm = std::make_unique<LabelSettingsViewModel>();
        // The spy is attached before setServices() and open(), so messages sent while the page
        // loads are caught too.
        m_messages = std::make_unique<QSignalSpy>(m_vm.get(), &PageViewModel::message);
        m_vm->setServices(&m_f->services);
        m_vm->open();
        return *m_vm;
    }
    void setServerPrinters(const QJsonArray &printers)
    {
        // Written the same way the page reads it back: compact JSON text under kServerPrinters.
        store().setValue(SessionStore::kServerPrinters, jsonText(printers));
    }
    void save()
    {
        // The spy is set up before save() so a closeRequested sent at once is not missed; QTRY
        // then waits until save has finished and exactly one close was requested.
        QSignalSpy closing(m_vm.get(), &LabelSettingsViewModel::closeRequested);
        m_vm->save();
        QTRY_COMPARE(closing.size(), 1);
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        m_transport = std::make_shared<SettingsTransport>();
        // A copy of the shared pointer is captured, so the factory hands out the same transport
        // without holding this.
        const std::shared_ptr<SettingsTransport> transport = m_transport;
        // Every printer request gets the one shared transport; the clock is fixed at noon UTC so
        // anything time-stamped stays the same from run to run.
        m_f->services.setPrinters(PrintQueuePrinters{
            [transport]() -> std::shared_ptr<PrinterTransport> { return transport; },
            std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC), QTimeZone::utc())});
        // The installed Windows printers, in this order; the tests rely on "Caisse" at index 0 and
        // "Cuisine" at index 1.
        m_f->services.setInstalledPrinters([] { return QStringList{"Caisse", "Cuisine"}; });
        // The test object lives across all tests, so the answering hosts and the channel are reset
        // here rather than left over from an earlier test.
        m_answering.clear();
        m_channel = std::make_unique<FakePrinterChannel>();
        // The factory captures this and reads m_channel and m_answering each time a discovery is
        // made, so it always sees the current test's doubles.
        m_f->services.setDiscoveryFactory(
            [this] { return std::make_unique<ScriptedDiscovery>(m_network, *m_channel, m_answering); });
    }
    void cleanup()
    {
        // The spy watches the view model, and the view model was given a pointer to the fixture's
        // services, so they are released spy first, then page, then fixture.
        m_messages.reset();
        m_vm.reset();
        m_f.reset();
    }

    // Every stored setting is shown: "ar" is language index 1, "direct" is receipt index 1, "auto"
    // is preparation index 0, and "Cuisine" is the second installed Windows printer.
    void loadsTheStoredSettings()
    {
        store().setValue(SessionStore::kLabelPrintMode, "agent");
        store().setValue(SessionStore::kLabelPrinterHost, "192.168.1.60");
        store().setValue(SessionStore::kLabelPrinterPort, "9101");
        store().setValue(SessionStore::kLabelPrinterWidth, "576");
        store().setValue(SessionStore::kLabelPrinterLanguage, "ar");
        store().setValue(SessionStore::kLabelPrinterConnection, "windows");
        store().setValue(SessionStore::kLabelPrinterWindows, "Cuisine");
        store().setValue(SessionStore::kReceiptPrintMode, "direct");
        store().setValue(SessionStore::kPreparationPrintMode, "auto");
        LabelSettingsViewModel &vm = open();
        QVERIFY(vm.loaded());
        QCOMPARE(vm.labelMode(), QStringLiteral("agent"));
        // "agent" is the server mode, so the local printer blocks are not the active ones and the
        // hint describes the server path.
        QVERIFY(!vm.localMode());
        QCOMPARE(vm.modeHint(),
                 QStringLiteral("Le serveur envoie les étiquettes aux imprimantes configurées dans "
                                "l’espace client."));
        QCOMPARE(vm.printers()->hostText(), QStringLiteral("192.168.1.60"));
        QCOMPARE(vm.printers()->portText(), QStringLiteral("9101"));
        QCOMPARE(vm.printers()->widthText(), QStringLiteral("576"));
        QCOMPARE(vm.languageIndex(), 1);
        QCOMPARE(vm.printers()->connection(), QStringLiteral("windows"));
        QCOMPARE(vm.printers()->windowsPrinters(), (QStringList{"Caisse", "Cuisine"}));
        QCOMPARE(vm.printers()->windowsPrinterIndex(), 1);
        QCOMPARE(vm.printers()->receiptModeIndex(), 1);
        QCOMPARE(vm.printers()->preparationModeIndex(), 0);
        QCOMPARE(row(vm.printers()->preparationModeChoices(), 0).value("text").toString(),
                 QStringLiteral("Automatique (serveur)"));
        // No server printers and no default host are stored, so the imported list reads as empty.
        QVERIFY(vm.printers()->noImportedPrinter());
    }

    // Each value is readable text of the wrong shape: the port and width fall back to 9100 and
    // 384, the connection to "network", the USB device is dropped, an object in place of the
    // printer array gives no rows, and none of it raises a message.
    void storedValuesOfTheWrongTypeFallBack()
    {
        store().setValue(SessionStore::kLabelPrinterPort, "neuf mille");
        store().setValue(SessionStore::kLabelPrinterWidth, "[576]");
        store().setValue(SessionStore::kLabelPrinterConnection, "42");
        store().setValue(SessionStore::kLabelPrinterUsbDevice, "[1, 2]");
        store().setValue(SessionStore::kServerPrinters, R"({"name": "Cuisine"})");
        store().setValue(SessionStore::kServerPrinterPort, "true");
        LabelSettingsViewModel &vm = open();
        QVERIFY(vm.loaded());
        QCOMPARE(vm.printers()->portText(), QStringLiteral("9100"));
        QCOMPARE(vm.printers()->widthText(), QStringLiteral("384"));
        QCOMPARE(vm.printers()->connection(), QStringLiteral("network"));
        QCOMPARE(vm.search()->usbIndex(), -1);
        // The stored USB device is an array, not an object, so the optional stays empty and
        // nothing would be saved for it.
        QVERIFY(!vm.settingsToSave().usbDevice);
        QVERIFY(vm.printers()->serverPrinterRows().isEmpty());
        QVERIFY(messages().isEmpty());
    }

    // typedPort and typedWidth are what the user types; port and width are what save() must store.
    void saveStoresTheFieldsAndCloses_data()
    {
        QTest::addColumn<QString>("typedPort");
        QTest::addColumn<QString>("typedWidth");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("width");

        QTest::newRow("numbers") << "9101"
                                 << "576"
                                 << "9101"
                                 << "576";
        // Empty fields are stored as the defaults, 9100 for the port and 384 for the width.
        QTest::newRow("empty fields") << ""
                                      << ""
                                      << "9100"
                                      << "384";
        // Letters are dropped from the typed text, so "91a02" gives 9102 and "5x76" gives 576.
        QTest::newRow("letters are not typed") << "91a02"
                                               << "5x76"
                                               << "9102"
                                               << "576";
        // A port of 0 is out of range and is stored as the default 9100.
        QTest::newRow("port 0") << "0"
                                << "384"
                                << "9100"
                                << "384";
        // A port of 70000 is above 65535 and also falls back to 9100.
        QTest::newRow("port above 65535") << "70000"
                                          << "384"
                                          << "9100"
                                          << "384";
        // Only five digits are kept: "123456" becomes 12345, which is a valid port, and "1234567"
        // becomes a width of 12345, which is not range-checked here.
        QTest::newRow("six digits keep five") << "123456"
                                              << "1234567"
                                              << "12345"
                                              << "12345";
    }
    void saveStoresTheFieldsAndCloses()
    {
        QFETCH(QString, typedPort);
        QFETCH(QString, typedWidth);
        QFETCH(QString, port);
        QFETCH(QString, width);
        LabelSettingsViewModel &vm = open();
        vm.printers()->setHostText(QStringLiteral("  10.0.0.8 "));
        vm.printers()->setPortText(typedPort);
        vm.printers()->setWidthText(typedWidth);
        // Index 2 of each list maps to a stored code: "en" for the language, "agent" for receipts
        // and "direct" for preparation tickets.
        vm.chooseLanguage(2);
        vm.printers()->chooseReceiptMode(2);
        vm.printers()->choosePreparationMode(2);
        save();
        QCOMPARE(stored(SessionStore::kLabelPrinterHost), QStringLiteral("10.0.0.8"));
        QCOMPARE(stored(SessionStore::kLabelPrinterPort), port);
        QCOMPARE(stored(SessionStore::kLabelPrinterWidth), width);
        QCOMPARE(stored(SessionStore::kLabelPrinterLanguage), QStringLiteral("en"));
        QCOMPARE(stored(SessionStore::kReceiptPrintMode), QStringLiteral("agent"));
        QCOMPARE(stored(SessionStore::kPreparationPrintMode), QStringLiteral("direct"));
        // A successful save sends "Enregistrer" once, and nothing else.
        QCOMPARE(messages(), QStringList{"Enregistrer"});
    }

    // Moving between connections never clears another block's fields, so the Windows printer, the
    // Bluetooth address and the host typed under other connections are all saved alongside the
    // final connection.
    void hiddenBlocksKeepTheirValuesAndAreSaved()
    {
        LabelSettingsViewModel &vm = open();
        vm.printers()->setConnection(QStringLiteral("windows"));
        vm.printers()->chooseWindowsPrinter(0);
        vm.printers()->setConnection(QStringLiteral("bluetooth"));
        vm.printers()->setBluetoothAddress(QStringLiteral("AA:BB:CC:DD:EE:FF"));
        vm.printers()->setConnection(QStringLiteral("network"));
        vm.printers()->setHostText(QStringLiteral("10.0.0.8"));
        vm.setLabelMode(QStringLiteral("agent"));
        vm.printers()->setConnection(QStringLiteral("serial")); // not a connection: ignored
        save();
        QCOMPARE(stored(SessionStore::kLabelPrintMode), QStringLiteral("agent"));
        QCOMPARE(stored(SessionStore::kLabelPrinterConnection), QStringLiteral("network"));
        QCOMPARE(stored(SessionStore::kLabelPrinterWindows), QStringLiteral("Caisse"));
        QCOMPARE(stored(SessionStore::kLabelPrinterBluetoothAddress), QStringLiteral("AA:BB:CC:DD:EE:FF"));
        QCOMPARE(stored(SessionStore::kLabelPrinterHost), QStringLiteral("10.0.0.8"));
    }

    // A terminal without a way to reach USB printers does not offer it, unless it is the stored
    // choice (which shows, so it can be left).
    void offersOnlyTheWaysThisTerminalReaches_data()
    {
        // reached is what the fake transport says this terminal can reach; offered is the expected
        // order of the connection drop-down.
        QTest::addColumn<QStringList>("reached");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("everything") << QStringList{"network", "bluetooth", "usb", "windows"} << "network"
                                    << QStringList{"network", "bluetooth", "usb", "windows"};
        QTest::newRow("no native channel")
            << QStringList{"network", "windows"} << "network" << QStringList{"network", "windows"};
        // A stored connection the terminal cannot reach is added at the end of the offered list.
        QTest::newRow("stored way not reached")
            << QStringList{"network", "windows"} << "usb" << QStringList{"network", "windows", "usb"};
    }
    void offersOnlyTheWaysThisTerminalReaches()
    {
        QFETCH(QStringList, reached);
        QFETCH(QString, stored);
        QFETCH(QStringList, offered);
        // Set before open(), since the choices are built while the page loads.
        m_transport->reached = reached;
        store().setValue(QString::fromLatin1(SessionStore::kLabelPrinterConnection), stored);
        LabelSettingsViewModel &vm = open();
        // Loading asks the transport what it reaches, so loaded() may only become true later.
        QTRY_VERIFY(vm.loaded());
        QStringList values;
        for (const QVariant &choice : vm.printers()->connectionChoices())
            values.append(choice.toMap().value("value").toString());
        QCOMPARE(values, offered);
        QCOMPARE(row(vm.printers()->connectionChoices(), 0).value("text").toString(), QStringLiteral("Réseau"));

        vm.printers()->setConnection(QStringLiteral("bluetooth"));
        // Choosing a connection that is not offered is ignored, so the connection stays at the
        // stored one.
        QCOMPARE(vm.printers()->connection(), reached.contains("bluetooth") ? QStringLiteral("bluetooth") : stored);
    }

    // The local printer as chosen on the page, before it is saved.
    void testingTheLocalPrinter_data()
    {
        // An empty failure means the delivery succeeds; message is the text expected after the
        // test print.
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // USB and Bluetooth tests name the chosen device; the network test names no printer.
        QTest::newRow("usb") << "usb" << QString() << "Test envoyé à TM-T20.";
        QTest::newRow("bluetooth") << "bluetooth" << QString() << "Test envoyé à Bar BT.";
        QTest::newRow("network") << "network" << QString() << "Test envoyé à l’imprimante.";
        QTest::newRow("unplugged usb printer")
            << "usb"
            << "Imprimante USB introuvable : branchez-la puis relancez la recherche."
            << "Imprimante USB introuvable : branchez-la puis relancez la recherche.";
    }
    void testingTheLocalPrinter()
    {
        QFETCH(QString, connection);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // Every row lists the same USB device with id 4, so the USB block is filled even when
        // another connection is tested.
        m_transport->usbDevices = QList<UsbPrinterDevice>{usbDevice(4, "TM-T20", "")};
        // The failure is registered under an empty host; the USB row's address carries no host and
        // expects that text back as its message.
        if (!failure.isEmpty())
            m_transport->failHost(QString(), failure);
        LabelSettingsViewModel &vm = open();
        QTRY_VERIFY(vm.loaded());
        // All three blocks are filled whatever the connection, so the check below proves that only
        // the chosen connection decides which address is sent.
        vm.printers()->setConnection(connection);
        vm.printers()->setHostText(QStringLiteral("10.0.0.7"));
        vm.search()->searchUsb();
        QTRY_COMPARE(vm.search()->usbChoices().size(), 1);
        vm.search()->chooseUsb(0);
        m_channel->answer(QStringLiteral("listBluetoothPrinters"),
                          QVariantList{QVariantMap{{"name", "Bar BT"}, {"address", "/dev/rfcomm0"}}});
        vm.search()->searchBluetooth();
        QTRY_COMPARE(vm.search()->bluetoothChoices().size(), 1);
        vm.search()->chooseBluetooth(0);

        vm.search()->testLocalPrinter();
        QTRY_COMPARE(messages().size(), 1);
        QCOMPARE(messages().first(), message);
        // Exactly one delivery goes out, even when it fails.
        QCOMPARE(m_transport->deliveries().size(), 1);
        const PrinterAddress sent = m_transport->deliveries().first().address;
        QCOMPARE(sent.connection, connection);
        if (connection == QLatin1String("usb"))
            QCOMPARE(sent.usbDevice.value_or(UsbPrinterDevice()).deviceId, 4);
        else if (connection == QLatin1String("bluetooth"))
            QCOMPARE(sent.bluetoothAddress, QStringLiteral("/dev/rfcomm0"));
        else
            QCOMPARE(sent.host, QStringLiteral("10.0.0.7"));
        QVERIFY(stored("label_printer_connection").isEmpty()); // nothing saved
    }

    // A stored USB device is kept until a search shows whether it is still plugged in; a search
    // then selects the listed device with the same id, or drops it when that id is absent.
    void usbDeviceFollowsTheLastSearch()
    {
        store().setValue(SessionStore::kLabelPrinterUsbDevice,
                         R"({"device_id": 7, "vendor_id": 1, "product_id": 2, "name": "T2", "manufacturer": "Sunmi"})");
        LabelSettingsViewModel &vm = open();
        // Not listed before any search: the drop-down is empty, the device stays selected.
        QCOMPARE(vm.search()->usbIndex(), -1);
        QCOMPARE(vm.settingsToSave().usbDevice->deviceId, 7);

        m_transport->usbDevices =
            QList<UsbPrinterDevice>{usbDevice(3, "TM-T20", "  "), usbDevice(7, "T2 mini", "Sunmi")};
        vm.search()->searchUsb();
        // usbSearching turns true as soon as the search starts and false once its result is in.
        QVERIFY(vm.search()->usbSearching());
        QTRY_VERIFY(!vm.search()->usbSearching());
        // A manufacturer of blanks adds nothing, while "Sunmi" is appended after " · ".
        QCOMPARE(row(vm.search()->usbChoices(), 0).value("text").toString(), QStringLiteral("TM-T20"));
        QCOMPARE(row(vm.search()->usbChoices(), 1).value("text").toString(), QStringLiteral("T2 mini · Sunmi"));
        QCOMPARE(vm.search()->usbIndex(), 1);
        QCOMPARE(vm.settingsToSave().usbDevice->name, QStringLiteral("T2 mini")); // the listed device

        m_transport->usbDevices = QList<UsbPrinterDevice>{usbDevice(3, "TM-T20", "Epson")};
        vm.search()->searchUsb();
        QTRY_VERIFY(!vm.search()->usbSearching());
        QVERIFY(!vm.settingsToSave().usbDevice); // no longer listed
        QVERIFY(messages().isEmpty());

        // An empty list means the search worked but found nothing, which gives the "no USB printer
        // detected" message.
        m_transport->usbDevices = QList<UsbPrinterDevice>();
        vm.search()->searchUsb();
        QTRY_VERIFY(!vm.search()->usbSearching());
        // Resetting the optional makes the search itself fail, which gives "Recherche USB
        // impossible." instead.
        m_transport->usbDevices.reset();
        vm.search()->searchUsb();
        QTRY_VERIFY(!vm.search()->usbSearching());
        QCOMPARE(messages(),
                 (QStringList{"Aucune imprimante USB détectée. Branchez l’imprimante ou le PDA.",
                              "Recherche USB impossible."}));
    }

    // Choosing a USB device requests Android permission for it each time; a refusal sends a
    // message but leaves the device chosen.
    void choosingAUsbDeviceAsksForPermission()
    {
        m_transport->usbDevices = QList<UsbPrinterDevice>{usbDevice(3, "TM-T20", "Epson")};
        LabelSettingsViewModel &vm = open();
        vm.search()->searchUsb();
        QTRY_VERIFY(!vm.search()->usbSearching());
        vm.search()->chooseUsb(0);
        // The first choose makes one permission request, which is granted by default, so no
        // message follows.
        QTRY_COMPARE(m_transport->permissionRequests.size(), 1);
        QCOMPARE(vm.search()->usbIndex(), 0);
        QVERIFY(messages().isEmpty());
        m_transport->usbPermission = false;
        vm.search()->chooseUsb(0);
        QTRY_COMPARE(messages(), QStringList{"Autorisez l’imprimante USB dans la fenêtre Android."});
        QCOMPARE(vm.settingsToSave().usbDevice->deviceId, 3); // chosen all the same
    }

    // printer is the bootstrap's printer object; host, port and width are the fields expected once
    // the import is done.
    void importReloadsFromTheBackend_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("width");

        QTest::newRow("every default") << R"({"host": "10.0.0.5", "port": 9102, "width": 576})"
                                       << "10.0.0.5"
                                       << "9102"
                                       << "576";
        QTest::newRow("blank host, port 0, width 95 keep the fields") << R"({"host": " ", "port": 0, "width": 95})"
                                                                      << "192.168.1.60"
                                                                      << "9101"
                                                                      << "384";
    }
    void importReloadsFromTheBackend()
    {
        QFETCH(QString, printer);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, width);
        store().setValue(SessionStore::kLabelPrinterHost, "192.168.1.60");
        store().setValue(SessionStore::kLabelPrinterPort, "9101");
        store().setValue(SessionStore::kLabelPrintMode, "agent");
        m_f->controller.update({.phase = AppPhase::Ready});
        // The bootstrap answer also carries a waiter and a client; only its printer object feeds
        // the network fields.
        QJsonObject document = jsonObject(R"({"waiter": {"id": 5, "name": "Nadia"}, "client": {"name": "Riad"}})");
        document.insert("printer", jsonObject(printer.toUtf8()));
        m_f->api.answer("bootstrap", document);
        LabelSettingsViewModel &vm = open();
        vm.printers()->importFromServer();
        QTRY_COMPARE(messages(), QStringList{"Imprimantes serveur importées."});
        QVERIFY(m_f->api.calls().contains("bootstrap"));
        // Importing switches the page from the stored "agent" mode to "local".
        QCOMPARE(vm.labelMode(), QStringLiteral("local"));
        QCOMPARE(vm.printers()->hostText(), host);
        QCOMPARE(vm.printers()->portText(), port);
        QCOMPARE(vm.printers()->widthText(), width);
        // The importing flag is cleared once the result has been applied.
        QVERIFY(!vm.printers()->importing());
    }

    // Each shown row is written as title|subtitle; defaultRow is the subtitle expected for the
    // default host, empty when there is none.
    void importedPrinterRows_data()
    {
        QTest::addColumn<QString>("printers");
        QTest::addColumn<QString>("defaultHost");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("defaultRow");

        // The subtitle is host:port, then the width in dots, then the mode when one is given.
        QTest::newRow("named, with usage and mode")
            << R"([{"name": "Cuisine", "usage_label": "Plats", "host": "10.0.0.7", "port": 9101, "width": 576,
                    "mode": "direct"}])"
            << "" << QStringList{"Cuisine · Plats|10.0.0.7:9101 · 576 dots · direct"} << "";
        // With no printers but a default host, only the default row shows, with the default port
        // 9100 and width 384.
        QTest::newRow("nothing but a default host") << "[]"
                                                    << "10.0.0.5" << QStringList() << "10.0.0.5:9100 · 384 dots";
        // A blank name shows as "Imprimante" and a blank host as "sans host", with the default
        // port and width.
        QTest::newRow("missing and blank values") << R"([{"name": " ", "usage_label": "", "host": " "}])"
                                                  << "" << QStringList{"Imprimante|sans host:9100 · 384 dots"} << "";
        // Values of the wrong type are treated as missing and get the same fallbacks.
        QTest::newRow("values of the wrong type")
            << R"([{"name": 3, "host": ["10.0.0.7"], "port": "9101", "width": null, "mode": false}])"
            << "" << QStringList{"Imprimante|sans host:9100 · 384 dots"} << "";
        // The port in a row is shown unchecked, unlike the port typed into the network field.
        QTest::newRow("a port outside 1-65535 is shown as it is")
            << R"([{"name": "Bar", "host": "10.0.0.9", "port": 70000}])"
            << "" << QStringList{"Bar|10.0.0.9:70000 · 384 dots"} << "";
    }
    void importedPrinterRows()
    {
        QFETCH(QString, printers);
        QFETCH(QString, defaultHost);
        QFETCH(QStringList, rows);
        QFETCH(QString, defaultRow);
        store().setValue(SessionStore::kServerPrinters, printers);
        store().setValue(SessionStore::kServerPrinterHost, defaultHost);
        const LabelSettingsViewModel &vm = open();
        QStringList shown;
        for (const QVariant &entry : vm.printers()->serverPrinterRows())
            shown.append(entry.toMap().value("title").toString() + u'|' + entry.toMap().value("subtitle").toString());
        QCOMPARE(shown, rows);
        QCOMPARE(vm.printers()->defaultPrinterVisible(), !defaultRow.isEmpty());
        QCOMPARE(vm.printers()->defaultPrinterSubtitle(), defaultRow);
        // The empty state shows only when there are neither imported rows nor a default printer.
        QCOMPARE(vm.printers()->noImportedPrinter(), rows.isEmpty() && defaultRow.isEmpty());
    }

    // testPrinter(0) tests the only imported printer, which is built from printer; message is the
    // expected result.
    void testingOnePrinter_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("message");

        QTest::newRow("answers") << R"({"name": "Cuisine", "host": "10.0.0.7"})"
                                 << "Test envoyé à Cuisine.";
        QTest::newRow("no name") << R"({"host": "10.0.0.8"})"
                                 << "Test envoyé à l’imprimante.";
        QTest::newRow("unreachable") << R"({"name": "Bar", "host": "10.0.0.99"})" << kUnreachable;
        // The entry's fault is named; the rest of the text is the JSON reader's.
        QTest::newRow("width that is not a number") << R"({"name": "Bar", "host": "10.0.0.7", "width": "large"})"
                                                    << "width: …";
    }
    void testingOnePrinter()
    {
        QFETCH(QString, printer);
        QFETCH(QString, message);
        m_transport->failHost("10.0.0.99", kUnreachable);
        setServerPrinters(QJsonArray{jsonObject(printer.toUtf8())});
        LabelSettingsViewModel &vm = open();
        vm.search()->testPrinter(0);
        QTRY_COMPARE(messages().size(), 1);
        // A trailing ellipsis marks a prefix: chopped(1) removes it, and only the start of the
        // message is compared.
        if (message.endsWith(u'…'))
            QVERIFY2(messages().first().startsWith(message.chopped(1)), qPrintable(messages().first()));
        else
            QCOMPARE(messages().first(), message);
        // The testing flag is cleared after the result, both on success and on failure.
        QVERIFY(!vm.search()->testing());
    }

    void testingEveryPrinter()
    {
        // Nothing is imported yet, so the message comes at once and needs no QTRY.
        LabelSettingsViewModel &empty = open();
        empty.search()->testAllPrinters();
        QCOMPARE(messages(), QStringList{"Aucune imprimante importée."});

        setServerPrinters(QJsonArray{QJsonObject{{"name", "Cuisine"}, {"host", "10.0.0.7"}},
                                     QJsonObject{{"name", "Bar"}, {"host", "10.0.0.99"}},
                                     QJsonObject{{"name", "Caisse"}, {"host", "10.0.0.8"}}});
        m_transport->failHost("10.0.0.99", kUnreachable);
        // Reopening replaces the page and its spy, so the count below starts from zero again.
        LabelSettingsViewModel &vm = open();
        vm.search()->testAllPrinters();
        // The three printers are tried in list order; one fails, so two of the three count as
        // tested.
        QTRY_COMPARE(messages(), QStringList{"2/3 imprimantes testées."});
        QCOMPARE(m_transport->hosts(), (QStringList{"10.0.0.7", "10.0.0.99", "10.0.0.8"}));

        // Once the host answers again, the same run reports that every printer replied.
        m_transport->healHost("10.0.0.99");
        vm.search()->testAllPrinters();
        QTRY_COMPARE(messages().size(), 2);
        QCOMPARE(messages().last(), QStringLiteral("Toutes les imprimantes ont répondu."));
    }

    // A network scan lists the paired Bluetooth printers first and then every answering host, on
    // port 9100; choosing an entry fills the network fields only when it has a host.
    void networkScanListsWhatAnswered()
    {
        m_answering = {"127.0.9.5", "127.0.9.200"};
        m_channel->answer("listBluetoothPrinters",
                          QVariantList{QVariantMap{{"name", "Étiquettes"}, {"address", "00:11"}}});
        LabelSettingsViewModel &vm = open();
        QSignalSpy found(&vm, &LabelSettingsViewModel::discoveredPrintersFound);
        QList<int> progress;
        // scanDone is recorded each time it changes during the scan, which traces the batches as
        // they finish.
        connect(vm.search(), &PrinterSearchViewModel::changed, this, [&] {
            if (vm.search()->scanning() && (progress.isEmpty() || progress.last() != vm.search()->scanDone()))
                progress.append(vm.search()->scanDone());
        });
        vm.search()->scanNetwork();
        QTRY_COMPARE(found.size(), 1);
        QVERIFY(!vm.search()->searching());
        QVERIFY(!vm.search()->scanning());
        // 253 hosts around 127.0.9.20, in batches of 32.
        QCOMPARE(progress, (QList<int>{0, 32, 64, 96, 128, 160, 192, 224, 253}));
        QStringList rows;
        for (const QVariant &entry : vm.search()->discoveredRows())
            rows.append(entry.toMap().value("text").toString());
        // The hosts come after the Bluetooth entry in ascending address order, even though
        // m_answering is an unordered set.
        QCOMPARE(rows, (QStringList{"Étiquettes :9100", "127.0.9.5 :9100", "127.0.9.200 :9100"}));

        vm.search()->chooseDiscovered(0); // Bluetooth: no address for the network fields
        QCOMPARE(vm.printers()->hostText(), QString());
        vm.search()->chooseDiscovered(2);
        QCOMPARE(vm.printers()->hostText(), QStringLiteral("127.0.9.200"));
        // The port is taken from the chosen entry, 9100.
        QCOMPARE(vm.printers()->portText(), QStringLiteral("9100"));
        QVERIFY(messages().isEmpty());
    }

    // Cancelling after the first batch stops the scan with no result and no message, and the next
    // scan starts afresh.
    void cancelledScanShowsNothing()
    {
        m_answering = {"127.0.9.250"};
        LabelSettingsViewModel &vm = open();
        QSignalSpy found(&vm, &LabelSettingsViewModel::discoveredPrintersFound);
        int lastDone = 0;
        // The handler cancels when the first batch of 32 is done and keeps the highest count seen,
        // to prove no later batch ran.
        const QMetaObject::Connection canceller = connect(vm.search(), &PrinterSearchViewModel::changed, this, [&] {
            lastDone = std::max(lastDone, vm.search()->scanDone());
            if (vm.search()->scanDone() == 32)
                vm.search()->cancelScan();
        });
        vm.search()->scanNetwork();
        QTRY_VERIFY(!vm.search()->searching());
        // Disconnected so the second scan, which also passes 32, is not cancelled.
        disconnect(canceller);
        QCOMPARE(lastDone, 32); // no batch started after the cancel
        QCOMPARE(found.size(), 0);
        QVERIFY(messages().isEmpty());
        // The cancelled flag is cleared again once the scan has stopped.
        QVERIFY(!vm.search()->scanCancelled());

        m_answering.clear();
        vm.search()->scanNetwork();
        QTRY_VERIFY(!vm.search()->searching());
        // Nothing answers and no Bluetooth printer is paired, so the full scan ends with "Aucune
        // imprimante détectée.".
        QCOMPARE(messages(), QStringList{"Aucune imprimante détectée."});
    }

    // With no paired device the search reports so; otherwise nothing is selected until a choice,
    // and an entry without a name is listed under its address.
    void bluetoothSearch()
    {
        LabelSettingsViewModel &vm = open();
        vm.search()->searchBluetooth();
        QTRY_VERIFY(!vm.search()->searching());
        QCOMPARE(messages(), QStringList{"Aucune imprimante Bluetooth appairée."});

        m_channel->answer(
            "listBluetoothPrinters",
            QVariantList{QVariantMap{{"name", "BT-58"}, {"address", "AA:01"}}, QVariantMap{{"address", "AA:02"}}});
        vm.search()->searchBluetooth();
        QTRY_VERIFY(!vm.search()->searching());
        QCOMPARE(vm.search()->bluetoothIndex(), -1);
        vm.search()->chooseBluetooth(1);
        QCOMPARE(vm.printers()->bluetoothAddress(), QStringLiteral("AA:02"));
        QCOMPARE(vm.search()->bluetoothIndex(), 1);
        QCOMPARE(vm.settingsToSave().bluetoothName, QStringLiteral("AA:02")); // listed under its address
        // The first native call is the Bluetooth permission request, made before the paired
        // devices are listed.
        QCOMPARE(m_channel->calls().first().method, QStringLiteral("requestBluetoothPermission"));
    }

    // An import, a printer test and a USB search are all pending when the page closes; their
    // results still arrive but must change nothing on the closed page.
    void resultsAfterThePageClosedAreDropped()
    {
        m_f->controller.update({.phase = AppPhase::Ready});
        // Holding the bootstrap answer keeps the import pending until release().
        m_f->api.hold("bootstrap");
        setServerPrinters(QJsonArray{QJsonObject{{"name", "Cuisine"}, {"host", "10.0.0.7"}}});
        LabelSettingsViewModel &vm = open();
        vm.printers()->importFromServer();
        vm.search()->testPrinter(0);
        vm.search()->searchUsb();
        // The spies are set up after the requests have started, so they count only what comes
        // after the close.
        QSignalSpy changed(&vm, &LabelSettingsViewModel::changed);
        QSignalSpy printersChanged(vm.printers(), &PrinterSettingsViewModel::changed);
        QSignalSpy searchChanged(vm.search(), &PrinterSearchViewModel::changed);
        vm.close();
        m_f->api.release("bootstrap");
        // The delivery takes place even after the close, which shows the test request did run to
        // its end.
        QTRY_COMPARE(m_transport->deliveries().size(), 1);
        // busy falls back once the held bootstrap has been answered.
        QTRY_VERIFY(!m_f->controller.state().busy);
        // A few extra event loop turns give any queued callback the chance to reach the page
        // before the checks.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(messages().isEmpty());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(printersChanged.size(), 0);
        QCOMPARE(searchChanged.size(), 0);
        // Every flag stays as it was when the page closed.
        QVERIFY(vm.printers()->importing());
        QVERIFY(vm.search()->testing());
        QVERIFY(vm.search()->usbSearching());
    }
};

TAVELO_TEST_MAIN(TestLabelSettingsViewModel)
#include "test_label_settings_view_model.moc"
