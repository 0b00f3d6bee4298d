#include "printing/printer_transport.h"
#include "raw_print_listener.h"
#include "run_sync.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using testsupport::runSync;
using testsupport::runSyncExpecting;

namespace {
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    char *data = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 256) & 0xff);
    return bytes;
}

PrinterAddress loopback(quint16 port)
{
    PrinterAddress address;
    address.host = QStringLiteral("127.0.0.1");
    address.port = port;
    return address;
}

// A port on which nothing listens: taken from the system, then given back.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// How a printer on loopback fails to take a job.
enum Fault { RefusesConnections, NeverReads, DropsMidStream, NeverAnswers };

class FaultyPrinter
{
public:
    // Returns the port to print to, or 0 when this system cannot stage the fault.
    quint16 start(Fault fault)
    {
        switch (fault) {
        case RefusesConnections:
            return closedPort();
        case NeverReads:
            if (!m_server.listen(QHostAddress::LocalHost, 0))
                return 0;
            // The connection completes in the kernel but is never taken, so nobody reads.
            m_server.pauseAccepting();
            return m_server.serverPort();
        case DropsMidStream:
            if (!m_server.listen(QHostAddress::LocalHost, 0))
                return 0;
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                QTcpSocket *socket = m_server.nextPendingConnection();
                // Drops it once the stream has begun; unread data makes the close a reset.
                QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->abort(); });
            });
            return m_server.serverPort();
        case NeverAnswers:
            return fillAcceptQueue();
        }
        return 0;
    }
    [[nodiscard]] QString skipReason() const { return m_skipReason; }

private:
    // A listener whose accept queue is full drops new handshakes, so a connection attempt
    // gets no answer at all. Connects until one attempt hangs (a handful at most).
    quint16 fillAcceptQueue()
    {
        m_server.setListenBacklogSize(0);
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return 0;
        m_server.pauseAccepting();
        for (int i = 0; i < 8; ++i) {
            m_fillers.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *attempt = m_fillers.back().get();
            attempt->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            if (!QTest::qWaitFor([attempt] { return attempt->state() == QAbstractSocket::ConnectedState; }, 500))
                return m_server.serverPort();
        }
        m_skipReason = QStringLiteral("this system answers every handshake on loopback, so no connection "
                                      "attempt can be left unanswered");
        return 0;
    }

    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
    QTcpServer m_server;
    QString m_skipReason = QStringLiteral("cannot listen on 127.0.0.1");
};
} // namespace

class TestPrinterTransportTcp : public QObject
{
    Q_OBJECT

private slots:
    void deliversEveryByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("host");
        QTest::newRow("short ticket") << QByteArray("\x1b@Table 4\n\x00\xff\x1dV\x00", 14)
                                      << QStringLiteral("127.0.0.1");
        QTest::newRow("host with spaces") << QByteArray("\x1b@OK\n") << QStringLiteral("  127.0.0.1 ");
        QTest::newRow("1 MB raster") << pattern(1024 * 1024) << QStringLiteral("127.0.0.1");
        QTest::newRow("empty stream") << QByteArray() << QStringLiteral("127.0.0.1");
    }
    void deliversEveryByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, host);
        RawPrintListener printer;
        QVERIFY(printer.listen());
        // Time-outs far above the bound below, so a loaded machine cannot blur the two.
        PrinterTransport transport(nullptr, nullptr, 20s, 20s);
        PrinterAddress address = loopback(printer.port());
        address.host = host;
        QElapsedTimer clock;
        clock.start();

        runSync(transport.send(address, bytes), 30000);

        // Connected and flushed as soon as the printer allows, not at a time-out.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));

        // The transport closes its side once everything is handed over.
        QVERIFY(printer.waitForClosed(1, 10000));
        QCOMPARE(printer.connections().size(), 1);
        QCOMPARE(printer.connections().first().bytes.size(), bytes.size());
        QVERIFY(printer.connections().first().bytes == bytes);
    }

    void invalidPortFails_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("zero") << 0;
        QTest::newRow("above 65535") << 65536 + 9100;
    }
    void invalidPortFails()
    {
        QFETCH(int, port);
        RawPrintListener printer;
        QVERIFY(printer.listen());
        PrinterTransport transport(nullptr, nullptr, 300ms, 300ms);
        PrinterAddress address = loopback(0);
        address.port = port;

        const auto error = runSyncExpecting<PrinterTransportException>(transport.send(address, pattern(8)));

        QVERIFY(error.has_value());
        QCOMPARE(error->message(), QStringLiteral("Imprimante inaccessible."));
        QVERIFY(printer.connections().isEmpty());
    }

    // The write time-out bounds a wait without progress, not the whole job: a printer that
    // takes the stream slowly but steadily gets all of it.
    void slowButSteadyPrinterGetsEverything()
    {
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
        QByteArray received;
        bool closed = false;
        QTimer pace;
        pace.setInterval(40);
        QObject::connect(&printer, &QTcpServer::newConnection, &printer, [&] {
            QTcpSocket *socket = printer.nextPendingConnection();
            // Take at most 256 KiB per beat; the rest waits in the kernel.
            socket->setReadBufferSize(256 * 1024);
            QObject::connect(&pace, &QTimer::timeout, socket, [&received, socket] {
                received += socket->read(256 * 1024);
            });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, [&received, &closed, socket] {
                received += socket->readAll();
                closed = true;
            });
            pace.start();
        });
        const auto writeTimeout = 300ms;
        PrinterTransport transport(nullptr, nullptr, 5s, writeTimeout);
        // Loopback socket buffers absorb several MiB at once: the stream is long enough that
        // taking it at this pace still lasts seconds.
        const QByteArray bytes = pattern(32 * 1024 * 1024);
        QElapsedTimer clock;
        clock.start();

        runSync(transport.send(loopback(printer.serverPort()), bytes), 60000);
        const qint64 sendTime = clock.elapsed();

        QVERIFY(QTest::qWaitFor([&] { return closed; }, 30000));
        QCOMPARE(received.size(), bytes.size());
        QVERIFY(received == bytes);
        // Otherwise the pace was too quick to tell a stall time-out from a total one.
        QVERIFY2(sendTime > 2 * writeTimeout.count(), qPrintable(QStringLiteral("sent in %1 ms").arg(sendTime)));
    }

    // Every way a printer can fail to take a job ends as "Imprimante inaccessible.", each
    // after its own time: refusals and drops at once, silence at the matching time-out.
    void faultyPrintersAreUnreachable_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("connectTimeoutMs");
        QTest::addColumn<int>("writeTimeoutMs");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("atMostMs");
        const qsizetype large = 50 * 1024 * 1024;
        // The time-outs that must not fire are far above each row's bound, so a loaded machine
        // cannot turn a fast failure into an apparent time-out or the reverse.
        QTest::newRow("refused port fails fast") << int(RefusesConnections) << 30000 << 30000 << qsizetype(64) << 0 << 10000;
        QTest::newRow("printer that never reads trips the write time-out")
            << int(NeverReads) << 30000 << 300 << large << 300 << 20000;
        QTest::newRow("connection dropped mid-stream fails fast")
            << int(DropsMidStream) << 30000 << 30000 << large << 0 << 10000;
        QTest::newRow("unanswered handshake trips the connect time-out")
            << int(NeverAnswers) << 300 << 30000 << qsizetype(64) << 300 << 20000;
    }
    void faultyPrintersAreUnreachable()
    {
        QFETCH(int, fault);
        QFETCH(int, connectTimeoutMs);
        QFETCH(int, writeTimeoutMs);
        QFETCH(qsizetype, size);
        QFETCH(int, atLeastMs);
        QFETCH(int, atMostMs);
        FaultyPrinter printer;
        const quint16 port = printer.start(static_cast<Fault>(fault));
        if (port == 0)
            QSKIP(qPrintable(printer.skipReason()));
        PrinterTransport transport(nullptr, nullptr, std::chrono::milliseconds(connectTimeoutMs),
                                   std::chrono::milliseconds(writeTimeoutMs));
        const QByteArray bytes = pattern(size);
        QElapsedTimer clock;
        clock.start();

        const auto error = runSyncExpecting<PrinterTransportException>(transport.send(loopback(port), bytes), 60000);
        const qint64 elapsed = clock.elapsed();

        QVERIFY(error.has_value());
        QCOMPARE(error->message(), QStringLiteral("Imprimante inaccessible."));
        QVERIFY2(elapsed >= atLeastMs && elapsed < atMostMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestPrinterTransportTcp)
#include "test_printer_transport_tcp.moc"
