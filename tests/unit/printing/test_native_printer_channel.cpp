/*
 * Runs NativePrinterChannel against pseudo-terminals that play the printers. DeviceTree builds a
 * temporary dev/ and sys/ tree whose lp and rfcomm nodes are symlinks to a terminal, and setUp
 * wires that tree into a channel and a PrinterTransport. Each test lists or prints, either through
 * the transport or through the channel's invoke entry point, then checks what reached the terminal
 * or which DeviceFailure text came back. A send only moves bytes while the terminal is drained, so
 * a test calls readAsItArrives before sending whenever bytes must get through. The last slots
 * check which connections a channel offers, and that every failure text is distinct and
 * translated.
 */
#include "guarded_test_main.h"
#include "i18n/app_strings.h"
#include "printing/device_failure.h"
#include "printing/native_printer_channel.h"
#include "printing/print_queue_service.h"
#include "printing/printer_transport.h"
#include "printing/serial_printer_ports.h"
#include "printing/usb_printer_ports.h"

#include "fake_spooler.h"
#include "print_queue_fixture.h"
#include "pseudo_terminal.h"
#include "run_sync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::runSync;
using testsupport::runSyncExpecting;

namespace {

// A stream with every byte value, longer than any buffer a terminal keeps.
QByteArray nativeChannelPattern(qsizetype size)
{
    // Uninitialized skips zero-filling, since the loop writes every byte anyway.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return bytes;
}

// The exact text the channel must report for this USB failure; rows compare messages against it
// instead of a copy of the wording.
QString usbText(DeviceFailure failure)
{
    return DeviceFailures::message(DeviceKind::Usb, failure);
}

QString bluetoothText(DeviceFailure failure)
{
    return DeviceFailures::message(DeviceKind::Bluetooth, failure);
}

// Larger than what a terminal or the kernel holds for a reader that does not read.
constexpr qsizetype kBeyondAnyBuffer = 4 * 1024 * 1024;

} // namespace

// A device tree of the test's own: dev/usb/lpN and dev/rfcommN link to pseudo-terminals,
// sys/ describes them as the kernel's sysfs does.
class DeviceTree
{
public:
    // Only dev/usb is made up front; the sys/ folders come from the add methods, so a node linked
    // by hand has no sysfs entry. The QTemporaryDir deletes the whole tree when the DeviceTree is
    // destroyed.
    DeviceTree() { QDir(m_root.path()).mkpath(QStringLiteral("dev/usb")); }

    // These are the device folder and the class folder the USB lister scans. For number N it looks
    // for dev/usb/lpN and sys/class/usbmisc/lpN.
    [[nodiscard]] UsbPrinterClassRoots usbRoots() const
    {
        return {path(QStringLiteral("dev/usb")), path(QStringLiteral("sys/class/usbmisc"))};
    }
    // The rfcomm lister looks for dev/rfcommN and reads the address from sys/class/tty/rfcommN.
    [[nodiscard]] RfcommRoots rfcommRoots() const
    {
        return {path(QStringLiteral("dev")), path(QStringLiteral("sys/class/tty"))};
    }
    [[nodiscard]] QString path(const QString &relative) const { return m_root.filePath(relative); }

    // lpN → the device, with the USB device's attributes above its interface.
    bool addUsbPrinter(int number, const QString &device, const QMap<QString, QByteArray> &attributes)
    {
        const QString name = QStringLiteral("lp%1").arg(number);
        // For number 0 this gives sys/devices/usb1/1-1, with the interface at 1-1/1-1:1.0. The
        // attributes go in the device folder, one level above the interface that the class link
        // points to.
        const QString usbDevice = QStringLiteral("sys/devices/usb1/1-%1").arg(number + 1);
        const QString interface = usbDevice + QStringLiteral("/1-%1:1.0").arg(number + 1);
        QDir root(m_root.path());
        // Each failed step returns false at once and leaves a partial tree; setUp then returns
        // null.
        if (!root.mkpath(interface) || !root.mkpath(QStringLiteral("sys/class/usbmisc/") + name))
            return false;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            QFile file(path(usbDevice + u'/' + it.key()));
            // A short write counts as a failure, so a truncated attribute cannot pass. Each value
            // keeps the trailing newline that sysfs files have.
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                return false;
        }
        // The class entry's device link goes to the interface, and dev/usb/lpN links to the
        // terminal, so opening lpN writes into the pseudo-terminal.
        return QFile::link(path(interface), path(QStringLiteral("sys/class/usbmisc/%1/device").arg(name)))
            && QFile::link(device, path(QStringLiteral("dev/usb/") + name));
    }
    // Only the dev/usb link is removed and the sysfs entries stay. This gives a printer that was
    // listed and then unplugged.
    bool removeUsbPrinter(int number) { return QFile::remove(path(QStringLiteral("dev/usb/lp%1").arg(number))); }

    bool addRfcomm(int number, const QString &device, const QByteArray &address)
    {
        const QString name = QStringLiteral("rfcomm%1").arg(number);
        if (!QDir(m_root.path()).mkpath(QStringLiteral("sys/class/tty/") + name))
            return false;
        QFile file(path(QStringLiteral("sys/class/tty/%1/address").arg(name)));
        // The address is stored lowercase with a newline; the listing reports it in uppercase (see
        // listsBluetoothSerialPorts).
        return file.open(QIODevice::WriteOnly) && file.write(address + '\n') > 0
            && QFile::link(device, path(QStringLiteral("dev/") + name));
    }

private:
    QTemporaryDir m_root;
};

class TestNativePrinterChannel : public QObject
{
    Q_OBJECT

private slots:
    void listsUsbPrintersFromSysfs();
    void listsBluetoothSerialPorts();
    void deliversByteForByte_data();
    void deliversByteForByte();
    void failingPrinterEndsTheJob_data();
    void failingPrinterEndsTheJob();
    void badAddressesFailInFrench_data();
    void badAddressesFailInFrench();
    void permissionFollowsAccessRights();
    void queueKeepsJobOfVanishedPrinter();
    void offersOnlyWhatItReaches();
    void failureTextsReadInEveryLanguage();

private:
    // One pseudo-terminal as lp0 (USB) and rfcomm0 (Bluetooth) of the tree.
    struct Setup
    {
        // Members are destroyed in reverse order. transport holds raw pointers to spooler and
        // channel, so it is declared last and destroyed first.
        DeviceTree tree;
        PseudoTerminal printer;
        std::unique_ptr<NativePrinterChannel> channel;
        FakeSpooler spooler;
        std::unique_ptr<PrinterTransport> transport;
    };
    // Returns null if the terminal could not be opened or the tree could not be built, and every
    // caller QVERIFYs the result. The heap allocation keeps spooler and channel at fixed addresses
    // for the pointers that transport holds.
    static std::unique_ptr<Setup>
    setUp(std::chrono::milliseconds idleTimeout = NativePrinterChannel::kDefaultIdleTimeout);
    // Gives the address of the printer that setUp installs. For USB that is lp0 with the sysfs
    // vendor and product ids; for Bluetooth it is the uppercase form of the sysfs address.
    static PrinterAddress addressOf(const QString &kind);
};

std::unique_ptr<TestNativePrinterChannel::Setup> TestNativePrinterChannel::setUp(std::chrono::milliseconds idleTimeout)
{
    auto setup = std::make_unique<Setup>();
    if (!setup->printer.isOpen())
        return nullptr;
    // One terminal backs both lp0 and rfcomm0, so a test reads what either kind delivers from
    // setup->printer.
    const bool made = setup->tree.addUsbPrinter(0, setup->printer.devicePath(),
                                                {{QStringLiteral("idVendor"), "0416\n"},
                                                 {QStringLiteral("idProduct"), "5011\n"},
                                                 {QStringLiteral("manufacturer"), "Winbond\n"},
                                                 {QStringLiteral("product"), "POS-80 Série\n"}})
        && setup->tree.addRfcomm(0, setup->printer.devicePath(), "00:11:22:aa:bb:cc");
    if (!made)
        return nullptr;
    // Both port sources scan the temporary roots instead of the system's. idleTimeout is how long
    // a send may go with no byte moving before it fails as TimedOut.
    setup->channel = std::make_unique<NativePrinterChannel>(
        std::make_unique<UsbPrinterClassPorts>(setup->tree.usbRoots()),
        std::make_unique<SerialPrinterPorts>(SerialPrinterPorts::rfcommLister(setup->tree.rfcommRoots())), idleTimeout);
    setup->transport = std::make_unique<PrinterTransport>(&setup->spooler, setup->channel.get());
    return setup;
}

PrinterAddress TestNativePrinterChannel::addressOf(const QString &kind)
{
    PrinterAddress address;
    address.connection = kind;
    if (kind == QLatin1String("usb")) {
        UsbPrinterDevice device;
        // deviceId 0 selects lp0. The ids must match idVendor and idProduct in sysfs, or the send
        // fails as NotFound (see the other-model row of badAddressesFailInFrench).
        device.deviceId = 0;
        device.vendorId = 0x0416;
        device.productId = 0x5011;
        address.usbDevice = device;
    } else {
        address.bluetoothAddress = QStringLiteral("00:11:22:AA:BB:CC");
    }
    return address;
}

void TestNativePrinterChannel::listsUsbPrintersFromSysfs()
{
    const auto setup = setUp();
    QVERIFY(setup);
    // A second printer without sysfs entry, a name that is not a printer's, a plain file (not
    // a device).
    PseudoTerminal second;
    // lp12 has no sysfs entry, so it must be listed by its node name with zero ids. lpx carries no
    // number and lp3 is not a device, so neither may appear.
    QVERIFY(QFile::link(second.devicePath(), setup->tree.path(QStringLiteral("dev/usb/lp12"))));
    QVERIFY(QFile::link(second.devicePath(), setup->tree.path(QStringLiteral("dev/usb/lpx"))));
    QFile plain(setup->tree.path(QStringLiteral("dev/usb/lp3")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QList<UsbPrinterDevice> devices = runSync(setup->transport->listUsbPrinters());
    // Only lp0 and lp12 count, in order of number. lp0's name and manufacturer come from sysfs
    // with the trailing newline removed.
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0].deviceId, 0);
    QCOMPARE(devices[0].vendorId, 0x0416);
    QCOMPARE(devices[0].productId, 0x5011);
    QCOMPARE(devices[0].name, QStringLiteral("POS-80 Série"));
    QCOMPARE(devices[0].manufacturer, QStringLiteral("Winbond"));
    QCOMPARE(devices[1].deviceId, 12);
    QCOMPARE(devices[1].name, QStringLiteral("lp12"));
    QCOMPARE(devices[1].vendorId, 0);
}

void TestNativePrinterChannel::listsBluetoothSerialPorts()
{
    const auto setup = setUp();
    QVERIFY(setup);
    PseudoTerminal unnamed;
    // rfcomm7 has no sys/class/tty entry, so it is listed with its bare name and an empty
    // Bluetooth address. rfcomm7x is not an rfcomm number and is skipped.
    QVERIFY(QFile::link(unnamed.devicePath(), setup->tree.path(QStringLiteral("dev/rfcomm7"))));
    QVERIFY(QFile::link(unnamed.devicePath(), setup->tree.path(QStringLiteral("dev/rfcomm7x"))));

    // Going through invoke checks the raw map the channel returns: the name, the dev path as
    // address, and the Bluetooth address in uppercase.
    const QVariant answer = runSync(setup->channel->invoke(QStringLiteral("listBluetoothPrinters"), {}));
    const QVariantList printers = answer.toList();
    QCOMPARE(printers.size(), 2);
    const QVariantMap first = printers[0].toMap();
    QCOMPARE(first.value("name").toString(), QStringLiteral("rfcomm0 (00:11:22:AA:BB:CC)"));
    QCOMPARE(first.value("address").toString(), setup->tree.path(QStringLiteral("dev/rfcomm0")));
    QCOMPARE(first.value("bluetoothAddress").toString(), QStringLiteral("00:11:22:AA:BB:CC"));
    const QVariantMap second = printers[1].toMap();
    QCOMPARE(second.value("name").toString(), QStringLiteral("rfcomm7"));
    QCOMPARE(second.value("bluetoothAddress").toString(), QString());
}

void TestNativePrinterChannel::deliversByteForByte_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("bluetoothAddress"); // "port": the listed port's path
    QTest::addColumn<qsizetype>("size");
    // 700 bytes fits in the terminal's buffer, while the 4 MiB rows only pass if the writer keeps
    // going as the reader drains. By address uses the lowercase sysfs form, so the match ignores
    // case; by port passes the rfcomm0 path itself.
    QTest::newRow("usb ticket") << "usb" << QString() << qsizetype(700);
    QTest::newRow("usb, larger than any buffer") << "usb" << QString() << kBeyondAnyBuffer;
    QTest::newRow("bluetooth by address") << "bluetooth"
                                          << "00:11:22:aa:bb:cc" << qsizetype(700);
    QTest::newRow("bluetooth by port") << "bluetooth"
                                       << "port" << qsizetype(700);
    QTest::newRow("bluetooth, larger than any buffer") << "bluetooth"
                                                       << "port" << kBeyondAnyBuffer;
}

void TestNativePrinterChannel::deliversByteForByte()
{
    QFETCH(QString, kind);
    QFETCH(QString, bluetoothAddress);
    QFETCH(qsizetype, size);
    const auto setup = setUp();
    QVERIFY(setup);
    PrinterAddress address = addressOf(kind);
    // "port" is a marker, replaced by the rfcomm0 path, which is known only once the tree exists.
    // An empty cell keeps the uppercase address from addressOf.
    if (bluetoothAddress == QLatin1String("port"))
        address.bluetoothAddress = setup->tree.path(QStringLiteral("dev/rfcomm0"));
    else if (!bluetoothAddress.isEmpty())
        address.bluetoothAddress = bluetoothAddress;
    const QByteArray bytes = nativeChannelPattern(size);
    // Draining must start before the send: a terminal nobody reads fills up, and the send then
    // stalls into the idle time-out.
    setup->printer.readAsItArrives();

    runSync(setup->transport->send(address, bytes));
    // What the printer had not read yet when the job ended is in the terminal: wait for it.
    QTRY_COMPARE_WITH_TIMEOUT(setup->printer.received().size(), bytes.size(), 30000);
    // Equal sizes alone would miss altered or reordered bytes, so the content is compared too.
    QVERIFY(setup->printer.received() == bytes);
}

void TestNativePrinterChannel::failingPrinterEndsTheJob_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qsizetype>("readBeforeHangUp"); // -1: reads nothing, stays
    QTest::addColumn<QString>("message");
    // No byte moves for the idle time-out.
    QTest::newRow("usb printer stops reading") << "usb" << qsizetype(-1) << usbText(DeviceFailure::TimedOut);
    QTest::newRow("bluetooth printer stops reading")
        << "bluetooth" << qsizetype(-1) << bluetoothText(DeviceFailure::TimedOut);
    // Goes away in the middle of the job.
    QTest::newRow("usb printer unplugged") << "usb" << qsizetype(64 * 1024) << usbText(DeviceFailure::Gone);
    QTest::newRow("bluetooth printer disconnected")
        << "bluetooth" << qsizetype(64 * 1024) << bluetoothText(DeviceFailure::Gone);
}

void TestNativePrinterChannel::failingPrinterEndsTheJob()
{
    QFETCH(QString, kind);
    QFETCH(qsizetype, readBeforeHangUp);
    QFETCH(QString, message);
    // A short idle time-out only where the test waits for it; elsewhere far above any stall.
    const auto setup =
        setUp(readBeforeHangUp < 0 ? std::chrono::milliseconds(300) : NativePrinterChannel::kDefaultIdleTimeout);
    QVERIFY(setup);
    if (readBeforeHangUp >= 0)
        setup->printer.readAsItArrives(readBeforeHangUp, true);
    const auto error = runSyncExpecting<PrinterTransportException>(
        setup->transport->send(addressOf(kind), nativeChannelPattern(kBeyondAnyBuffer)));
    QVERIFY(error.has_value());
    QCOMPARE(error->message(), message);
    // Only what the printer read arrives: 64 KiB for the hang-up rows, and 0 for the -1 rows
    // through the max.
    QCOMPARE(setup->printer.received().size(), std::max<qsizetype>(readBeforeHangUp, 0));
}

void TestNativePrinterChannel::badAddressesFailInFrench_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("usbIds"); // deviceId, vendorId, productId
    QTest::addColumn<QString>("bluetoothAddress");
    QTest::addColumn<QString>("change"); // what happens after the listing
    QTest::addColumn<QString>("message");

    // These are lp0's ids as listed, so such rows fail only through what changes after the
    // listing.
    const QVariantMap listed{{"deviceId", 0}, {"vendorId", 0x0416}, {"productId", 0x5011}};
    const QString notFound = usbText(DeviceFailure::NotFound);
    QTest::newRow("usb: unknown device id") << "usb" << QVariantMap{{"deviceId", 5}, {"vendorId", 1}, {"productId", 2}}
                                            << QString() << QString() << notFound;
    QTest::newRow("usb: negative id") << "usb"
                                      << QVariantMap{{"deviceId", -1}, {"vendorId", 0x0416}, {"productId", 0x5011}}
                                      << QString() << QString() << notFound;
    // 2^40 does not fit a device number and must fail as not found, like the negative id.
    QTest::newRow("usb: id beyond range")
        << "usb" << QVariantMap{{"deviceId", qint64(1) << 40}, {"vendorId", 0x0416}, {"productId", 0x5011}} << QString()
        << QString() << notFound;
    QTest::newRow("usb: other model under that id")
        << "usb" << QVariantMap{{"deviceId", 0}, {"vendorId", 0x04b8}, {"productId", 0x0202}} << QString() << QString()
        << notFound;
    QTest::newRow("usb: unplugged after the listing") << "usb" << listed << QString() << "unplug" << notFound;
    // /dev/full accepts the open and refuses every write, so this row expects Refused rather than
    // NotFound.
    QTest::newRow("usb: a device that refuses every write")
        << "usb" << listed << QString() << "refusing" << usbText(DeviceFailure::Refused);
    QTest::newRow("usb: a plain file in the device folder") << "usb" << listed << QString() << "plain file" << notFound;
    const QString noBluetooth = bluetoothText(DeviceFailure::NotFound);
    QTest::newRow("bluetooth: address of no paired printer")
        << "bluetooth" << QVariantMap() << "66:22:B1:0F:3C:01" << QString() << noBluetooth;
    // Names, relative paths and folders are not rfcomm ports of the tree, so each fails as not
    // found.
    QTest::newRow("bluetooth: a name with spaces and accents")
        << "bluetooth" << QVariantMap() << "Imprimante café 2" << QString() << noBluetooth;
    QTest::newRow("bluetooth: a relative path")
        << "bluetooth" << QVariantMap() << "../../dev/rfcomm0" << QString() << noBluetooth;
    QTest::newRow("bluetooth: a folder") << "bluetooth" << QVariantMap() << "/" << QString() << noBluetooth;
    QTest::newRow("bluetooth: unpaired after the listing") << "bluetooth" << QVariantMap() << "00:11:22:AA:BB:CC"
                                                           << "unpair" << noBluetooth;
}

void TestNativePrinterChannel::badAddressesFailInFrench()
{
    QFETCH(QString, kind);
    QFETCH(QVariantMap, usbIds);
    QFETCH(QString, bluetoothAddress);
    QFETCH(QString, change);
    QFETCH(QString, message);
    const auto setup = setUp();
    QVERIFY(setup);
    setup->printer.readAsItArrives();
    // Listing first makes each change below act on a printer the channel has already seen.
    QCOMPARE(runSync(setup->transport->listUsbPrinters()).size(), 1);

    if (change == QLatin1String("unplug")) {
        QVERIFY(setup->tree.removeUsbPrinter(0));
    } else if (change == QLatin1String("refusing")) {
        // The system's device that refuses every write with "no space left".
        QVERIFY(setup->tree.removeUsbPrinter(0));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), setup->tree.path(QStringLiteral("dev/usb/lp0"))));
    } else if (change == QLatin1String("plain file")) {
        QVERIFY(setup->tree.removeUsbPrinter(0));
        QFile plain(setup->tree.path(QStringLiteral("dev/usb/lp0")));
        // What counts is the entry: a regular file now sits where the lp0 link was.
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else if (change == QLatin1String("unpair")) {
        QVERIFY(QFile::remove(setup->tree.path(QStringLiteral("dev/rfcomm0"))));
    }

    // USB rows pass their ids in the map and an empty address; Bluetooth rows pass an empty map
    // and the address. The bytes travel as a list of integers.
    QVariantMap arguments = usbIds;
    arguments.insert(QStringLiteral("address"), bluetoothAddress);
    arguments.insert(QStringLiteral("bytes"), QVariantList{0x1b, 0x40, 0x41});
    const QString method = kind == QLatin1String("usb") ? QStringLiteral("printUsb") : QStringLiteral("printBluetooth");
    // invoke reports the failure as a PlatformChannelException whose message is the DeviceFailure
    // text.
    const auto error = runSyncExpecting<PlatformChannelException>(setup->channel->invoke(method, arguments));
    QVERIFY(error.has_value());
    QCOMPARE(error->message().value_or(QString()), message);
    // None of the three bytes may reach the terminal in any row.
    QVERIFY(setup->printer.received().isEmpty());
}

void TestNativePrinterChannel::permissionFollowsAccessRights()
{
    if (::geteuid() == 0)
        QSKIP("the superuser may open any device");
    const auto setup = setUp();
    QVERIFY(setup);
    UsbPrinterDevice device;
    device.deviceId = 0;
    // The terminal is writable by this account, so permission is granted.
    QVERIFY(runSync(setup->transport->requestUsbPermission(device)));

    // A device this account may not write: refused before and at printing.
    QVERIFY(setup->tree.removeUsbPrinter(0));
    QFile locked(setup->tree.path(QStringLiteral("locked")));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.close();
    // The owner may only read lp0's new target. As a result, the permission request, the listing's
    // hasPermission and the send all report no access.
    QVERIFY(locked.setPermissions(QFileDevice::ReadOwner));
    QVERIFY(QFile::link(locked.fileName(), setup->tree.path(QStringLiteral("dev/usb/lp0"))));
    QVERIFY(!runSync(setup->transport->requestUsbPermission(device)));
    const QVariantList listed = runSync(setup->channel->invoke(QStringLiteral("listUsbPrinters"), {})).toList();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].toMap().value("hasPermission").toBool(), false);
    const auto error = runSyncExpecting<PrinterTransportException>(setup->transport->send(addressOf("usb"), "\x1b@"));
    QVERIFY(error.has_value());
    QCOMPARE(error->message(), usbText(DeviceFailure::NoAccess));
}

void TestNativePrinterChannel::queueKeepsJobOfVanishedPrinter()
{
    const auto setup = setUp();
    QVERIFY(setup);
    QVERIFY(setup->tree.removeUsbPrinter(0)); // unplugged before the flush

    PrintQueueFixture fixture;
    Setup *devices = setup.get();
    // The queue asks for a transport each time it needs one. Each transport shares the setup's
    // spooler and channel through devices, and setup outlives queue because it is declared first.
    const PrintQueuePrinters printers{[devices]() -> std::shared_ptr<PrinterTransport> {
                                          return std::make_shared<PrinterTransport>(&devices->spooler,
                                                                                    devices->channel.get());
                                      },
                                      fixture.clock};
    PrintJob job = fixture.preparationJob(QStringLiteral("j1"), QString());
    const QJsonObject usbDevice{{"device_id", 0},
                                {"vendor_id", 0x0416},
                                {"product_id", 0x5011},
                                {"name", "POS-80 Série"},
                                {"manufacturer", "Winbond"}};
    // The job's printer entry is lp0's address in JSON form, with ids matching sysfs, so only the
    // missing node makes it fail.
    job.payload.insert(QStringLiteral("printer"),
                       QJsonObject{{"name", "Caisse"}, {"connection", "usb"}, {"usb_device", usbDevice}});
    fixture.enqueue(job);

    PrintQueueService queue(fixture.session, printers);
    // failed counts the attempt, and remaining shows that the job stays queued instead of being
    // dropped.
    const PrintFlushResult result = runSync(queue.flush());
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.remaining, 1);
    const QList<PrintJob> kept = runSync(queue.jobs());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].status, PrintJobStatus::Failed);
    // The job keeps the device failure text as its last error.
    QCOMPARE(kept[0].lastError.value_or(QString()), usbText(DeviceFailure::NotFound));

    // Plugged in again: the retry prints it.
    QVERIFY(QFile::link(setup->printer.devicePath(), setup->tree.path(QStringLiteral("dev/usb/lp0"))));
    setup->printer.readAsItArrives();
    const PrintFlushResult retried = runSync(queue.retryAll());
    QCOMPARE(retried.printed, 1);
    QCOMPARE(retried.remaining, 0);
    // The flush may return before the terminal has read the bytes, so this polls.
    QTRY_VERIFY(!setup->printer.received().isEmpty());
}

void TestNativePrinterChannel::offersOnlyWhatItReaches()
{
    // A plain PrinterChannel and a native one without port sources both offer no connection.
    QCOMPARE(PrinterChannel().connections(), QStringList());
    QCOMPARE(NativePrinterChannel(nullptr, nullptr).connections(), QStringList());
    const NativePrinterChannel both(std::make_unique<UsbPrinterClassPorts>(),
                                    std::make_unique<SerialPrinterPorts>(SerialPrinterPorts::Lister()));
    // usb is listed before bluetooth.
    QCOMPARE(both.connections(), (QStringList{"usb", "bluetooth"}));
    // A kind it does not reach answers as a channel without a native side.
    const NativePrinterChannel usbOnly(std::make_unique<UsbPrinterClassPorts>(), nullptr);
    // Without serial ports, printBluetooth fails as MissingChannelHandlerException. invoke is not
    // const, hence the const_cast on the const object.
    QVERIFY(runSyncExpecting<MissingChannelHandlerException>(
                const_cast<NativePrinterChannel &>(usbOnly).invoke(QStringLiteral("printBluetooth"), {}))
                .has_value());
}

void TestNativePrinterChannel::failureTextsReadInEveryLanguage()
{
    // Six failures for each of the two kinds; the count of 12 at the end shows that no two of them
    // share a message.
    const DeviceFailure failures[] = {DeviceFailure::NotFound, DeviceFailure::NoAccess, DeviceFailure::Busy,
                                      DeviceFailure::Gone,     DeviceFailure::TimedOut, DeviceFailure::Refused};
    QSet<QString> texts;
    for (const DeviceKind kind : {DeviceKind::Usb, DeviceKind::Bluetooth}) {
        for (const DeviceFailure failure : failures) {
            const QString french = DeviceFailures::message(kind, failure);
            // A text of the table, not a key that fell through.
            QVERIFY2(!french.contains(QLatin1String("Printer")), qPrintable(french));
            texts.insert(french);
            // Each French text must map to a different Arabic one, which shows it has a
            // translation.
            const QString arabic = AppStrings::of(QStringLiteral("ar")).fromFrench(french);
            QVERIFY2(arabic != french, qPrintable(french));
        }
    }
    QCOMPARE(texts.size(), 12);
}

TAVELO_TEST_GUILESS_MAIN(TestNativePrinterChannel)
#include "test_native_printer_channel.moc"
