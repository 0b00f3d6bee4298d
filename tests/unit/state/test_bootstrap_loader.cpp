/*
 * Drives BootstrapLoader on its own, with hooks that only record what it asks of the rest of the
 * terminal: reloads, flushes of the staff member's own queued orders, 401 handling, staff adoption
 * and the synchronised callback. The cases check when the queue is flushed relative to the
 * bootstrap request, which queued orders show on the floor plan, that a load overtaken by a
 * session change is not applied, and how a floor-plan poll reacts to a success, to no answer and
 * to a rejection.
 */
#include "guarded_test_main.h"
#include "coroutine_helpers.h"
#include "json_text.h"
#include "run_sync.h"
#include "state/bootstrap_loader.h"
#include "state_helper_doubles.h"

#include <QTest>

#include <memory>

namespace {

// Staff member 5 of a restaurant with one table.
QJsonObject loaderDocument()
{
    return jsonObject(R"({
        "waiter": {"id": 5, "name": "Samir", "role": "waiter"},
        "client": {"name": "Café Atlas", "currency": "MAD"},
        "tables": [{"id": 1, "name": "Table 1"}],
        "menus": []
    })");
}

// A queued order by waiterId on table 1; two entries with different waiters let a case tell whose
// orders the loader keeps.
QJsonObject loaderEntry(const QString &uuid, qint64 waiterId)
{
    return QJsonObject{{"client_uuid", uuid},
                       {"waiter_id", waiterId},
                       {"local_id", -1000},
                       {"table_id", 1},
                       {"items", QJsonArray{QJsonObject{{"item_id", 100}}}},
                       {"items_count", 1}};
}

// The loader on test doubles; its hooks record what it asked of the rest of the terminal.
struct BootstrapLoaderHarness : StateHelperDoubles
{
    // How many bootstrap requests the backend had seen when each flush was asked for.
    QList<qsizetype> flushesAfterRequests;
    // Staff ids passed to adoptStaff, in call order.
    QList<qint64> adopted;
    // Status of each error handed to the unauthorized hook, or 0 when the error had none.
    QList<int> rejectedStatuses;
    // Counts loadBootstrap calls; a synchronisation makes one after its flush.
    int loads = 0;
    int synchronisations = 0;
    BootstrapLoader loader{owner,
                           session,
                           api,
                           offline,
                           {.loadBootstrap = [this]() -> QCoro::Task<> {
                                ++loads;
                                co_return;
                            },
                            .flushOwnOrders = [this]() -> QCoro::Task<> {
                                // Recording the bootstrap request count at this point places each
                                // flush before (0) or after (1) the document request.
                                flushesAfterRequests.append(api.callsTo("bootstrap").size());
                                co_return;
                            },
                            .unauthorized = [this](ApiException error) -> QCoro::Task<> {
                                rejectedStatuses.append(error.statusCode().value_or(0));
                                co_return;
                            },
                            .adoptStaff = [this](qint64 id) -> QCoro::Task<bool> {
                                adopted.append(id);
                                // Adoption always succeeds in this harness.
                                co_return true;
                            },
                            .synchronised = [this] { ++synchronisations; }}};
};

} // namespace

class TestBootstrapLoader : public QObject
{
    Q_OBJECT

    std::unique_ptr<BootstrapLoaderHarness> m_h;

private slots:
    void init() { m_h = std::make_unique<BootstrapLoaderHarness>(); }
    void cleanup() { m_h.reset(); }

    // The backend hears of the queued orders before it describes the floor plan, unless the
    // staff member is not known yet: then the document names them first.
    void queuedOrdersGoOutAroundTheDocument_data()
    {
        QTest::addColumn<bool>("staffKnown");
        QTest::addColumn<qsizetype>("requestsBeforeFlush");
        QTest::newRow("staff member known") << true << qsizetype(0);
        QTest::newRow("staff member not known yet") << false << qsizetype(1);
    }
    void queuedOrdersGoOutAroundTheDocument()
    {
        QFETCH(bool, staffKnown);
        QFETCH(qsizetype, requestsBeforeFlush);
        // With owner.staff set, a staff member is already known. Left unset, the loader must fetch
        // the document to learn who is signed in before it flushes.
        if (staffKnown)
            m_h->owner.staff = 5;
        m_h->api.answer("bootstrap", loaderDocument());

        runSync(m_h->loader.load());

        QCOMPARE(m_h->flushesAfterRequests, QList<qsizetype>{requestsBeforeFlush});
        QCOMPARE(m_h->owner.state().phase, AppPhase::Ready);
        QVERIFY(m_h->owner.state().online);
    }

    // Only the order of waiter 5, the profile the document names, counts as pending and shows on
    // table 1. apply with online false leaves the state offline.
    void theProfileNamesWhoseOrdersShow()
    {
        runSync(m_h->offline.enqueueOrder(loaderEntry("mine", 5)));
        runSync(m_h->offline.enqueueOrder(loaderEntry("other", 6)));
        m_h->owner.staff = 5; // what the owner answers once the profile is adopted

        runSync(m_h->loader.apply(loaderDocument(), false));

        QCOMPARE(m_h->adopted, QList<qint64>{5});
        QCOMPARE(m_h->owner.state().pendingCount, 1);
        QCOMPARE(m_h->owner.state().tables.first().openOrders.size(), 1);
        QVERIFY(!m_h->owner.state().online);
    }

    // Raising owner.generation while the request is held ends the session as far as the loader can
    // tell. The load then throws SessionEnded, makes no state update and adopts no staff.
    void aDocumentOfAnEndedSessionIsNotApplied()
    {
        m_h->owner.staff = 5;
        m_h->api.answer("bootstrap", loaderDocument());
        m_h->api.hold("bootstrap");
        QCoro::Task<> loading = m_h->loader.load();
        ++m_h->owner.generation;
        m_h->api.release("bootstrap");

        QVERIFY(runSyncExpecting<SessionEnded>(std::move(loading)));
        QCOMPARE(m_h->owner.updates, 0);
        QVERIFY(m_h->adopted.isEmpty());
    }

    // A poll that succeeds after a time offline synchronises once, and one made while online does
    // not. No answer only marks the terminal offline. A 401 goes to the unauthorized hook with its
    // status.
    void floorPlanPollReactsThroughTheHooks_data()
    {
        QTest::addColumn<bool>("wasOnline");
        QTest::addColumn<int>("failureStatus"); // -1: the floor plan comes; 0: no answer
        QTest::addColumn<int>("synchronisations");
        QTest::addColumn<QList<int>>("rejected");
        QTest::addColumn<bool>("online");
        QTest::newRow("still online") << true << -1 << 0 << QList<int>{} << true;
        QTest::newRow("back online") << false << -1 << 1 << QList<int>{} << true;
        QTest::newRow("no answer") << true << 0 << 0 << QList<int>{} << false;
        QTest::newRow("credentials rejected") << false << 401 << 0 << QList<int>{401} << false;
    }
    void floorPlanPollReactsThroughTheHooks()
    {
        QFETCH(bool, wasOnline);
        QFETCH(int, failureStatus);
        QFETCH(int, synchronisations);
        QFETCH(QList<int>, rejected);
        QFETCH(bool, online);
        m_h->owner.current.phase = AppPhase::Ready;
        m_h->owner.current.online = wasOnline;
        if (failureStatus == 0)
            m_h->api.fail("tables", ApiException(QString::fromUtf8(ApiException::kUnreachableMessage)));
        else if (failureStatus > 0)
            m_h->api.fail("tables", ApiException(QStringLiteral("Refusé."), QStringLiteral("token_expired"), 401));
        else
            m_h->api.answer("tables", jsonObject(R"({"tables": [{"id": 4, "name": "Table 4"}]})"));

        runSync(m_h->loader.refreshTables());
        BootstrapLoaderHarness &h = *m_h;
        // The synchronisation runs without being awaited, so the case yields until the expected
        // count is reached; with an expected 0 it returns at once.
        runSync(yieldUntil([&h, synchronisations] { return h.synchronisations >= synchronisations; }));

        QCOMPARE(m_h->synchronisations, synchronisations);
        // A synchronisation sends the queue, then reloads the document.
        QCOMPARE(m_h->flushesAfterRequests.size(), synchronisations);
        QCOMPARE(m_h->loads, synchronisations);
        QCOMPARE(m_h->rejectedStatuses, rejected);
        // After a rejection the online flag is left to the unauthorized hook, so it is not
        // checked.
        if (rejected.isEmpty())
            QCOMPARE(m_h->owner.state().online, online);
        if (failureStatus < 0)
            QCOMPARE(m_h->owner.state().tables.first().id, 4);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestBootstrapLoader)
#include "test_bootstrap_loader.moc"
