// A ticket counts as printed only when the printer took it: printers that drop a connection
// part-way, or stall and then drop it, or say they are stopped, keep their tickets queued as
// failed, with tickets of a real size (a few hundred bytes, which the printer's own stack
// acknowledges at once). And one dead printer holds up no other printer.

#include "guarded_test_main.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "printing/preparation_printer.h"
#include "printing/print_queue_service.h"
#include "printing/printer_transport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kUnreachable = QStringLiteral("Imprimante inaccessible.");

QJsonObject ticketOrder(const QString &reference)
{
    QJsonArray items;
    for (int line = 0; line < 4; ++line) {
        items.append(QJsonObject{{"menu_item_id", 10 + line},
                                 {"name", QStringLiteral("Plat numéro %1").arg(line)},
                                 {"quantity", line + 1},
                                 {"options", QJsonArray{"Sans oignon"}}});
    }
    return QJsonObject{{"id", 42},
                       {"reference", reference},
                       {"table", QJsonObject{{"name", "Terrasse 4"}}},
                       {"created_at", "2024-03-05T14:07:00"},
                       {"items", items}};
}

PrintJob ticketFor(const VirtualPrinterServer &printer, const QString &id, const Clock &clock)
{
    PrintJob job;
    job.id = id;
    job.type = PrintJobType::Preparation;
    job.createdAt = clock.now();
    job.payload =
        QJsonObject{{"order", ticketOrder(id)},
                    {"printer", QJsonObject{{"name", "Cuisine"}, {"host", "127.0.0.1"}, {"port", printer.port()}}},
                    {"restaurant_name", "Le Port"}};
    return job;
}

} // namespace

class TestPrintDeliveryFaults : public QObject
{
    Q_OBJECT

    std::shared_ptr<SystemClock> m_clock = std::make_shared<SystemClock>();
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<SessionStore> m_session;

    PrintQueueService queue(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds writeTimeout) const
    {
        const auto transport = [connectTimeout, writeTimeout] {
            auto made = std::make_shared<PrinterTransport>(nullptr, nullptr, connectTimeout, writeTimeout);
            // The virtual printers answer the status request at once; a loaded machine must
            // not turn a late answer into none.
            made->setStatusTimeout(connectTimeout);
            return made;
        };
        return PrintQueueService(*m_session, PrintQueuePrinters{transport, m_clock});
    }
    QList<PrintJob> storedJobs() const { return runSync(queue(1s, 1s).jobs()); }

private slots:
    void init()
    {
        m_store = std::make_unique<MemorySecureStore>();
        m_session = std::make_unique<SessionStore>(*m_store);
    }
    void cleanup()
    {
        m_session.reset();
        m_store.reset();
    }

    // A printer that stalls for good is not among them: its kernel acknowledges a ticket of this
    // size, and TCP cannot tell it from a printer that printed (the status request tells a
    // stopped printer).
    void faultyPrinterKeepsItsTickets_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("writeTimeoutMs");
        QTest::addColumn<QString>("error");
        // The drop comes long before the write time-out, which would fail the job too: the row
        // fails the same way whichever comes first.
        QTest::newRow("closes after 64 bytes")
            << int(VirtualPrinterServer::Mode::CloseAfterBytes) << 20000 << kUnreachable;
        QTest::newRow("stalls, then drops the connection")
            << int(VirtualPrinterServer::Mode::StallThenDrop) << 20000 << kUnreachable;
        QTest::newRow("closes at once") << int(VirtualPrinterServer::Mode::CloseAtOnce) << 20000 << kUnreachable;
        QTest::newRow("out of paper") << int(VirtualPrinterServer::Mode::PaperEnd) << 20000 << "Plus de papier.";
        QTest::newRow("cover open") << int(VirtualPrinterServer::Mode::CoverOpen) << 20000 << "Capot ouvert.";
    }
    void faultyPrinterKeepsItsTickets()
    {
        QFETCH(int, mode);
        QFETCH(int, writeTimeoutMs);
        QFETCH(QString, error);
        VirtualPrinterServer printer;
        QVERIFY(printer.listen(0));
        printer.setMode(static_cast<VirtualPrinterServer::Mode>(mode));
        printer.setCloseAfterBytes(64);
        printer.setDropAfter(300ms);
        QList<PrintJob> tickets;
        for (int i = 0; i < 5; ++i)
            tickets.append(ticketFor(printer, QStringLiteral("ticket-%1").arg(i), *m_clock));
        const PrintQueueService faulty = queue(20s, std::chrono::milliseconds(writeTimeoutMs));
        runSync(PrintQueueService(faulty).enqueueAll(tickets));

        // The first ticket fails; the printer's other tickets wait for the next flush.
        const PrintFlushResult failed = runSync(PrintQueueService(faulty).flush(), 60000);
        QCOMPARE(failed.printed, 0);
        QCOMPARE(failed.failed, 1);
        QCOMPARE(failed.remaining, 5);
        const QList<PrintJob> stored = storedJobs();
        QCOMPARE(stored.size(), 5);
        QCOMPARE(stored.first().status, PrintJobStatus::Failed);
        QCOMPARE(stored.first().attempts, 1);
        QCOMPARE(stored.first().lastError, std::optional<QString>(error));
        QCOMPARE(printer.connectionCount(), 1);

        // Nothing was lost: once the printer takes tickets again, every one prints.
        printer.setMode(VirtualPrinterServer::Mode::Accept);
        const PrintFlushResult printed = runSync(PrintQueueService(faulty).flush(), 60000);
        QCOMPARE(printed.printed, 5);
        QCOMPARE(printed.remaining, 0);
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().size() >= 5, true, 10000);
        const QByteArray bytes = printer.jobs().last().rawBytes();
        QVERIFY2(bytes.size() > 200 && bytes.size() < 2000, qPrintable(QString::number(bytes.size())));
    }

    // A dead printer costs one time-out per flush, not one per ticket: the two others print
    // all their tickets meanwhile, in their order.
    void deadPrinterHoldsUpNoOtherPrinter()
    {
        VirtualPrinterServer kitchen;
        VirtualPrinterServer bar;
        VirtualPrinterServer silent;
        QVERIFY(kitchen.listen(0) && bar.listen(0) && silent.listen(0));
        // Takes the connection, never answers nor reads, and drops it a moment later.
        silent.setMode(VirtualPrinterServer::Mode::StallThenDrop);
        silent.setDropAfter(300ms);
        QList<PrintJob> tickets;
        for (int i = 0; i < 4; ++i) {
            tickets.append(ticketFor(silent, QStringLiteral("silent-%1").arg(i), *m_clock));
            tickets.append(ticketFor(kitchen, QStringLiteral("kitchen-%1").arg(i), *m_clock));
            tickets.append(ticketFor(bar, QStringLiteral("bar-%1").arg(i), *m_clock));
        }
        const auto timeout = 4s;
        const PrintQueueService service = queue(timeout, timeout);
        runSync(PrintQueueService(service).enqueueAll(tickets));
        QElapsedTimer clock;
        clock.start();

        const PrintFlushResult result = runSync(PrintQueueService(service).flush(), 120000);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(result.printed, 8);
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.remaining, 4);
        QCOMPARE(silent.connectionCount(), 1);
        // Four dead tickets would cost four time-outs; one is all it may cost.
        const qint64 timeoutMs = std::chrono::milliseconds(timeout).count();
        QVERIFY2(elapsed < 2 * timeoutMs, qPrintable(QStringLiteral("flush took %1 ms").arg(elapsed)));
        QTRY_COMPARE_WITH_TIMEOUT(kitchen.jobs().size() + bar.jobs().size(), 8, 10000);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(kitchen.jobs().at(i).transcript().contains(QStringLiteral("kitchen-%1").arg(i)));
            QVERIFY(bar.jobs().at(i).transcript().contains(QStringLiteral("bar-%1").arg(i)));
        }
    }
};

TAVELO_TEST_MAIN(TestPrintDeliveryFaults)
#include "test_print_delivery_faults.moc"
