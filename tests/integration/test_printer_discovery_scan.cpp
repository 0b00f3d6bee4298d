#include "guarded_test_main.h"
#include "printing/network_interfaces.h"
#include "printing/printer_channel.h"
#include "printing/printer_discovery.h"
#include "run_sync.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using testsupport::runSync;

namespace {

// Linux answers every address of 127.0.0.0/8 on loopback, so a handful of them stand in for
// printers on a local network, all listening on one port.
class LoopbackPrinters
{
public:
    struct Visits
    {
        int connections = 0;
        int closed = 0;
        QByteArray bytes;
    };

    // Listens on every host on one free port; false when no port was free on all of them in a
    // few tries.
    [[nodiscard]] bool listen(const QStringList &hosts)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            m_servers.clear();
            m_port = takeFreePort();
            if (m_port != 0 && listenAll(hosts))
                return true;
        }
        return false;
    }

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] Visits visits(const QString &host) const { return m_visits.value(host); }

    [[nodiscard]] bool waitForClosed(const QStringList &hosts, int timeoutMs) const
    {
        return QTest::qWaitFor(
            [&] {
                for (const QString &host : hosts) {
                    const Visits seen = m_visits.value(host);
                    if (seen.connections == 0 || seen.closed < seen.connections)
                        return false;
                }
                return true;
            },
            timeoutMs);
    }

private:
    static quint16 takeFreePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    bool listenAll(const QStringList &hosts)
    {
        for (const QString &host : hosts) {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress(host), m_port))
                return false;
            QTcpServer *raw = server.get();
            QObject::connect(raw, &QTcpServer::newConnection, raw, [this, raw, host] { accept(raw, host); });
            m_servers.push_back(std::move(server));
        }
        return true;
    }

    void accept(QTcpServer *server, const QString &host)
    {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            ++m_visits[host].connections;
            QObject::connect(socket, &QIODevice::readyRead, socket,
                             [this, socket, host] { m_visits[host].bytes += socket->readAll(); });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket, host] {
                m_visits[host].bytes += socket->readAll();
                ++m_visits[host].closed;
                socket->deleteLater();
            });
        }
    }

    // Declared first so it outlives the servers, whose sockets report their close when they go.
    QHash<QString, Visits> m_visits;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    quint16 m_port = 0;
};

// A listener whose accept queue is full drops new handshakes, so a probe gets no answer at
// all and must give up at its deadline.
class SilentHost
{
public:
    // False when this system answers every handshake on loopback.
    [[nodiscard]] bool listen(const QString &host, quint16 port)
    {
        m_server.setListenBacklogSize(0);
        if (!m_server.listen(QHostAddress(host), port))
            return false;
        m_server.pauseAccepting();
        for (int i = 0; i < 8; ++i) {
            m_fillers.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *filler = m_fillers.back().get();
            filler->connectToHost(QHostAddress(host), port);
            if (!QTest::qWaitFor([filler] { return filler->state() == QAbstractSocket::ConnectedState; }, 500))
                return true;
        }
        return false;
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
    QTcpServer m_server;
};

// The terminal stands at 127.0.0.254 on an interface that is not marked as loopback, so the
// scan covers 127.0.0.1 to 127.0.0.253: 253 probes in 8 batches, all on loopback.
FixedNetworkInterfaces loopbackNetwork()
{
    NetworkInterfaceInfo test0;
    test0.name = QStringLiteral("test0");
    QNetworkAddressEntry address;
    address.setIp(QHostAddress(QStringLiteral("127.0.0.254")));
    address.setPrefixLength(24);
    test0.addresses.append(address);
    return FixedNetworkInterfaces({test0});
}

struct Scan
{
    QList<DiscoveredPrinter> found;
    qint64 elapsedMs = 0;
};

// Scans the loopback network for printers on the port; the native channel has no native side
// here, and discover ignores that failure.
Scan scanLoopback(quint16 port, std::chrono::milliseconds probeTimeout)
{
    const FixedNetworkInterfaces interfaces = loopbackNetwork();
    PrinterChannel withoutNativeSide;
    PrinterDiscovery discovery(interfaces, withoutNativeSide, port, probeTimeout);
    QElapsedTimer clock;
    clock.start();
    Scan scan;
    scan.found = runSync(discovery.discover(), 60000);
    scan.elapsedMs = clock.elapsed();
    return scan;
}

QStringList hostsOf(const QList<DiscoveredPrinter> &printers)
{
    QStringList hosts;
    for (const DiscoveredPrinter &printer : printers)
        hosts.append(printer.host.value_or(QStringLiteral("(none)")));
    return hosts;
}

} // namespace

class TestPrinterDiscoveryScan : public QObject
{
    Q_OBJECT

private slots:
    void findsExactlyTheListeningHosts_data()
    {
        QTest::addColumn<QStringList>("listeners");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three printers") << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.5"),
                                                       QStringLiteral("127.0.0.77")}
                                        << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.5"),
                                                       QStringLiteral("127.0.0.77")};
        QTest::newRow("first and last hosts, across batches")
            << QStringList{QStringLiteral("127.0.0.253"), QStringLiteral("127.0.0.33"), QStringLiteral("127.0.0.32"),
                           QStringLiteral("127.0.0.1")}
            << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.32"), QStringLiteral("127.0.0.33"),
                           QStringLiteral("127.0.0.253")};
        QTest::newRow("the terminal itself and other networks are not probed")
            << QStringList{QStringLiteral("127.0.0.254"), QStringLiteral("127.0.1.5"), QStringLiteral("127.0.0.200")}
            << QStringList{QStringLiteral("127.0.0.200")};
        QTest::newRow("no printer") << QStringList() << QStringList();
    }
    void findsExactlyTheListeningHosts()
    {
        QFETCH(QStringList, listeners);
        QFETCH(QStringList, expected);
        LoopbackPrinters printers;
        if (!printers.listen(listeners))
            QSKIP("no port was free on all the loopback addresses");
        // Long enough that a single batch waiting it out would show, however loaded the machine.
        const auto probeTimeout = 15000ms;

        const Scan scan = scanLoopback(printers.port(), probeTimeout);
        const QList<DiscoveredPrinter> &found = scan.found;
        const qint64 elapsed = scan.elapsedMs;

        QCOMPARE(hostsOf(found), expected);
        for (const DiscoveredPrinter &printer : found) {
            QCOMPARE(printer.port, std::optional<int>(printers.port()));
            QCOMPARE(printer.type, QStringLiteral("network"));
        }
        // Every refusal ends its probe at once: no batch sat out the time-out.
        QVERIFY2(elapsed < probeTimeout.count(), qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        // Each printer was connected to once, closed at once, and sent nothing.
        QVERIFY(printers.waitForClosed(expected, 10000));
        for (const QString &host : std::as_const(listeners)) {
            const LoopbackPrinters::Visits visits = printers.visits(host);
            QCOMPARE(visits.connections, expected.contains(host) ? 1 : 0);
            QCOMPARE(visits.bytes, QByteArray());
        }
    }

    void silentHostIsGivenUpAtTheDeadline()
    {
        LoopbackPrinters printers;
        const QString printer = QStringLiteral("127.0.0.40");
        if (!printers.listen({printer}))
            QSKIP("no free port on loopback");
        SilentHost silent;
        if (!silent.listen(QStringLiteral("127.0.0.9"), printers.port()))
            QSKIP("this system answers every handshake on loopback, so no probe can go unanswered");
        const auto probeTimeout = 1000ms;

        const Scan scan = scanLoopback(printers.port(), probeTimeout);
        const qint64 elapsed = scan.elapsedMs;

        QCOMPARE(hostsOf(scan.found), QStringList{printer});
        // Only the silent host's batch waited, and only until the probe's deadline.
        QVERIFY2(elapsed >= probeTimeout.count(), qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        // Had every batch waited, the scan would take eight time-outs.
        QVERIFY2(elapsed < 6 * probeTimeout.count(), qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPrinterDiscoveryScan)
#include "test_printer_discovery_scan.moc"
