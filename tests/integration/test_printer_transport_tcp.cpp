#include "guarded_test_main.h"
#include "printing/printer_conditions.h"
#include "printing/printer_status.h"
#include "printing/printer_transport.h"
#include "raw_print_listener.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/socket.h>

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
enum Fault { RefusesConnections, NeverReads, DropsMidStream, NeverAnswers, ClosesAfter64Bytes, StallsThenDrops };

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
        case ClosesAfter64Bytes:
            if (!m_server.listen(QHostAddress::LocalHost, 0))
                return 0;
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                QTcpSocket *socket = m_server.nextPendingConnection();
                // Takes 64 bytes from the kernel, no more, then drops the connection with the
                // rest unread there, though the kernel acknowledged it.
                socket->setReadBufferSize(64);
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    m_taken += socket->read(64 - m_taken.size());
                    if (m_taken.size() == 64)
                        socket->abort();
                });
            });
            return m_server.serverPort();
        case StallsThenDrops:
            if (!m_server.listen(QHostAddress::LocalHost, 0))
                return 0;
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                QTcpSocket *socket = m_server.nextPendingConnection();
                socket->setReadBufferSize(1);
                QTimer::singleShot(300, socket, [socket] { socket->abort(); });
            });
            return m_server.serverPort();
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
    QByteArray m_taken;
    QTcpServer m_server;
    QString m_skipReason = QStringLiteral("cannot listen on 127.0.0.1");
};

// A printer that answers the status request its own way, then goes on as told.
enum StatusScript {
    AnswersGarbage,        // three bytes that are no status
    AnswersTooMuch,        // a ready answer and more
    AnswersLate,           // a ready answer, after the transport stopped waiting
    AnswersThenNeverReads, // ready, then takes nothing more
    AnswersThenCloses,     // ready, then closes its side at once
};

class StatusScriptedPrinter
{
public:
    explicit StatusScriptedPrinter(StatusScript script) : m_script(script)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] { take(socket); });
                QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] {
                    if (m_reading)
                        m_received += socket->readAll();
                    m_closed = true;
                });
            }
        });
    }
    [[nodiscard]] bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // What came after the status request.
    [[nodiscard]] QByteArray job() const { return m_received.mid(PrinterStatus::request().size()); }
    [[nodiscard]] QByteArray request() const { return m_received.left(PrinterStatus::request().size()); }
    [[nodiscard]] int connections() const { return m_connections; }
    [[nodiscard]] bool waitForClosed(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return m_closed; }, timeoutMs);
    }

private:
    void take(QTcpSocket *socket)
    {
        if (!m_reading)
            return;
        const bool answered = m_received.size() >= PrinterStatus::request().size();
        m_received += socket->readAll();
        if (answered || m_received.size() < PrinterStatus::request().size())
            return;
        const QByteArray ready("\x12\x12\x12");
        switch (m_script) {
        case AnswersGarbage:
            socket->write(QByteArray("\xff\xff\xff"));
            break;
        case AnswersTooMuch:
            socket->write(ready + ready + ready);
            break;
        case AnswersLate:
            QTimer::singleShot(1500, socket, [socket, ready] { socket->write(ready); });
            break;
        case AnswersThenNeverReads:
            socket->write(ready);
            // Qt keeps at most a byte more; the rest stays with the kernel, as in a stalled printer.
            m_reading = false;
            socket->setReadBufferSize(1);
            break;
        case AnswersThenCloses:
            socket->write(ready);
            socket->flush();
            socket->close();
            break;
        }
    }

    StatusScript m_script;
    QByteArray m_received;
    bool m_reading = true;
    bool m_closed = false;
    int m_connections = 0;
    QTcpServer m_server;
};
// A printer that takes a slice of the stream at every beat, and stops taking after
// `stopAfter` bytes (never when negative). Its kernel receive buffer is kept small, so what
// it has not taken stays with the sender.
class PacedPrinter
{
public:
    PacedPrinter(qsizetype slice, std::chrono::milliseconds beat, qsizetype stopAfter)
        : m_slice(slice), m_stopAfter(stopAfter)
    {
        m_beat.setInterval(beat);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            socket->setReadBufferSize(m_slice);
            QObject::connect(&m_beat, &QTimer::timeout, socket, [this, socket] { take(socket, m_slice); });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] {
                take(socket, socket->bytesAvailable());
                m_closed = true;
            });
            m_beat.start();
        });
    }

    [[nodiscard]] bool listen()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        // Accepted connections inherit the listener's receive buffer.
        const int size = 16 * 1024;
        return setsockopt(static_cast<int>(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size)
            == 0;
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] const QByteArray &received() const { return m_received; }
    [[nodiscard]] bool waitForClosed(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return m_closed; }, timeoutMs);
    }

private:
    void take(QTcpSocket *socket, qsizetype most)
    {
        if (m_stopAfter >= 0)
            most = std::min(most, m_stopAfter - m_received.size());
        if (most > 0)
            m_received += socket->read(most);
    }

    qsizetype m_slice;
    qsizetype m_stopAfter;
    // Declared before the timer and the server: the sockets they own report to these when
    // they go.
    QByteArray m_received;
    bool m_closed = false;
    QTimer m_beat;
    QTcpServer m_server;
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
        // The listener answers no status request: the bytes on the wire are the job's alone.
        transport.setStatusTimeout(0ms);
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
    // takes the stream slowly but steadily gets all of it, however long that lasts, and one
    // that stops taking bytes is cut off once the time-out has passed without progress.
    void pacedPrinter_data()
    {
        QTest::addColumn<qsizetype>("stopAfter");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("takes every slice") << qsizetype(-1) << true;
        QTest::newRow("stops after 1 MiB") << qsizetype(1024 * 1024) << false;
    }
    void pacedPrinter()
    {
        QFETCH(qsizetype, stopAfter);
        QFETCH(bool, delivered);
        PacedPrinter printer(8 * 1024, 10ms, stopAfter);
        QVERIFY(printer.listen());
        // Small kernel buffers on both sides make each slice the printer takes show as progress
        // within a beat or two, so the gaps stay far below the time-out whatever the kernel's
        // own buffer sizes; the stream lasts several time-outs at this pace.
        const auto writeTimeout = 3s;
        PrinterTransport transport(nullptr, nullptr, 20s, writeTimeout);
        transport.setSendBufferSize(16 * 1024);
        transport.setStatusTimeout(0ms);
        const QByteArray bytes = pattern(5 * 1024 * 1024);
        QElapsedTimer clock;
        clock.start();

        const auto error =
            runSyncExpecting<PrinterTransportException>(transport.send(loopback(printer.port()), bytes), 120000);
        const qint64 elapsed = clock.elapsed();

        const qint64 timeoutMs = std::chrono::milliseconds(writeTimeout).count();
        if (delivered) {
            QVERIFY2(!error.has_value(), qPrintable(error ? error->message() : QString()));
            QVERIFY(printer.waitForClosed(30000));
            QCOMPARE(printer.received().size(), bytes.size());
            QVERIFY(printer.received() == bytes);
            // Otherwise the pace was too quick to tell a stall time-out from a total one.
            QVERIFY2(elapsed > 2 * timeoutMs, qPrintable(QStringLiteral("sent in %1 ms").arg(elapsed)));
        } else {
            QVERIFY(error.has_value());
            QCOMPARE(error->message(), QStringLiteral("Imprimante inaccessible."));
            QCOMPARE(printer.received().size(), stopAfter);
            QVERIFY2(elapsed >= timeoutMs, qPrintable(QStringLiteral("gave up after %1 ms").arg(elapsed)));
        }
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
        QTest::newRow("refused port fails fast")
            << int(RefusesConnections) << 30000 << 30000 << qsizetype(64) << 0 << 10000;
        QTest::newRow("printer that never reads trips the write time-out")
            << int(NeverReads) << 30000 << 300 << large << 300 << 20000;
        QTest::newRow("connection dropped mid-stream fails fast")
            << int(DropsMidStream) << 30000 << 30000 << large << 0 << 10000;
        QTest::newRow("unanswered handshake trips the connect time-out")
            << int(NeverAnswers) << 300 << 30000 << qsizetype(64) << 300 << 20000;
        // A ticket of a few hundred bytes is acknowledged by the printer's kernel at once: only
        // the printer's reset, or its silence at the end of the job, tells it was not taken.
        QTest::newRow("ticket dropped after 64 bytes fails at the reset")
            << int(ClosesAfter64Bytes) << 30000 << 30000 << qsizetype(300) << 0 << 10000;
        QTest::newRow("ticket held, then dropped, fails at the drop")
            << int(StallsThenDrops) << 30000 << 30000 << qsizetype(300) << 0 << 10000;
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

    // Once the printer acknowledged every byte and the end of the job, it has the job: one that
    // keeps its side open is waited for a moment, not until the write time-out, and its ticket
    // is never reported failed (a retry would print it twice). On loopback the kernel
    // acknowledges a small ticket even for a printer that never reads it: TCP cannot tell that
    // printer apart, which is what the status request is for.
    void acknowledgedTicketIsDelivered_data()
    {
        QTest::addColumn<bool>("keepsOpen");
        QTest::newRow("printer that keeps its side open") << true;
        QTest::newRow("printer that never reads a small ticket") << false;
    }
    void acknowledgedTicketIsDelivered()
    {
        QFETCH(bool, keepsOpen);
        VirtualPrinterServer keeper;
        keeper.setMode(VirtualPrinterServer::Mode::KeepOpen);
        FaultyPrinter silent;
        quint16 port = 0;
        if (keepsOpen) {
            QVERIFY(keeper.listen());
            port = keeper.port();
        } else {
            port = silent.start(NeverReads);
            QVERIFY(port != 0);
        }
        // The write time-out far above the grace and the bound below.
        PrinterTransport transport(nullptr, nullptr, 20s, 30s);
        transport.setStatusTimeout(keepsOpen ? 20s : 300ms);
        const int tickets = keepsOpen ? 3 : 1;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < tickets; ++i) {
            const QByteArray bytes = "\x1b@Ticket " + QByteArray::number(i) + QByteArray("\n\x1dV\x42\x00", 5);
            const auto error =
                runSyncExpecting<PrinterTransportException>(transport.send(loopback(port), bytes), 60000);
            QVERIFY2(!error.has_value(), qPrintable(error ? error->message() : QString()));
        }
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
        if (keepsOpen) {
            QTRY_COMPARE_WITH_TIMEOUT(keeper.jobs().size(), tickets, 10000);
            for (int i = 0; i < tickets; ++i)
                QVERIFY(keeper.jobs().at(i).transcript().contains(QStringLiteral("Ticket %1").arg(i)));
            QCOMPARE(keeper.connectionCount(), tickets);
            QCOMPARE(keeper.statusRequestCount(), 3 * tickets);
            QCOMPARE(keeper.heldOpenCount(), tickets); // it never closed first
        }
    }

    // What the printer says before the job decides whether it gets it.
    void printerStatusDecidesTheJob_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("statusTimeoutMs");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("warns");
        using Mode = VirtualPrinterServer::Mode;
        QTest::newRow("ready") << int(Mode::Accept) << 20000 << QString() << false;
        QTest::newRow("paper near end prints and warns") << int(Mode::PaperNearEnd) << 20000 << QString() << true;
        QTest::newRow("paper end") << int(Mode::PaperEnd) << 20000 << QStringLiteral("Plus de papier.") << false;
        QTest::newRow("cover open") << int(Mode::CoverOpen) << 20000 << QStringLiteral("Capot ouvert.") << false;
        // Never failed for want of an answer.
        QTest::newRow("no status answer") << int(Mode::NoStatus) << 300 << QString() << false;
    }
    void printerStatusDecidesTheJob()
    {
        QFETCH(int, mode);
        QFETCH(int, statusTimeoutMs);
        QFETCH(QString, failure);
        QFETCH(bool, warns);
        PrinterConditions::instance().clear();
        VirtualPrinterServer printer;
        printer.setMode(static_cast<VirtualPrinterServer::Mode>(mode));
        QVERIFY(printer.listen());
        PrinterTransport transport(nullptr, nullptr, 20s, 20s);
        transport.setStatusTimeout(std::chrono::milliseconds(statusTimeoutMs));
        PrinterAddress address = loopback(printer.port());
        address.name = QStringLiteral("Cuisine");

        const auto error = runSyncExpecting<PrinterTransportException>(
            transport.send(address, QByteArray("\x1b@Tajine\n\x1dV\x42\x00", 13)), 60000);

        QCOMPARE(error ? error->message() : QString(), failure);
        QCOMPARE(printer.statusRequestCount(), 3);
        if (failure.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().size(), 1, 10000);
            QVERIFY(printer.jobs().first().transcript().contains(QStringLiteral("Tajine")));
        } else {
            // The job never left: nothing buried in the stopped printer.
            QVERIFY(QTest::qWaitFor([&printer] { return printer.statusRequestCount() == 3; }, 1000));
            QCOMPARE(printer.jobs().size(), 0);
            QCOMPARE(printer.lostJobCount(), 0);
        }
        const QList<PrinterConditions::Entry> warnings = PrinterConditions::instance().warnings();
        QCOMPARE(warnings.size(), warns ? 1 : 0);
        if (warns) {
            QCOMPARE(warnings.first().name, QStringLiteral("Cuisine"));
            QCOMPARE(warnings.first().key, address.printerKey());
        }
        PrinterConditions::instance().clear();
    }

    // Answers that are no answer end in a clear state: printed once, or failed with the
    // transport's text; never a hang past the time-outs, never the job twice.
    void oddStatusAnswers_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("garbage") << int(AnswersGarbage) << qsizetype(300) << true;
        QTest::newRow("too long") << int(AnswersTooMuch) << qsizetype(300) << true;
        QTest::newRow("after the bound") << int(AnswersLate) << qsizetype(300) << true;
        QTest::newRow("answers, then never reads a small ticket")
            << int(AnswersThenNeverReads) << qsizetype(300) << true;
        QTest::newRow("answers, then never reads a large job")
            << int(AnswersThenNeverReads) << qsizetype(50 * 1024 * 1024) << false;
        QTest::newRow("answers, then closes") << int(AnswersThenCloses) << qsizetype(300) << false;
    }
    void oddStatusAnswers()
    {
        QFETCH(int, script);
        QFETCH(qsizetype, size);
        QFETCH(bool, delivered);
        StatusScriptedPrinter printer(static_cast<StatusScript>(script));
        QVERIFY(printer.listen());
        PrinterTransport transport(nullptr, nullptr, 20s, 2s);
        transport.setStatusTimeout(300ms);
        const QByteArray bytes = pattern(size);
        QElapsedTimer clock;
        clock.start();

        const auto error =
            runSyncExpecting<PrinterTransportException>(transport.send(loopback(printer.port()), bytes), 60000);

        QVERIFY2(clock.elapsed() < 30000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
        QCOMPARE(printer.connections(), 1);
        QCOMPARE(printer.request(), PrinterStatus::request());
        if (delivered) {
            QVERIFY2(!error.has_value(), qPrintable(error ? error->message() : QString()));
            if (script != AnswersThenNeverReads) {
                QVERIFY(printer.waitForClosed(10000));
                QVERIFY(printer.job() == bytes);
            }
        } else {
            QVERIFY(error.has_value());
            QCOMPARE(error->message(), QStringLiteral("Imprimante inaccessible."));
        }
    }
};

TAVELO_TEST_GUILESS_MAIN(TestPrinterTransportTcp)
#include "test_printer_transport_tcp.moc"
