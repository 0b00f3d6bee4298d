// Print routing end to end: orders routed to category-restricted preparation printers go
// through the persistent queue and the real renderers, over TCP, into virtual printers on
// 127.0.0.1, whose transcripts are then read back.

#include "guarded_test_main.h"
#include "../unit/printing/flush_waiting.h"
#include "printed_tickets.h"
#include "run_sync.h"
#include "virtual_printer_server.h"

#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "models/restaurant_info.h"
#include "models/waiter_menu.h"
#include "printing/print_queue_routing.h"
#include "printing/print_queue_service.h"
#include "printing/printer_transport.h"
#include "ui/cash_receipt_printing.h"
#include "ui/preparation_printing.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Both time-outs are far longer than a loopback connect or write takes, so a refused connection
// fails at once and no row waits them out.
constexpr std::chrono::milliseconds kConnectTimeout{2000};
constexpr std::chrono::milliseconds kWriteTimeout{2000};
// The text a queued job keeps as its last error when its printer refused the connection.
const QString kRoutingUnreachable = QStringLiteral("Imprimante inaccessible.");

using printedtickets::ticketLines;
using printedtickets::waitUntil;

// The menu puts items 11 and 12 in category 3 and items 21 and 22 in category 5; routing uses
// these categories to pick the printers set in init.
AppState restaurantState()
{
    const QJsonObject menu{
        {"id", 1},
        {"categories",
         QJsonArray{QJsonObject{{"id", 3}, {"items", QJsonArray{QJsonObject{{"id", 11}}, QJsonObject{{"id", 12}}}}},
                    QJsonObject{{"id", 5}, {"items", QJsonArray{QJsonObject{{"id", 21}}, QJsonObject{{"id", 22}}}}}}}};
    AppState state;
    // The currency is what the receipt prints after the total, as in "275.00 MAD".
    state.restaurant = RestaurantInfo::fromJson(QJsonObject{{"name", "Le Port"}, {"currency", "MAD"}});
    state.menus = {WaiterMenu::fromJson(menu)};
    return state;
}

WaiterOrder dinnerOrder()
{
    // The lines alternate between the two categories, so each ticket must keep its own lines in
    // order while skipping the other category's: 11 then 12 go to the kitchen, 21 then 22 go to
    // the bar.
    const QJsonArray items{
        QJsonObject{{"menu_item_id", 11}, {"name", "Tajine"}, {"quantity", 2}, {"line_total", 130}},
        QJsonObject{{"menu_item_id", 21}, {"name", "The menthe"}, {"quantity", 3}, {"line_total", 45}},
        QJsonObject{{"menu_item_id", 12}, {"name", "Couscous"}, {"quantity", 1}, {"line_total", 80}},
        QJsonObject{{"menu_item_id", 22}, {"name", "Jus orange"}, {"quantity", 1}, {"line_total", 20}}};
    // The total, 275, is the sum of the line totals: 130 + 45 + 80 + 20.
    return WaiterOrder::fromJson(QJsonObject{{"id", 42},
                                             {"reference", "CMD-0042"},
                                             {"total", 275},
                                             {"table", QJsonObject{{"name", "5"}}},
                                             {"created_at", "2024-03-05T14:07:00"},
                                             {"items", items}});
}

} // namespace

// Each test gets three virtual printers on ports chosen by the system and a fresh in-memory store,
// so no queued job or transcript carries over from one test to the next.
class TestPrintRoutingE2e : public QObject
{
    Q_OBJECT

    std::unique_ptr<VirtualPrinterServer> m_kitchen;
    std::unique_ptr<VirtualPrinterServer> m_bar;
    std::unique_ptr<VirtualPrinterServer> m_till;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<SessionStore> m_session;
    // Texts that the routing reports to the user, collected in the order they arrive.
    QStringList m_messages;

    PrintQueuePrinters printers() const
    {
        // The factory makes a new transport each time it is called, so no connection state is
        // shared between jobs.
        const auto transport = [] {
            return std::make_shared<PrinterTransport>(nullptr, nullptr, kConnectTimeout, kWriteTimeout);
        };
        return PrintQueuePrinters{transport, std::make_shared<SystemClock>()};
    }
    // Every call builds a new service over the same session, so the queue itself lives in the
    // session store and is seen by every service built this way.
    PrintQueueService queue() const { return PrintQueueService(*m_session, printers()); }

    void routeOrder()
    {
        const PrintQueueRouting routing(*m_session, printers(),
                                        [this](const QString &text) { m_messages.append(text); });
        runSync(PreparationPrinting::printPreparationTickets(routing, restaurantState(), dinnerOrder()));
        // The routing starts a flush of its own; waiting for it to end makes the stored jobs and
        // the printers' transcripts final before the test reads them.
        waitForFlushToEnd();
    }
    QList<PrintJob> storedJobs() const { return runSync(queue().jobs()); }
    // The queued preparation job addressed to the printer on this port.
    PrintJob jobFor(quint16 port) const
    {
        for (const PrintJob &job : storedJobs()) {
            if (job.payload.value("printer").toObject().value("port").toInt() == port)
                return job;
        }
        // With no matching job, this returns a default job, whose fields then fail the test's
        // comparisons.
        return {};
    }

private slots:
    void init()
    {
        m_kitchen = std::make_unique<VirtualPrinterServer>();
        m_bar = std::make_unique<VirtualPrinterServer>();
        m_till = std::make_unique<VirtualPrinterServer>();
        QVERIFY(m_kitchen->listen(0));
        QVERIFY(m_bar->listen(0));
        QVERIFY(m_till->listen(0));
        m_store = std::make_unique<MemorySecureStore>();
        m_session = std::make_unique<SessionStore>(*m_store);
        m_messages.clear();

        // Only the two printers marked for preparation carry category lists; the till is marked
        // only for receipts, so preparation tickets must never reach it.
        const QJsonArray printers{
            QJsonObject{{"name", "Cuisine"},
                        {"host", "127.0.0.1"},
                        {"port", m_kitchen->port()},
                        {"is_preparation", true},
                        {"category_ids", QJsonArray{3}}},
            QJsonObject{{"name", "Bar"},
                        {"host", "127.0.0.1"},
                        {"port", m_bar->port()},
                        {"is_preparation", true},
                        {"category_ids", QJsonArray{5}}},
            QJsonObject{{"name", "Caisse"}, {"host", "127.0.0.1"}, {"port", m_till->port()}, {"usage", "receipt"}}};
        // The printer list is written before any routing runs, because routing and the queue read
        // printers from the session.
        m_store->setValue(SessionStore::kServerPrinters, QString::fromUtf8(QJsonDocument(printers).toJson()));
    }
    void cleanup()
    {
        // A flush still running would use the session and the printers; waiting first keeps it
        // from outliving them.
        waitForFlushToEnd();
        // The session is built over the store, so it goes first; the printers follow once nothing
        // can connect to them.
        m_session.reset();
        m_store.reset();
        m_till.reset();
        m_bar.reset();
        m_kitchen.reset();
    }

    void eachPrinterPrintsExactlyItsLines()
    {
        routeOrder();
        // The transcripts arrive over TCP after the flush reports success, so the test polls for
        // them rather than checking once.
        QVERIFY(waitUntil([this] { return m_kitchen->jobs().size() == 1 && m_bar->jobs().size() == 1; }));

        const PrintedJob kitchen = m_kitchen->jobs().first();
        const PrintedJob bar = m_bar->jobs().first();
        QCOMPARE(ticketLines(kitchen), QStringList({"2x Tajine", "1x Couscous"}));
        QCOMPARE(ticketLines(bar), QStringList({"3x The menthe", "1x Jus orange"}));
        QVERIFY(kitchen.transcript().contains("[C][B] Cuisine\n"));
        QVERIFY(bar.transcript().contains("[C][B] Bar\n"));
        QVERIFY(kitchen.transcript().contains("CMD-0042"));
        // A preparation ticket ends with a partial cut.
        QCOMPARE(kitchen.cut(), PrintedJob::CutKind::Partial);
        QVERIFY(m_till->jobs().isEmpty());
        // A job that printed leaves the queue, so an empty queue shows that both jobs were
        // delivered.
        QVERIFY(storedJobs().isEmpty());
        QCOMPARE(m_messages, QStringList{AppStrings::of("fr").preparationTicketsQueued()});
    }

    void refusingPrinterKeepsItsJobUntilItAccepts()
    {
        // The refusal affects only the kitchen, so the bar's ticket in the same flush must still
        // print.
        m_kitchen->setMode(VirtualPrinterServer::Mode::Refuse);
        routeOrder();
        QVERIFY(waitUntil([this] { return m_bar->jobs().size() == 1; }));

        // The bar printed; the kitchen's ticket waits as failed, tried again by every flush.
        QCOMPARE(storedJobs().size(), 1);
        PrintJob kitchenJob = jobFor(m_kitchen->port());
        QCOMPARE(kitchenJob.status, PrintJobStatus::Failed);
        QCOMPARE(kitchenJob.attempts, 1);
        QCOMPARE(kitchenJob.lastError, std::optional<QString>(kRoutingUnreachable));

        // A manual flush retries the failed job, counting one more attempt and keeping the same
        // error.
        PrintFlushResult result = runSync(queue().flush());
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.remaining, 1);
        kitchenJob = jobFor(m_kitchen->port());
        QCOMPARE(kitchenJob.attempts, 2);
        QCOMPARE(kitchenJob.lastError, std::optional<QString>(kRoutingUnreachable));

        m_kitchen->setMode(VirtualPrinterServer::Mode::Accept);
        // The stored job still targets this port, so the printer must keep its listener through
        // the mode change.
        QVERIFY(m_kitchen->isListening());
        result = runSync(queue().flush());
        QCOMPARE(result.printed, 1);
        QCOMPARE(result.failed, 0);
        QCOMPARE(result.remaining, 0);
        QVERIFY(waitUntil([this] { return m_kitchen->jobs().size() == 1; }));
        QCOMPARE(ticketLines(m_kitchen->jobs().first()), QStringList({"2x Tajine", "1x Couscous"}));
        // The bar's job left the queue when it printed, so later flushes never send it again.
        QCOMPARE(m_bar->jobs().size(), 1); // printed once, not again
    }

    void pausedQueueWaitsForRetries()
    {
        // With the queue paused, routing stores both jobs as pending and connects to neither
        // printer.
        runSync(queue().setPaused(true));
        routeOrder();
        QCOMPARE(storedJobs().size(), 2);
        for (const PrintJob &job : storedJobs())
            QCOMPARE(job.status, PrintJobStatus::Pending);

        // Resuming prints nothing by itself.
        runSync(queue().setPaused(false));
        // Resuming starts no flush: no connection reaches either printer until a retry.
        QVERIFY(!PrintQueueService::flushInProgress());
        QCOMPARE(m_kitchen->connectionCount() + m_bar->connectionCount(), 0);

        m_kitchen->setMode(VirtualPrinterServer::Mode::Refuse);
        // A retry of all jobs prints the bar's job and fails the refused kitchen job, counting its
        // first attempt.
        PrintFlushResult result = runSync(queue().retryAll());
        QCOMPARE(result.printed, 1);
        QCOMPARE(result.failed, 1);
        QVERIFY(waitUntil([this] { return m_bar->jobs().size() == 1; }));

        const PrintJob kitchenJob = jobFor(m_kitchen->port());
        QCOMPARE(kitchenJob.attempts, 1);
        m_kitchen->setMode(VirtualPrinterServer::Mode::Accept);
        // A retry by id sends only that job; it prints and leaves the queue empty.
        result = runSync(queue().retry(kitchenJob.id));
        QCOMPARE(result.printed, 1);
        QCOMPARE(result.remaining, 0);
        QVERIFY(waitUntil([this] { return m_kitchen->jobs().size() == 1; }));
        QCOMPARE(ticketLines(m_kitchen->jobs().first()), QStringList({"2x Tajine", "1x Couscous"}));
    }

    void receiptReachesTheTill()
    {
        // The receipt is routed by usage, so only the till, marked for receipts, gets it, and the
        // preparation printers get nothing.
        runSync(CashReceiptPrinting::printCashReceipts(PrintQueueRouting(*m_session, printers()), restaurantState(),
                                                       dinnerOrder(), "cash"));
        waitForFlushToEnd();
        QVERIFY(waitUntil([this] { return m_till->jobs().size() == 1; }));
        const QString transcript = m_till->jobs().first().transcript();
        QVERIFY2(transcript.contains("TICKET CAISSE"), qPrintable(transcript));
        QVERIFY2(transcript.contains("275.00 MAD"), qPrintable(transcript));
        // The "cash" payment method is printed as "Espèces" on the receipt.
        QVERIFY2(transcript.contains(QStringLiteral("Paiement : Espèces")), qPrintable(transcript));
        QVERIFY(m_kitchen->jobs().isEmpty());
        QVERIFY(storedJobs().isEmpty());
    }
};

TAVELO_TEST_MAIN(TestPrintRoutingE2e)
#include "test_print_routing_e2e.moc"
