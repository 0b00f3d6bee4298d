/*
 * Integration tests that drive a VirtualPrinterServer through real loopback TCP sockets. init
 * starts a fresh server on a system-chosen port before each case and cleanup destroys it, so every
 * case begins with no jobs and no connections. The local Client writes byte pieces one at a time,
 * each drained before the next, so the server receives them as separate reads. The cases switch
 * the server between Refuse, Accept, CloseAtOnce and Stall modes and check its jobs, transcripts,
 * counters, signals and saved files.
 */
#include "guarded_test_main.h"
#include "virtual_printer_server.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bounds every wait in the file, so a hung server fails a check instead of blocking the run.
constexpr int kWaitMs = 5000;

const QByteArray kCut("\x1d\x56\x42\x00", 4); // GS V 66 0
const QByteArray kBold("\x1b\x45\x01", 3);
const QByteArray kCentre("\x1b\x61\x01", 3);

// A client that connects to the printer and sends its pieces one write at a time.
class Client
{
public:
    // Connecting is asynchronous, so callers must call waitConnected before send.
    explicit Client(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    [[nodiscard]] bool waitConnected()
    {
        // If the connection is already up, the connected signal has already fired and a new spy
        // would never see it.
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            return true;
        QSignalSpy connected(&m_socket, &QTcpSocket::connected);
        return connected.wait(kWaitMs);
    }

    // Writes every piece, letting the event loop carry each out before the next.
    [[nodiscard]] bool send(const QList<QByteArray> &pieces)
    {
        for (const QByteArray &piece : pieces) {
            m_socket.write(piece);
            // The spy is made after write but before the event loop runs, so it cannot miss the
            // first bytesWritten.
            QSignalSpy written(&m_socket, &QTcpSocket::bytesWritten);
            // One bytesWritten may cover only part of the piece, so the loop waits until the
            // buffer is empty.
            while (m_socket.bytesToWrite() > 0) {
                if (!written.wait(kWaitMs))
                    return false;
            }
        }
        return true;
    }

    void disconnect() { m_socket.disconnectFromHost(); }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};

} // namespace

class TestVirtualPrinterServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void jobsFromSeveralConnections();
    void listensOnLoopbackOnly();
    void refusesThenAcceptsOnTheSamePort();
    void closesAtOnce();
    void stallsTheWriter();
    void writesFiles_data();
    void writesFiles();

private:
    std::unique_ptr<VirtualPrinterServer> m_printer;
};

void TestVirtualPrinterServer::init()
{
    m_printer = std::make_unique<VirtualPrinterServer>();
    // Port 0 lets the system pick a free port, which the next check confirms was assigned.
    QVERIFY(m_printer->listen(0));
    QVERIFY(m_printer->port() != 0);
}

void TestVirtualPrinterServer::cleanup()
{
    // Destroying the server closes its listener and connections before the next case's init.
    m_printer.reset();
}

// Two jobs in one connection, the second split in the middle of its cut, and one job in
// another connection that ends without a cut.
void TestVirtualPrinterServer::jobsFromSeveralConnections()
{
    QSignalSpy printed(m_printer.get(), &VirtualPrinterServer::jobPrinted);
    {
        Client client(m_printer->port());
        QVERIFY(client.waitConnected());
        // The cut is split across two writes, so the server must hold the first half until the
        // rest arrives.
        const QByteArray cutStart("\x1d\x56", 2);
        const QByteArray cutEnd("\x42\x00", 2);
        QVERIFY(client.send({kCentre + kBold + "CUISINE\n" + kCut + "Second\n" + cutStart, cutEnd}));
        // Both jobs are awaited before disconnecting, which keeps them ahead of the second
        // connection's job.
        QTRY_COMPARE_WITH_TIMEOUT(m_printer->jobs().size(), 2, kWaitMs);
        client.disconnect();
    }
    {
        Client client(m_printer->port());
        QVERIFY(client.waitConnected());
        QVERIFY(client.send({"Third\n"}));
        client.disconnect();
    }
    // The third job has no cut, so it only appears once its connection has ended.
    QTRY_COMPARE_WITH_TIMEOUT(m_printer->jobs().size(), 3, kWaitMs);

    const QList<PrintedJob> jobs = m_printer->jobs();
    QCOMPARE(jobs.at(0).transcript(), QStringLiteral("[C][B] CUISINE\n[CUT partial]\n"));
    QCOMPARE(jobs.at(1).transcript(), QStringLiteral("[C][B] Second\n[CUT partial]\n"));
    QCOMPARE(jobs.at(2).transcript(), QStringLiteral("[L] Third\n"));
    QCOMPARE(jobs.at(2).cut(), PrintedJob::CutKind::None);
    QCOMPARE(printed.size(), 3);
    QCOMPARE(printed.at(1).at(0).value<PrintedJob>().transcript(), jobs.at(1).transcript());
    // Counts one per accepted connection, here the two clients above.
    QCOMPARE(m_printer->connectionCount(), 2);
}

void TestVirtualPrinterServer::listensOnLoopbackOnly()
{
    QCOMPARE(m_printer->address(), QHostAddress(QHostAddress::LocalHost));
}

void TestVirtualPrinterServer::refusesThenAcceptsOnTheSamePort()
{
    const quint16 port = m_printer->port();
    m_printer->setMode(VirtualPrinterServer::Mode::Refuse);
    // Refuse stops listening altogether, so the system itself refuses the client and the server
    // never counts it.
    QVERIFY(!m_printer->isListening());
    {
        Client client(port);
        QTRY_COMPARE_WITH_TIMEOUT(client.socket().state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(client.socket().error(), QAbstractSocket::ConnectionRefusedError);
    }
    QCOMPARE(m_printer->connectionCount(), 0);

    m_printer->setMode(VirtualPrinterServer::Mode::Accept);
    QVERIFY(m_printer->isListening());
    // Returning to Accept listens again on the port it had before.
    QCOMPARE(m_printer->port(), port);
    Client client(port);
    QVERIFY(client.waitConnected());
    QVERIFY(client.send({"Back\n" + kCut}));
    QTRY_COMPARE_WITH_TIMEOUT(m_printer->jobs().size(), 1, kWaitMs);
    QCOMPARE(m_printer->jobs().first().transcript(), QStringLiteral("[L] Back\n[CUT partial]\n"));
}

void TestVirtualPrinterServer::closesAtOnce()
{
    m_printer->setMode(VirtualPrinterServer::Mode::CloseAtOnce);
    Client client(m_printer->port());
    QVERIFY(client.waitConnected());
    QSignalSpy failed(&client.socket(), &QTcpSocket::errorOccurred);
    QTRY_COMPARE_WITH_TIMEOUT(client.socket().state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<QAbstractSocket::SocketError>(), QAbstractSocket::RemoteHostClosedError);
    // The connection still counts although it was closed at once, and it produced no job.
    QCOMPARE(m_printer->connectionCount(), 1);
    QVERIFY(m_printer->jobs().isEmpty());
}

// A stalled printer takes the connection and what the socket buffers hold, then nothing.
void TestVirtualPrinterServer::stallsTheWriter()
{
    m_printer->setMode(VirtualPrinterServer::Mode::Stall);
    Client client(m_printer->port());
    QVERIFY(client.waitConnected());
    // Far more than the socket buffers of both ends can hold.
    const QByteArray job = QByteArray(32 * 1024 * 1024, 'x') + kCut;
    client.socket().write(job);

    // The writes go on for a moment, then stop for good: half a second without progress.
    QSignalSpy written(&client.socket(), &QTcpSocket::bytesWritten);
    bool stalled = false;
    // Up to 20 rounds of 500 ms, 10 s in all; it counts as stalled as soon as one round passes
    // with no bytesWritten.
    for (int round = 0; round < 20 && !stalled; ++round)
        stalled = !written.wait(500);
    QVERIFY2(stalled, "the writes never stopped");
    // More than half of the job is still queued on the client, showing the server stopped reading
    // long before the end.
    QVERIFY(client.socket().bytesToWrite() > job.size() / 2);
    QCOMPARE(client.socket().state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_printer->connectionCount(), 1);
    QVERIFY(m_printer->jobs().isEmpty());
}

void TestVirtualPrinterServer::writesFiles_data()
{
    QTest::addColumn<int>("dotWidth");
    // Output widths in dots: 384 for the 58 mm row, 576 for the 80 mm row.
    QTest::newRow("58 mm") << 384;
    QTest::newRow("80 mm") << 576;
}

void TestVirtualPrinterServer::writesFiles()
{
    QFETCH(int, dotWidth);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    m_printer->setOutputDir(folder.path(), dotWidth);
    QSignalSpy saved(m_printer.get(), &VirtualPrinterServer::jobSaved);
    Client client(m_printer->port());
    QVERIFY(client.waitConnected());
    const QByteArray first = kCentre + kBold + "BAR\n" + kCut;
    QVERIFY(client.send({first, "Two\n" + kCut}));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, kWaitMs);

    const QDir dir(folder.path());
    // Files are numbered in job order from 001; each jobSaved carries the image path first and the
    // transcript path second.
    QCOMPARE(saved.at(0).at(0).toString(), dir.filePath("001.png"));
    QCOMPARE(saved.at(1).at(1).toString(), dir.filePath("002.txt"));
    const QImage paper(dir.filePath("001.png"));
    QCOMPARE(paper.width(), dotWidth);
    // The rendered paper must be taller than 30 dots for a single short line.
    QVERIFY(paper.height() > 30);
    QFile transcript(dir.filePath("001.txt"));
    QVERIFY(transcript.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(transcript.readAll()), QStringLiteral("[C][B] BAR\n[CUT partial]\n"));
    QFile raw(dir.filePath("001.bin"));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The .bin file holds exactly the bytes of the first job, ending with its cut.
    QCOMPARE(raw.readAll(), first);
}

TAVELO_TEST_MAIN(TestVirtualPrinterServer)
#include "test_virtual_printer_server.moc"
