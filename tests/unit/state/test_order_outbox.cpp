/*
 * Drives the order outbox directly on the shared state test doubles, with no controller in
 * between. Entries go into the offline double, a send or flush runs to completion through runSync,
 * and the checks read back the fake API's recorded calls, the queue and the owner double's state.
 * The harness puts a recorder in the outbox's unauthorized reaction, so a test can tell a 401 from
 * other refusals. Holding an API call lets a test end the session, by bumping the owner's
 * generation, while a flush waits on the backend.
 */
#include "guarded_test_main.h"
#include "json_text.h"
#include "run_sync.h"
#include "state/order_outbox.h"
#include "state_helper_doubles.h"

#include <QTest>

#include <memory>

namespace {

// A queued entry with only what a flush reads; the others are read leniently.
QJsonObject outboxEntry(const QString &uuid, std::optional<qint64> waiterId)
{
    // Item 100 with no quantity is enough for a flush to send the entry. Leaving out waiterId
    // gives an entry with no staff member, and no flush in these tests sends such an entry (the
    // "d" entry below).
    QJsonObject entry{{"client_uuid", uuid}, {"items", QJsonArray{QJsonObject{{"item_id", 100}}}}};
    if (waiterId)
        entry.insert("waiter_id", *waiterId);
    return entry;
}

// The outbox on test doubles; the reaction to rejected credentials is recorded.
struct OrderOutboxHarness : StateHelperDoubles
{
    // One element per unauthorized call, in call order: the error's code, or an empty string when
    // it has none.
    QStringList rejectedCodes;
    // Takes its doubles from StateHelperDoubles. The unauthorized reaction is the only hook set
    // here, and it records the error instead of acting on it.
    OrderOutbox outbox{
        owner, session, api, offline, clock, {.unauthorized = [this](ApiException error) -> QCoro::Task<> {
            rejectedCodes.append(error.code().value_or(QString()));
            co_return;
        }}};

    // Client uuids of the offline double's pending entries, in queue order, so a test can compare
    // which entries remain.
    QStringList queuedUuids()
    {
        QStringList uuids;
        for (const QJsonObject &entry : runSync(offline.pendingOrders()))
            uuids.append(entry.value("client_uuid").toString());
        return uuids;
    }
};

} // namespace

class TestOrderOutbox : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrderOutboxHarness> m_h;

private slots:
    // QTest calls init before every test function and every data row, so each row starts with
    // fresh doubles.
    void init() { m_h = std::make_unique<OrderOutboxHarness>(); }
    void cleanup() { m_h.reset(); }

    // A flush sends the entries of the staff member its owner names, and only those.
    void flushSendsTheOwnersEntries_data()
    {
        QTest::addColumn<std::optional<qint64>>("staff");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("pendingCount");
        // Queue built by the test: a(5), b(6), c(5), d(none), refused(5). For staff member 5 only
        // a and c go out, and the refused entry is the one own entry left, so the count is 1. For
        // staff member 6 only b goes out, and the leftover refused entry is not theirs, so the
        // count is 0. With nobody signed in nothing is sent, yet the 9 is still replaced by 0.
        QTest::newRow("staff member 5") << std::optional<qint64>(5) << QStringList{"a", "c"}
                                        << QStringList{"b", "d", "refused"} << 1;
        QTest::newRow("staff member 6") << std::optional<qint64>(6) << QStringList{"b"}
                                        << QStringList{"a", "c", "d", "refused"} << 0;
        QTest::newRow("nobody signed in")
            << std::optional<qint64>() << QStringList{} << QStringList{"a", "b", "c", "d", "refused"} << 0;
    }
    void flushSendsTheOwnersEntries()
    {
        QFETCH(std::optional<qint64>, staff);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, left);
        QFETCH(int, pendingCount);
        runSync(m_h->offline.enqueueOrder(outboxEntry("a", 5)));
        runSync(m_h->offline.enqueueOrder(outboxEntry("b", 6)));
        runSync(m_h->offline.enqueueOrder(outboxEntry("c", 5)));
        runSync(m_h->offline.enqueueOrder(outboxEntry("d", std::nullopt)));
        // Refused by the backend earlier: kept for its staff member, not sent again.
        QJsonObject refused = outboxEntry("refused", 5);
        refused.insert("error", "Article inconnu.");
        runSync(m_h->offline.enqueueOrder(refused));
        m_h->owner.staff = staff;
        m_h->owner.current.pendingCount = 9; // counted again by the flush
        // Every create answers id 70; only which entries are sent and removed matters here.
        m_h->api.answer("createOrder", jsonObject(R"({"id": 70})"));

        runSync(m_h->outbox.flushOwnOrders());

        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), sent);
        QCOMPARE(m_h->queuedUuids(), left);
        QCOMPARE(m_h->owner.state().pendingCount, pendingCount);
    }

    void aFlushStopsWhenTheSessionEnds()
    {
        runSync(m_h->offline.enqueueOrder(outboxEntry("a", 5)));
        runSync(m_h->offline.enqueueOrder(outboxEntry("b", 5)));
        m_h->owner.staff = 5;
        m_h->api.answer("createOrder", jsonObject(R"({"id": 70})"));
        // The create for a is held, and bumping generation ends the session while it waits. After
        // release the test expects b never sent, both entries still queued and no state update.
        m_h->api.hold("createOrder");
        QCoro::Task<> flushing = m_h->outbox.flushOwnOrders();
        ++m_h->owner.generation;
        m_h->api.release("createOrder");
        runSync(std::move(flushing));

        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), QStringList{"a"});
        QCOMPARE(m_h->queuedUuids(), (QStringList{"a", "b"}));
        QCOMPARE(m_h->owner.updates, 0);
    }

    // Rejected credentials while sending go to the owner's reaction; nothing is queued.
    void aRejectedOrderIsNotQueued_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rejected");
        // Both rows fail with the same code, token_expired. Only the 401 row reaches the
        // unauthorized reaction, and both still throw to the caller with nothing queued.
        QTest::newRow("credentials rejected") << 401 << QStringList{"token_expired"};
        QTest::newRow("order refused") << 422 << QStringList{};
    }
    void aRejectedOrderIsNotQueued()
    {
        QFETCH(int, status);
        QFETCH(QStringList, rejected);
        m_h->owner.staff = 5;
        m_h->api.fail("createOrder", ApiException(QStringLiteral("Refusé."), QStringLiteral("token_expired"), status));
        const QList<OrderRequestLine> items{{.itemId = 100, .quantity = 1}};

        const auto failure = runSyncExpecting<ApiException>(
            m_h->outbox.sendOrder(items, QString(), QStringLiteral("local"), std::nullopt, std::nullopt));

        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
        QCOMPARE(m_h->rejectedCodes, rejected);
        QVERIFY(m_h->queuedUuids().isEmpty());
    }

    // Offline, the order is built from the owner's state: its staff member, table and menus.
    void anOfflineOrderIsBuiltFromTheOwnersState()
    {
        // Offline from the start, so sendOrder builds the order without a create call. Its waiter
        // id and table name come from the owner's state, and quantity 2 gives itemsCount 2.
        m_h->owner.current.online = false;
        m_h->owner.current.waiter = WaiterProfile{.id = 5, .name = QStringLiteral("Samir")};
        m_h->owner.current.tables = {WaiterTable{.id = 3, .name = QStringLiteral("Terrasse")}};
        m_h->owner.staff = 5;
        const QList<OrderRequestLine> items{{.itemId = 100, .quantity = 2}};

        const WaiterOrder order =
            runSync(m_h->outbox.sendOrder(items, QStringLiteral("Vite"), QStringLiteral("local"), std::nullopt, 3));

        QVERIFY(m_h->api.callsTo("createOrder").isEmpty());
        QCOMPARE(order.waiterId, std::optional<qint64>(5));
        QCOMPARE(order.tableName, std::optional<QString>(QStringLiteral("Terrasse")));
        QCOMPARE(order.itemsCount, 2);
        QCOMPARE(m_h->queuedUuids(), QStringList{order.clientUuid.value_or(QString())});
        QCOMPARE(m_h->owner.state().pendingCount, 1);
        // The new order is also laid over table 3 as its one open order.
        QCOMPARE(m_h->owner.state().tables.first().openOrders.size(), 1);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestOrderOutbox)
#include "test_order_outbox.moc"
