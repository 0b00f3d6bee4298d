// What the terminal finishes before an update may end it: queued orders are sent through the
// controller's refresh once it is idle, a running print flush is awaited and the print queue
// flushed; all within a bounded time, after which what is still held is reported.
#include "../printing/print_queue_fixture.h"
#include "controller_harness.h"
#include "coroutine_helpers.h"
#include "core/wake_up.h"
#include "guarded_test_main.h"
#include "run_sync.h"
#include "ui/terminal_work_guard.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// The bootstrap payload serves both to make the controller ready and as the backend's answer to a
// "bootstrap" refresh. Its waiter 5 and table 1 are the ids that queuedOrder refers to.
QJsonObject bootstrapDocument()
{
    return QJsonDocument::fromJson(R"({"waiter": {"id": 5, "name": "Nadia"}, "client": {"name": "Riad"},
                                       "tables": [{"id": 1, "name": "Salle"}], "menus": []})")
        .object();
}

// Builds one queued order for waiter 5 at table 1 with a single item; the reference is derived
// from the uuid, so "u-1" gives "R-u-1".
QJsonObject queuedOrder(const QString &uuid)
{
    return QJsonObject{{"client_uuid", uuid},
                       {"waiter_id", 5},
                       {"local_id", -100},
                       {"table_id", 1},
                       {"items_count", 1},
                       {"reference", "R-" + uuid},
                       {"items", QJsonArray{QJsonObject{{"item_id", 3}, {"quantity", 1}}}}};
}

// A printer that takes a job only when the test lets it.
class StallingTransport : public PrinterTransport
{
public:
    // Each call counts itself, then parks on a WakeUp that lives on the coroutine frame and
    // re-waits in hour-long steps until released is set, so within a test a job never finishes by
    // itself. m_wake points at that local only while the loop runs and is cleared before
    // returning, so release() never reaches a finished frame.
    QCoro::Task<> send(PrinterAddress, QByteArray) override
    {
        ++sends;
        WakeUp wake;
        m_wake = &wake;
        while (!released)
            co_await wake.next(std::chrono::hours(1));
        m_wake = nullptr;
    }
    // The flag is set before waking so the resumed loop sees it and exits. Called before any send,
    // the next send returns at once, because the loop tests the flag before waiting.
    void release()
    {
        released = true;
        if (m_wake)
            m_wake->wake();
    }

    bool released = false;
    // Counts calls to send; a test reads it to know that a job has reached the printer.
    int sends = 0;

private:
    // Non-null only while a send is waiting in its loop.
    WakeUp *m_wake = nullptr;
};

} // namespace

class TestTerminalWorkGuard : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerHarness<>> m_h;
    std::unique_ptr<PrintQueueFixture> m_print;
    // Shared with every transport factory handed out, so the guard, a separate PrintQueueService
    // and the test all see one printer and one send count.
    std::shared_ptr<StallingTransport> m_stalling;

    ExposedController &controller() { return m_h->controller; }

    // Builds the guard over the harness controller and the fixture's print session with the given
    // total limit and a second limit of 20 ms. With stallingPrinter, the transport factory returns
    // the stalling printer instead of the fixture transport, so any flush the guard starts blocks
    // in send.
    TerminalWorkGuard guard(std::chrono::milliseconds total, bool stallingPrinter = false)
    {
        PrintQueuePrinters printers = m_print->printers();
        if (stallingPrinter) {
            // The lambda captures its own shared_ptr copy, so the factory holds a reference to the
            // printer independent of the test member.
            const std::shared_ptr<StallingTransport> shared = m_stalling;
            printers.transport = [shared]() -> std::shared_ptr<PrinterTransport> { return shared; };
        }
        return TerminalWorkGuard(controller(), m_print->session, printers, TerminalWorkGuard::Limits{total, 20ms});
    }
    // Puts one order in the offline store and sets pendingCount to 1, so the controller's state
    // agrees with the store before the guard runs.
    void readyWithQueuedOrder()
    {
        runSync(controller()._applyBootstrap(bootstrapDocument(), true));
        runSync(m_h->offline.enqueueOrder(queuedOrder(QStringLiteral("u-1"))));
        controller().update({.pendingCount = 1});
    }

private slots:
    void init()
    {
        m_h = std::make_unique<ControllerHarness<>>();
        m_print = std::make_unique<PrintQueueFixture>();
        m_stalling = std::make_shared<StallingTransport>();
    }
    // Releasing the printer first is what lets a stalled send return; without it the wait below
    // would spin on a flush that never ends.
    void cleanup()
    {
        // No flush of this test may outlive it (the flush flag is the whole process's).
        m_stalling->release();
        runSync(yieldUntil([] { return !PrintQueueService::flushInProgress(); }));
        m_print.reset();
        m_h.reset();
    }

    // With nothing queued and no print jobs, finishWork returns an empty HeldWork. The bootstrap
    // answer is scripted but never requested, showing that no refresh is made when there is
    // nothing to send.
    void nothingHeld()
    {
        runSync(controller()._applyBootstrap(bootstrapDocument(), true));
        m_h->api.answer("bootstrap", bootstrapDocument());
        const HeldWork held = runSync(guard(60s).finishWork());
        QCOMPARE(held, HeldWork{});
        QVERIFY(!m_h->api.calls().contains(QStringLiteral("bootstrap")));
    }

    // When the backend answers, the order is sent and 0 is left; when it is unreachable, the
    // single order stays held.
    void queuedOrdersAreSentFirst_data()
    {
        QTest::addColumn<bool>("backendAnswers");
        QTest::addColumn<int>("unsent");
        QTest::newRow("backend answers") << true << 0;
        QTest::newRow("no answer") << false << 1;
    }
    // In both rows createOrder is tried exactly once. On failure the order stays in the offline
    // store and is reported as unsent; printing stays false because no print job exists.
    void queuedOrdersAreSentFirst()
    {
        QFETCH(bool, backendAnswers);
        QFETCH(int, unsent);
        readyWithQueuedOrder();
        if (backendAnswers) {
            m_h->api.answer("createOrder", QJsonObject{{"id", 77}});
            m_h->api.answer("bootstrap", bootstrapDocument());
        } else {
            // Both the create call and the refresh fail as unreachable, so neither can clear the
            // order.
            m_h->api.fail("createOrder", ApiException(QString::fromUtf8(ApiException::kUnreachableMessage)));
            m_h->api.fail("bootstrap", ApiException(QString::fromUtf8(ApiException::kUnreachableMessage)));
        }
        const HeldWork held = runSync(guard(60s).finishWork());
        QCOMPARE(held.unsentOrders, unsent);
        QVERIFY(!held.printing);
        QCOMPARE(m_h->api.callsTo(QStringLiteral("createOrder")).size(), 1);
        QCOMPARE(runSync(m_h->offline.pendingCount()), unsent);
    }

    // A refresh or sign-in that runs is awaited, then the queue is sent.
    void waitsForTheControllerToBeIdle()
    {
        readyWithQueuedOrder();
        m_h->api.answer("createOrder", QJsonObject{{"id", 77}});
        m_h->api.answer("bootstrap", bootstrapDocument());
        controller().update({.busy = true});
        TerminalWorkGuard working = guard(60s);
        // The lambda starts finishWork without awaiting it and yields once so the guard reaches
        // its wait. It then records whether the controller was still busy at that point, clears
        // busy, and awaits the result. If busy was already gone, unsentOrders is set to -1 so the
        // check for 0 fails.
        auto scenario = [](TerminalWorkGuard *guard, ExposedController *controller) -> QCoro::Task<HeldWork> {
            QCoro::Task<HeldWork> finishing = guard->finishWork();
            co_await yieldToEventLoop();
            const bool waited = controller->state().busy;
            controller->update({.busy = false});
            HeldWork held = co_await std::move(finishing);
            if (!waited)
                held.unsentOrders = -1;
            co_return held;
        };
        // The lambda captures nothing; it gets pointers to the guard and controller, which outlive
        // runSync.
        const HeldWork held = runSync(scenario(&working, &controller()));
        QCOMPARE(held.unsentOrders, 0);
        QCOMPARE(m_h->api.callsTo(QStringLiteral("createOrder")).size(), 1);
    }

    // busy is never cleared, so with a 50 ms total the guard gives up, reports the one order as
    // held, and never calls createOrder.
    void busyControllerPastTheLimitHoldsTheOrders()
    {
        readyWithQueuedOrder();
        controller().update({.busy = true});
        const HeldWork held = runSync(guard(50ms).finishWork());
        QCOMPARE(held.unsentOrders, 1);
        QVERIFY(m_h->api.callsTo(QStringLiteral("createOrder")).isEmpty());
    }

    // The flush is started outside the guard by its own PrintQueueService over the same session.
    // The test waits until the job sits in send, so the process-wide flushInProgress flag is set
    // before the guard runs. Once the printer is released the job completes, the guard's own flush
    // follows, and the stored queue ends empty.
    void runningPrintIsAwaitedThenTheQueueFlushed()
    {
        m_print->enqueue(m_print->preparationJob(QStringLiteral("j1"), QStringLiteral("10.0.0.5")));
        PrintQueueService running(m_print->session, [this] {
            PrintQueuePrinters printers = m_print->printers();
            const std::shared_ptr<StallingTransport> shared = m_stalling;
            printers.transport = [shared]() -> std::shared_ptr<PrinterTransport> { return shared; };
            return printers;
        }());
        running.startFlush();
        runSync(yieldUntil([this] { return m_stalling->sends == 1; }));
        QVERIFY(PrintQueueService::flushInProgress());

        // This guard uses the fixture's normal transport; only the already running flush goes
        // through the stalling printer.
        TerminalWorkGuard working = guard(60s);
        auto scenario = [](TerminalWorkGuard *guard, StallingTransport *printer) -> QCoro::Task<HeldWork> {
            QCoro::Task<HeldWork> finishing = guard->finishWork();
            co_await yieldToEventLoop();
            printer->release();
            const HeldWork held = co_await std::move(finishing);
            co_return held;
        };
        const HeldWork held = runSync(scenario(&working, m_stalling.get()));
        QVERIFY(!held.printing);
        QVERIFY(!PrintQueueService::flushInProgress());
        QVERIFY(m_print->stored().isEmpty());
    }

    // The guard's own flush uses the stalling printer and is never released within 100 ms, so
    // printing is reported as held. No orders are queued, so unsentOrders stays 0, and sends of 1
    // shows the job reached the printer once; cleanup releases it afterwards.
    void printStillRunningPastTheLimit()
    {
        m_print->enqueue(m_print->preparationJob(QStringLiteral("j1"), QStringLiteral("10.0.0.5")));
        const HeldWork held = runSync(guard(100ms, true).finishWork());
        QVERIFY(held.printing);
        QCOMPARE(held.unsentOrders, 0);
        QCOMPARE(m_stalling->sends, 1);
    }

    // A printer that is off leaves its job queued (it prints after the restart); that holds
    // nothing back.
    void failedJobsStayQueuedAndHoldNothing()
    {
        // The fixture transport fails for this host, so the job "j2" is not printed, stays stored,
        // and printing is still reported false.
        m_print->transport->failHost(QStringLiteral("10.0.0.9"), QStringLiteral("Imprimante injoignable"));
        m_print->enqueue(m_print->preparationJob(QStringLiteral("j2"), QStringLiteral("10.0.0.9")));
        const HeldWork held = runSync(guard(60s).finishWork());
        QVERIFY(!held.printing);
        QCOMPARE(PrintQueueFixture::ids(m_print->stored()), QStringList{"j2"});
    }
};

TAVELO_TEST_MAIN(TestTerminalWorkGuard)
#include "test_terminal_work_guard.moc"
