/*
 * Tests PrinterDiscovery's two sources of printers: a network scan over the hosts around the
 * terminal's IPv4 addresses, and a list of paired Bluetooth printers read through a platform
 * channel. ScriptedDiscovery replaces the network probe: it records when each probe starts and
 * ends and answers only for the hosts a test marks as printers. FixedNetworkInterfaces and
 * FailingInterfaces supply the interface listing, and a FakePrinterChannel, new for each test,
 * scripts channel answers and failures and records the calls. Results are compared as compact JSON
 * texts built from DiscoveredPrinter::toJson.
 */
#include "guarded_test_main.h"
#include "coroutine_helpers.h"
#include "fake_printer_channel.h"
#include "json_text.h"
#include "printing/discovered_printer.h"
#include "printing/network_interfaces.h"
#include "printing/printer_discovery.h"
#include "run_sync.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QVariantHash>

#include <stdexcept>

using testsupport::runSync;

namespace {

// Takes the address from the text before the slash and only the prefix length from parseSubnet, so
// the entry keeps the terminal's own host number.
QNetworkAddressEntry addressEntry(const QString &cidr)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(cidr);
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(cidr.section(QLatin1Char('/'), 0, 0)));
    entry.setPrefixLength(subnet.second);
    return entry;
}

NetworkInterfaceInfo interfaceWith(const QString &name, bool isLoopback, const QStringList &cidrs)
{
    NetworkInterfaceInfo info;
    info.name = name;
    info.isLoopback = isLoopback;
    for (const QString &cidr : cidrs)
        info.addresses.append(addressEntry(cidr));
    return info;
}

// An interface that is not marked as loopback.
NetworkInterfaceInfo ordinary(const QString &name, const QStringList &cidrs)
{
    return interfaceWith(name, false, cidrs);
}

// prefix.1 to prefix.254 except the terminal's own host number.
QStringList networkAround(const QString &prefix, int ownHost)
{
    // With ownHost 20 this gives 253 hosts. With 0, which matches no n, it gives all 254.
    QStringList hosts;
    for (int n = 1; n <= 254; ++n) {
        if (n != ownHost)
            hosts.append(prefix + QLatin1Char('.') + QString::number(n));
    }
    return hosts;
}

QString compact(const QJsonObject &json)
{
    // Single-line JSON, so lists of printers compare as plain strings.
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

QStringList jsonLines(const QList<DiscoveredPrinter> &printers)
{
    QStringList lines;
    for (const DiscoveredPrinter &printer : printers)
        lines.append(compact(printer.toJson()));
    return lines;
}

// The same JSON texts with their keys in the order toJson's output has them.
QStringList normalized(const QStringList &texts)
{
    QStringList lines;
    for (const QString &text : texts)
        lines.append(compact(jsonObject(text.toUtf8())));
    return lines;
}

QString networkJson(const QString &host, int port)
{
    // A scanned network printer is named after its host and carries source "scan".
    return QStringLiteral(R"({"type":"network","name":"%1","host":"%1","port":%2,"source":"scan"})")
        .arg(host)
        .arg(port);
}

QVariantMap bluetoothEntry(const QVariant &name, const QVariant &address)
{
    QVariantMap entry;
    // An invalid QVariant leaves the key out, so tests can tell a missing name or address from an
    // empty one.
    if (name.isValid())
        entry.insert(QStringLiteral("name"), name);
    if (address.isValid())
        entry.insert(QStringLiteral("address"), address);
    return entry;
}

const QString kitchenAddress = QStringLiteral("66:22:B1:0F:3C:01");
const QString barAddress = QStringLiteral("00:11:22:33:44:55");

// A listing the platform could not make.
class FailingInterfaces final : public NetworkInterfaces
{
public:
    [[nodiscard]] QList<NetworkInterfaceInfo> list() const override
    {
        // Lets failedInterfaceListingScansNothing check that discover still returns Bluetooth
        // printers when the listing throws.
        throw std::runtime_error("no interface listing");
    }
};

// Stands in for the network: records when each probe starts and ends, and answers for the
// hosts chosen as printers. Within a batch the probes finish in reverse order of their start,
// so results can only come out in candidate order if the scan puts them there.
class ScriptedDiscovery final : public PrinterDiscovery
{
public:
    // Leaves the probe port at the class default, which the tests expect to be 9100.
    ScriptedDiscovery(const NetworkInterfaces &interfaces, PrinterChannel &channel)
        : PrinterDiscovery(interfaces, channel)
    { }
    ScriptedDiscovery(const NetworkInterfaces &interfaces, PrinterChannel &channel, quint16 port)
        : PrinterDiscovery(interfaces, channel, port)
    { }

    // Only these hosts answer a probe with true.
    void setPrinters(const QStringList &hosts) { m_printers = QSet<QString>(hosts.cbegin(), hosts.cend()); }
    [[nodiscard]] QStringList probed() const { return m_probed; }

    // Runs of starts and ends, such as "32+ 32- 29+ 29-".
    [[nodiscard]] QString batchPattern() const
    {
        QStringList runs;
        // kind starts as a null QChar, and the length of 0 keeps an empty run from being written
        // before the first event.
        QChar kind;
        int length = 0;
        for (const QChar event : std::as_const(m_events)) {
            // A run is written when the event changes. For the events "++--" the result is "2+
            // 2-". With no events it is the empty string.
            if (event != kind && length > 0) {
                runs.append(QString::number(length) + kind);
                length = 0;
            }
            kind = event;
            ++length;
        }
        // Writes the last run, which the loop leaves open.
        if (length > 0)
            runs.append(QString::number(length) + kind);
        return runs.join(QLatin1Char(' '));
    }

private:
    QCoro::Task<bool> _probe(QString host) override
    {
        m_probed.append(host);
        m_events.append(QLatin1Char('+'));
        // The first probe of a batch yields probeBatchSize times and the last yields once. With
        // 32, probe 1 yields 32 times, probe 32 once, and probe 33 32 times again. If a batch
        // starts all its probes before any resumes, later starts end first. In a short last batch
        // of 29 the turns run from 32 down to 4, so the order still reverses.
        const int turns = probeBatchSize - int((m_probed.size() - 1) % probeBatchSize);
        for (int i = 0; i < turns; ++i)
            co_await yieldToEventLoop();
        m_events.append(QLatin1Char('-'));
        // The probe succeeds only for a host chosen by setPrinters.
        co_return m_printers.contains(host);
    }

    QSet<QString> m_printers;
    QStringList m_probed;
    QList<QChar> m_events;
};

// The three channel faults tried: an error with a message, an error without one, and a bare
// PrinterChannel with no fake behind it.
enum ChannelFault { PlatformErrorWithMessage, PlatformErrorWithoutMessage, NoNativeSide };

} // namespace

// Registers the types that QTest columns and QFETCH use.
Q_DECLARE_METATYPE(QList<NetworkInterfaceInfo>)
Q_DECLARE_METATYPE(DiscoveredPrinter)

class TestPrinterDiscovery : public QObject
{
    Q_OBJECT

    FakePrinterChannel *m_channel = nullptr;

    // Each listing answer, read through discover and through bluetoothPrinters.
    static void bluetoothListings()
    {
        // Each listing row is added twice, once read through discover and once through
        // bluetoothPrinters, and both must give the same printers.
        QTest::addColumn<bool>("throughDiscover");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QStringList>("expected");

        const QString kitchen =
            QStringLiteral(R"({"type":"bluetooth","name":"Cuisine BT","address":"%1","source":"paired"})")
                .arg(kitchenAddress);
        // With an empty or missing name, the address is used as the name.
        const QString barByAddress =
            QStringLiteral(R"({"type":"bluetooth","name":"%1","address":"%1","source":"paired"})").arg(barAddress);
        // A QVariantHash entry checks that hashes are read like maps.
        QVariantHash hashEntry;
        hashEntry.insert(QStringLiteral("name"), QStringLiteral("Cuisine BT"));
        hashEntry.insert(QStringLiteral("address"), kitchenAddress);

        struct Listing
        {
            const char *name;
            QVariant answer;
            QStringList expected;
        };
        // A null answer and an empty list give no printers. Entries without an address, or that
        // are not maps, are skipped; a numeric name is read as text; and the native order is kept.
        const QList<Listing> listings{
            {"null answer", QVariant(), {}},
            {"empty list", QVariant(QVariantList()), {}},
            {"named printer", QVariantList{bluetoothEntry(QStringLiteral("Cuisine BT"), kitchenAddress)}, {kitchen}},
            {"empty name is listed under the address",
             QVariantList{bluetoothEntry(QString(), barAddress)},
             {barByAddress}},
            {"missing name is listed under the address",
             QVariantList{bluetoothEntry(QVariant(), barAddress)},
             {barByAddress}},
            {"empty or missing address is dropped",
             QVariantList{bluetoothEntry(QStringLiteral("Sans adresse"), QString()),
                          bluetoothEntry(QStringLiteral("Rien"), QVariant()),
                          bluetoothEntry(QStringLiteral("Cuisine BT"), kitchenAddress)},
             {kitchen}},
            {"entries that are not maps are skipped",
             QVariantList{QStringLiteral("Cuisine BT"), 42, QVariant(), QVariantList{kitchenAddress},
                          bluetoothEntry(QStringLiteral("Cuisine BT"), kitchenAddress)},
             {kitchen}},
            {"a hash is a map too", QVariantList{hashEntry}, {kitchen}},
            {"a number as name is read as text",
             QVariantList{bluetoothEntry(42, barAddress)},
             {QStringLiteral(R"({"type":"bluetooth","name":"42","address":"%1","source":"paired"})").arg(barAddress)}},
            {"native order is kept",
             QVariantList{bluetoothEntry(QString(), barAddress),
                          bluetoothEntry(QStringLiteral("Cuisine BT"), kitchenAddress)},
             {barByAddress, kitchen}},
        };
        for (const Listing &listing : listings) {
            QTest::addRow("discover: %s", listing.name) << true << listing.answer << listing.expected;
            QTest::addRow("bluetoothPrinters: %s", listing.name) << false << listing.answer << listing.expected;
        }
    }

private slots:
    // A fresh channel per test, so scripted answers and recorded calls never leak between tests.
    void init() { m_channel = new FakePrinterChannel; }
    void cleanup() { delete m_channel; }

    void toJsonLeavesOutAbsentFields_data()
    {
        QTest::addColumn<DiscoveredPrinter>("printer");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("network") << DiscoveredPrinter::network(QStringLiteral("192.168.1.50"), 9100)
                                 << QByteArray(R"({"type":"network","name":"192.168.1.50","host":"192.168.1.50",)"
                                               R"("port":9100,"source":"scan"})");
        // Bluetooth entries have no host or port, and network entries have no address.
        QTest::newRow("bluetooth") << DiscoveredPrinter::bluetooth(QStringLiteral("Bar"), barAddress)
                                   << QByteArray(R"({"type":"bluetooth","name":"Bar","address":"00:11:22:33:44:55",)"
                                                 R"("source":"paired"})");
        // A Bluetooth printer without a name takes its address as its name.
        QTest::newRow("bluetooth without a name")
            << DiscoveredPrinter::bluetooth(QString(), barAddress)
            << QByteArray(R"({"type":"bluetooth","name":"00:11:22:33:44:55","address":"00:11:22:33:44:55",)"
                          R"("source":"paired"})");
    }
    void toJsonLeavesOutAbsentFields()
    {
        QFETCH(DiscoveredPrinter, printer);
        QFETCH(QByteArray, expected);
        // Both sides go through compact, so key order plays no part in the comparison.
        QCOMPARE(compact(printer.toJson()), compact(jsonObject(expected)));
    }

    void scanProbesTheTerminalsNetworks_data()
    {
        QTest::addColumn<QList<NetworkInterfaceInfo>>("interfaces");
        QTest::addColumn<QStringList>("expected");

        const QString eth0 = QStringLiteral("eth0");
        // The terminal's own host, .20, is the one host left out of its /24.
        QTest::newRow("terminal at 192.168.1.20")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("192.168.1.20/24")})}
            << networkAround(QStringLiteral("192.168.1"), 20);
        // The mask plays no part: always the 254 hosts that share the first three parts.
        QTest::newRow("a /16 network scans the /24 around the address")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("10.20.30.40/16")})}
            << networkAround(QStringLiteral("10.20.30"), 40);
        QTest::newRow("a /28 network still scans the whole /24")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("10.20.30.40/28")})}
            << networkAround(QStringLiteral("10.20.30"), 40);
        // The host number is 0, which matches no candidate, so all 254 hosts from .1 to .254 are
        // probed.
        QTest::newRow("host number 0 excludes nobody")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("10.1.2.0/23")})}
            << networkAround(QStringLiteral("10.1.2"), 0);
        // Link-local addresses in 169.254 yield no candidates.
        QTest::newRow("only a link-local address")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("169.254.12.7/16")})} << QStringList();
        // IPv6 addresses are not scanned, and neither is an IPv4-mapped one.
        QTest::newRow("only IPv6 addresses") << QList<NetworkInterfaceInfo>{ordinary(
            eth0, {QStringLiteral("2001:db8::20/64"), QStringLiteral("fe80::1/64")})}
                                             << QStringList();
        QTest::newRow("an IPv4 address written as IPv6")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("::ffff:192.168.1.20/120")})}
            << QStringList();
        QTest::newRow("loopback interface left out") << QList<NetworkInterfaceInfo>{interfaceWith(
            QStringLiteral("lo"), true, {QStringLiteral("127.0.0.254/8"), QStringLiteral("10.0.0.5/24")})}
                                                     << QStringList();
        QTest::newRow("127.0.0.1 is skipped even on an ordinary interface")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("127.0.0.1/8")})} << QStringList();
        QTest::newRow("another loopback address on an ordinary interface scans loopback")
            << QList<NetworkInterfaceInfo>{ordinary(QStringLiteral("test0"), {QStringLiteral("127.0.0.254/24")})}
            << networkAround(QStringLiteral("127.0.0"), 254);
        QTest::newRow("link-local beside a real address") << QList<NetworkInterfaceInfo>{ordinary(
            eth0, {QStringLiteral("169.254.1.1/16"), QStringLiteral("192.168.1.20/24")})}
                                                          << networkAround(QStringLiteral("192.168.1"), 20);
        // Each address only leaves out itself, so the second one adds the first's own host,
        // at the end: everything else is already there.
        QTest::newRow("two interfaces in one network scan it once")
            << QList<NetworkInterfaceInfo>{ordinary(eth0, {QStringLiteral("192.168.1.20/24")}),
                                           ordinary(QStringLiteral("wlan0"), {QStringLiteral("192.168.1.30/24")})}
            << networkAround(QStringLiteral("192.168.1"), 20) + QStringList{QStringLiteral("192.168.1.20")};
        QTest::newRow("two networks in listing order")
            << QList<NetworkInterfaceInfo>{ordinary(eth0,
                                                    {QStringLiteral("192.168.1.20/24"), QStringLiteral("10.0.0.5/24")}),
                                           interfaceWith(QStringLiteral("lo"), true, {QStringLiteral("127.0.0.1/8")})}
            << networkAround(QStringLiteral("192.168.1"), 20) + networkAround(QStringLiteral("10.0.0"), 5);
        QTest::newRow("no interface") << QList<NetworkInterfaceInfo>() << QStringList();
    }
    void scanProbesTheTerminalsNetworks()
    {
        QFETCH(QList<NetworkInterfaceInfo>, interfaces);
        QFETCH(QStringList, expected);
        // Supplies the row's interfaces unchanged to the discovery.
        const FixedNetworkInterfaces listing(interfaces);
        ScriptedDiscovery discovery(listing, *m_channel);

        const QList<DiscoveredPrinter> found = runSync(discovery.discover());

        // probed lists hosts in the order their probes started, which is the candidate order.
        QCOMPARE(discovery.probed(), expected);
        // setPrinters is never called, so every probe answers false.
        QVERIFY(found.isEmpty()); // no host answered
    }

    void probesRunInBatchesOf32_data()
    {
        QTest::addColumn<QList<NetworkInterfaceInfo>>("interfaces");
        QTest::addColumn<QString>("pattern");
        const QString full = QStringLiteral("32+ 32- ");
        // 253 probes are 7 full batches of 32 plus a last batch of 29.
        QTest::newRow("one /24: 253 probes in 8 batches")
            << QList<NetworkInterfaceInfo>{ordinary(QStringLiteral("eth0"), {QStringLiteral("192.168.1.20/24")})}
            << full.repeated(7) + QStringLiteral("29+ 29-");
        // Two /24 networks give 506 probes, 15 batches of 32 plus 26. Batches are not restarted
        // when the network changes.
        QTest::newRow("batches run on across networks") << QList<NetworkInterfaceInfo>{ordinary(
            QStringLiteral("eth0"), {QStringLiteral("192.168.1.20/24"), QStringLiteral("10.0.0.5/24")})}
                                                        << full.repeated(15) + QStringLiteral("26+ 26-");
        QTest::newRow("nothing to scan") << QList<NetworkInterfaceInfo>() << QString();
    }
    void probesRunInBatchesOf32()
    {
        QFETCH(QList<NetworkInterfaceInfo>, interfaces);
        QFETCH(QString, pattern);
        const FixedNetworkInterfaces listing(interfaces);
        ScriptedDiscovery discovery(listing, *m_channel);

        runSync(discovery.discover());

        // A batch starts all its probes before any ends, and the next starts only when all ended.
        QCOMPARE(discovery.batchPattern(), pattern);
    }

    void foundPrintersComeInCandidateOrder_data()
    {
        QTest::addColumn<QList<NetworkInterfaceInfo>>("interfaces");
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QStringList>("expected");

        const NetworkInterfaceInfo eth0 = ordinary(QStringLiteral("eth0"), {QStringLiteral("192.168.1.20/24")});
        // Printers are returned sorted by candidate position, not in the order their probes
        // finished, which the scripted probe reverses within a batch.
        QTest::newRow("found in candidate order, not completion order")
            << QList<NetworkInterfaceInfo>{eth0}
            << QStringList{QStringLiteral("192.168.1.200"), QStringLiteral("192.168.1.3"),
                           QStringLiteral("192.168.1.77"), QStringLiteral("192.168.1.40"),
                           QStringLiteral("192.168.1.254")}
            << QStringList{QStringLiteral("192.168.1.3"), QStringLiteral("192.168.1.40"),
                           QStringLiteral("192.168.1.77"), QStringLiteral("192.168.1.200"),
                           QStringLiteral("192.168.1.254")};
        QTest::newRow("the terminal itself is never probed")
            << QList<NetworkInterfaceInfo>{eth0}
            << QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.21")}
            << QStringList{QStringLiteral("192.168.1.21")};
        // .30 is probed once, in the first pass. .20 is the last candidate, added by wlan0's pass,
        // so the result is .5, .30, .20.
        QTest::newRow("each printer once with two interfaces in one network")
            << QList<NetworkInterfaceInfo>{eth0, ordinary(QStringLiteral("wlan0"), {QStringLiteral("192.168.1.30/24")})}
            << QStringList{QStringLiteral("192.168.1.30"), QStringLiteral("192.168.1.20"),
                           QStringLiteral("192.168.1.5")}
            << QStringList{QStringLiteral("192.168.1.5"), QStringLiteral("192.168.1.30"),
                           QStringLiteral("192.168.1.20")};
        // eth0 comes first in the listing, so its printer comes before the one on eth1.
        QTest::newRow("networks in listing order")
            << QList<NetworkInterfaceInfo>{eth0, ordinary(QStringLiteral("eth1"), {QStringLiteral("10.0.0.5/24")})}
            << QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("192.168.1.9")}
            << QStringList{QStringLiteral("192.168.1.9"), QStringLiteral("10.0.0.9")};
        // Hosts outside the scanned /24 networks are never probed, so nothing is found.
        QTest::newRow("printers outside the scanned networks")
            << QList<NetworkInterfaceInfo>{eth0}
            << QStringList{QStringLiteral("192.168.2.9"), QStringLiteral("10.0.0.9")} << QStringList();
    }
    void foundPrintersComeInCandidateOrder()
    {
        QFETCH(QList<NetworkInterfaceInfo>, interfaces);
        QFETCH(QStringList, printers);
        QFETCH(QStringList, expected);
        const FixedNetworkInterfaces listing(interfaces);
        ScriptedDiscovery discovery(listing, *m_channel);
        discovery.setPrinters(printers);

        const QList<DiscoveredPrinter> found = runSync(discovery.discover());

        // Probed on the raw printing port unless told otherwise.
        QStringList expectedJson;
        // The port is not set here, so each expected entry carries 9100.
        for (const QString &host : expected)
            expectedJson.append(networkJson(host, 9100));
        QCOMPARE(jsonLines(found), normalized(expectedJson));
    }

    void foundPrintersCarryTheProbedPort()
    {
        // A loopback-range address on an ordinary interface makes the hosts in 127.0.0 the
        // candidates, so the port can be checked against a local host.
        const FixedNetworkInterfaces listing({ordinary(QStringLiteral("test0"), {QStringLiteral("127.0.0.254/24")})});
        // The port given to the constructor is used for probing and carried by each found printer.
        ScriptedDiscovery discovery(listing, *m_channel, 49152);
        discovery.setPrinters({QStringLiteral("127.0.0.9")});

        const QList<DiscoveredPrinter> found = runSync(discovery.discover());

        QCOMPARE(jsonLines(found), normalized({networkJson(QStringLiteral("127.0.0.9"), 49152)}));
    }

    void failedInterfaceListingScansNothing()
    {
        const FailingInterfaces listing;
        ScriptedDiscovery discovery(listing, *m_channel);
        discovery.setPrinters({QStringLiteral("192.168.1.9")});
        m_channel->answer(QStringLiteral("listBluetoothPrinters"),
                          QVariantList{bluetoothEntry(QStringLiteral("Bar"), barAddress)});

        const QList<DiscoveredPrinter> found = runSync(discovery.discover());

        // When the interface listing throws, nothing is probed, yet the paired Bluetooth printer
        // is still returned.
        QVERIFY(discovery.probed().isEmpty());
        QCOMPARE(jsonLines(found), jsonLines({DiscoveredPrinter::bluetooth(QStringLiteral("Bar"), barAddress)}));
    }

    void pairedPrintersAreListed_data() { bluetoothListings(); }
    void pairedPrintersAreListed()
    {
        QFETCH(bool, throughDiscover);
        QFETCH(QVariant, answer);
        QFETCH(QStringList, expected);
        m_channel->answer(QStringLiteral("listBluetoothPrinters"), answer);
        // With no interfaces, discover returns only what the Bluetooth listing gives.
        const FixedNetworkInterfaces noInterfaces({});
        PrinterDiscovery discovery(noInterfaces, *m_channel);

        const QList<DiscoveredPrinter> found =
            throughDiscover ? runSync(discovery.discover()) : runSync(discovery.bluetoothPrinters());

        QCOMPARE(jsonLines(found), normalized(expected));
        // Only bluetoothPrinters asks for permission, and first.
        QStringList methods;
        // Each channel call is made without arguments.
        for (const FakePrinterChannel::Call &call : m_channel->calls()) {
            methods.append(call.method);
            QVERIFY(call.arguments.isEmpty());
        }
        QStringList expectedMethods{QStringLiteral("listBluetoothPrinters")};
        // bluetoothPrinters asks for permission before listing; discover only lists.
        if (!throughDiscover)
            expectedMethods.prepend(QStringLiteral("requestBluetoothPermission"));
        QCOMPARE(methods, expectedMethods);
    }

    void permissionAnswerIsIgnored_data()
    {
        QTest::addColumn<QVariant>("permission");
        QTest::newRow("granted") << QVariant(true);
        QTest::newRow("refused") << QVariant(false);
        QTest::newRow("null") << QVariant();
    }
    void permissionAnswerIsIgnored()
    {
        QFETCH(QVariant, permission);
        // Whatever the permission call answers, bluetoothPrinters goes on to list the paired
        // printers.
        m_channel->answer(QStringLiteral("requestBluetoothPermission"), permission);
        m_channel->answer(QStringLiteral("listBluetoothPrinters"),
                          QVariantList{bluetoothEntry(QStringLiteral("Bar"), barAddress)});
        const FixedNetworkInterfaces noInterfaces({});
        PrinterDiscovery discovery(noInterfaces, *m_channel);

        const QList<DiscoveredPrinter> found = runSync(discovery.bluetoothPrinters());

        QCOMPARE(jsonLines(found), jsonLines({DiscoveredPrinter::bluetooth(QStringLiteral("Bar"), barAddress)}));
    }

    void channelFailures_data()
    {
        QTest::addColumn<QString>("failingMethod");
        QTest::addColumn<int>("fault");
        // How many Bluetooth printers discover should still return under the fault.
        QTest::addColumn<int>("pairedFromDiscover");

        const QString permission = QStringLiteral("requestBluetoothPermission");
        const QString listing = QStringLiteral("listBluetoothPrinters");
        // discover never asks for permission, so a failing permission call leaves it the list.
        QTest::newRow("permission call fails") << permission << int(PlatformErrorWithMessage) << 1;
        QTest::newRow("listing fails with a message") << listing << int(PlatformErrorWithMessage) << 0;
        QTest::newRow("listing fails without a message") << listing << int(PlatformErrorWithoutMessage) << 0;
        // No method is scripted to fail here; the fault is the bare channel chosen below.
        QTest::newRow("no native side") << QString() << int(NoNativeSide) << 0;
    }
    void channelFailures()
    {
        QFETCH(QString, failingMethod);
        QFETCH(int, fault);
        QFETCH(int, pairedFromDiscover);
        m_channel->answer(QStringLiteral("listBluetoothPrinters"),
                          QVariantList{bluetoothEntry(QStringLiteral("Bar"), barAddress)});
        // fail makes the named method throw the given PlatformChannelException, once with a
        // message text and once with a code only.
        if (fault == PlatformErrorWithMessage)
            m_channel->fail(failingMethod,
                            PlatformChannelException(QStringLiteral("DENIED"), QStringLiteral("Refusé")));
        else if (fault == PlatformErrorWithoutMessage)
            m_channel->fail(failingMethod, PlatformChannelException(QStringLiteral("UNAVAILABLE")));
        // A bare PrinterChannel, used when the row has no native side.
        PrinterChannel withoutNativeSide;
        PrinterChannel &channel = fault == NoNativeSide ? withoutNativeSide : *m_channel;
        const FixedNetworkInterfaces listing({ordinary(QStringLiteral("eth0"), {QStringLiteral("192.168.1.20/24")})});
        ScriptedDiscovery discovery(listing, channel);
        discovery.setPrinters({QStringLiteral("192.168.1.9")});

        // bluetoothPrinters returns nothing under every fault, including a failed permission call,
        // before it would list.
        const QList<DiscoveredPrinter> paired = runSync(discovery.bluetoothPrinters());
        const QList<DiscoveredPrinter> all = runSync(discovery.discover());

        QVERIFY(paired.isEmpty());
        // discover never fails: the network printers come after whatever Bluetooth gave.
        QList<DiscoveredPrinter> expected;
        // Only the permission failure leaves discover the Bluetooth printer, since discover never
        // calls for permission.
        if (pairedFromDiscover == 1)
            expected.append(DiscoveredPrinter::bluetooth(QStringLiteral("Bar"), barAddress));
        expected.append(DiscoveredPrinter::network(QStringLiteral("192.168.1.9"), 9100));
        QCOMPARE(jsonLines(all), jsonLines(expected));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPrinterDiscovery)
#include "test_printer_discovery.moc"
