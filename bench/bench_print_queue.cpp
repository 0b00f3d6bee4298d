// Speed of the print queue: 100 preparation jobs are queued, then one flush prints them into a
// virtual printer on 127.0.0.1 over raw TCP (one connection per job, each asking the printer's
// status first, as the terminal does). Side by side, in the same
// run, the same 100 byte streams are sent over plain TCP to the same printer (connect, write,
// close, one connection each, without waiting for the printer), and the ratio of the two is
// printed. A last line flushes into a transport that answers at once (the queue alone).
// Run by hand: prints a table, asserts nothing but that every job arrived.

#include "fake_printer_transport.h"
#include "plain_tcp.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "printing/print_queue_service.h"
#include "printing/printer_transport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Every check in the file expects exactly this many jobs, and the per-job columns divide by it.
constexpr int kJobs = 100;
// Each round repeats all three measurements from scratch, so a run prints three timing rows and
// one ratio row per round.
constexpr int kRounds = 3;

PrintJob ticketJob(int number, quint16 port, const Clock &clock)
{
    QJsonArray items;
    for (int line = 0; line < 6; ++line) {
        items.append(QJsonObject{{"menu_item_id", 10 + line},
                                 {"name", QStringLiteral("Plat du jour numéro %1").arg(line)},
                                 {"quantity", line % 3 + 1},
                                 {"options", QJsonArray{"Sans oignon", "Bien cuit"}}});
    }
    const QJsonObject order{{"id", number},
                            {"reference", QStringLiteral("CMD-%1").arg(number, 4, 10, QLatin1Char('0'))},
                            {"table", QJsonObject{{"name", "Terrasse 12"}}},
                            {"created_at", "2024-03-05T14:07:00"},
                            {"items", items}};
    PrintJob job;
    job.id = QStringLiteral("1709644020123000-%1").arg(number);
    job.type = PrintJobType::Preparation;
    job.createdAt = clock.now();
    job.payload = QJsonObject{{"order", order},
                              {"printer", QJsonObject{{"name", "Cuisine"}, {"host", "127.0.0.1"}, {"port", port}}},
                              {"restaurant_name", "Le Port"}};
    return job;
}

// Filled by run: enqueue and flush times in milliseconds, the printed count, and the stored queue
// size.
struct Timing
{
    double enqueueMs = 0;
    double flushMs = 0;
    int printed = 0;
    // UTF-8 size of the queue as stored under kQueueKey while all kJobs jobs wait; 0 if nothing is
    // stored there.
    qsizetype storedBytes = 0;
};

// A fresh in-memory store and session per call mean every run starts from an empty queue, with
// nothing left over from an earlier round or target. The jobs are enqueued one at a time, then a
// single flush prints them all.
Timing run(const PrintQueuePrinters &printers, quint16 port)
{
    MemorySecureStore store;
    SessionStore session(store);
    PrintQueueService queue(session, printers);
    Timing timing;

    QElapsedTimer timer;
    timer.start();
    // Each enqueue is awaited before the next, so the time includes storing the growing queue each
    // time.
    for (int i = 0; i < kJobs; ++i)
        runSync(queue.enqueue(ticketJob(i, port, *printers.clock)));
    timing.enqueueMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Read before the flush, which empties the queue.
    timing.storedBytes = store.value(PrintQueueService::kQueueKey).value_or(QString()).toUtf8().size();

    timer.restart();
    const PrintFlushResult result = runSync(queue.flush(), 120000);
    timing.flushMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timing.printed = result.printed;
    // Exits the process rather than returning, so a partial flush never produces a timing row.
    if (result.printed != kJobs || result.remaining != 0) {
        std::fprintf(stderr, "flush printed %d of %d jobs\n", result.printed, kJobs);
        std::exit(1);
    }
    return timing;
}

// The byte streams the flush sends, as the renderer builds them.
QList<QByteArray> renderedStreams(const std::shared_ptr<const Clock> &clock, quint16 port)
{
    // Runs the queue once into a transport that completes at once and records each delivery. The
    // plain TCP comparison then sends exactly the bytes the flush produced.
    const auto recorder = std::make_shared<FakePrinterTransport>(FakePrinterTransport::Completion::AtOnce);
    // The factory hands back the same recorder for every job, so all deliveries collect in one
    // list.
    const PrintQueuePrinters recording{[recorder]() -> std::shared_ptr<PrinterTransport> { return recorder; }, clock};
    run(recording, port);
    QList<QByteArray> streams;
    for (const FakePrinterTransport::Delivery &delivery : recorder->deliveries())
        streams.append(delivery.bytes);
    return streams;
}

// Per-job columns divide by kJobs. For example, a 300 ms flush prints 3.000 flush ms per job.
void report(const char *target, const Timing &timing)
{
    std::printf("%-22s %10.1f %10.1f %12.3f %10.3f %9lld\n", target, timing.enqueueMs, timing.flushMs,
                timing.flushMs / kJobs, timing.enqueueMs / kJobs, static_cast<long long>(timing.storedBytes));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto clock = std::make_shared<SystemClock>();

    // Port 0 lets the system pick a free port, which is read back through printer.port().
    VirtualPrinterServer printer;
    if (!printer.listen(0)) {
        std::fprintf(stderr, "virtual printer: %s\n", qPrintable(printer.errorString()));
        return 1;
    }
    const std::chrono::milliseconds connectTimeout{2000};
    const std::chrono::milliseconds writeTimeout{2000};
    // A new PrinterTransport per request, with 2000 ms connect and write timeouts.
    const PrintQueuePrinters overTcp{[connectTimeout, writeTimeout] {
                                         return std::make_shared<PrinterTransport>(nullptr, nullptr, connectTimeout,
                                                                                   writeTimeout);
                                     },
                                     clock};
    const auto atOnce = std::make_shared<FakePrinterTransport>(FakePrinterTransport::Completion::AtOnce);
    // One shared instant transport, so this target times the queue's own work without any network.
    const PrintQueuePrinters queueOnly{[atOnce]() -> std::shared_ptr<PrinterTransport> { return atOnce; }, clock};

    // Rendered once and reused in every round's plain TCP send.
    const QList<QByteArray> streams = renderedStreams(clock, printer.port());
    qsizetype streamBytes = 0;
    for (const QByteArray &bytes : streams)
        streamBytes += bytes.size();
    std::printf("%d preparation jobs of 6 lines (%lld bytes each on average), %d rounds\n", kJobs,
                static_cast<long long>(streamBytes / std::max<qsizetype>(streams.size(), 1)), kRounds);
    std::printf("%-22s %10s %10s %12s %10s %9s\n", "target", "queue ms", "flush ms", "flush ms/job", "queue/job",
                "stored B");
    for (int round = 0; round < kRounds; ++round) {
        // Cleared before each measurement, so the wait below counts only this run's jobs.
        printer.clearJobs();
        const Timing queued = run(overTcp, printer.port());
        report("virtual printer (TCP)", queued);
        // The flush can finish before the printer has decoded everything it received, so this
        // polls the job count until it reaches kJobs.
        if (!plaintcp::waitUntil([&printer] { return printer.jobs().size() == kJobs; }, 10000)) {
            std::fprintf(stderr, "the virtual printer decoded %lld of %d jobs\n",
                         static_cast<long long>(printer.jobs().size()), kJobs);
            return 1;
        }
        printer.clearJobs();
        const double rawMs = plaintcp::send(streams, printer.port());
        if (!plaintcp::waitUntil([&printer] { return printer.jobs().size() == kJobs; }, 10000)) {
            std::fprintf(stderr, "the virtual printer decoded %lld of %d raw streams\n",
                         static_cast<long long>(printer.jobs().size()), kJobs);
            return 1;
        }
        std::printf("%-22s %10s %10.1f %12.3f\n", "same bytes, plain TCP", "-", rawMs, rawMs / kJobs);
        // Above 1 means the queued flush took longer than plain TCP. For example, 450 ms against
        // 150 ms prints 3.00.
        std::printf("%-22s %10s %10.2f\n", "ratio flush / plain", "-", queued.flushMs / rawMs);
        // The instant transport never reaches the virtual printer, so its job list needs no
        // clearing or waiting here.
        report("transport at once", run(queueOnly, printer.port()));
    }
    return 0;
}
