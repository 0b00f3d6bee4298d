// The terminal's offline queue against the reference backend in-process: orders taken while
// the backend gives no answer, the floor-plan overlay, the flush when the backend is back,
// refused and paid entries, and flushes whose answers were lost.

#include "guarded_test_main.h"
#include "coroutine_helpers.h"
#include "terminal_backend_fixture.h"

using namespace e2e;

namespace {

QString textOf(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toString();
}

QDateTime timeOf(const QJsonObject &json, const char *key)
{
    return QDateTime::fromString(textOf(json, key), Qt::ISODateWithMs);
}

} // namespace

class TestTerminalOfflineQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void orderWithoutAnswerIsQueuedThenSent_data();
    void orderWithoutAnswerIsQueuedThenSent();
    void answerLostWhileSendingKeepsTheOrdersIdentity();
    void reconnectionSendsEachQueuedOrderOnce_data();
    void reconnectionSendsEachQueuedOrderOnce();
    void refusedEntryStaysWithItsError_data();
    void refusedEntryStaysWithItsError();
    void queuedOrderPaidBeforeTheFlush();
    void queuedOrderPaidWhileItIsBeingSent();
    void floorPlanShowsQueuedOrders();
    void lostAnswerNeverCreatesASecondOrder_data();
    void lostAnswerNeverCreatesASecondOrder();
    void queueSurvivesAClosedSessionAndGoesOutAtTheNextSignIn();

private:
    // A manager signed in on a new terminal, whose next order meets no answer and is queued.
    std::unique_ptr<Terminal> managerGoingOffline();

    std::unique_ptr<ReferenceBackend> m_backend;
    std::unique_ptr<BackendAdmin> m_admin;
};

void TestTerminalOfflineQueue::init()
{
    m_backend = startBackend();
    m_admin = std::make_unique<BackendAdmin>(m_backend->baseUrl());
}

void TestTerminalOfflineQueue::cleanup()
{
    m_admin.reset();
    m_backend.reset();
}

std::unique_ptr<Terminal> TestTerminalOfflineQueue::managerGoingOffline()
{
    auto terminal = std::make_unique<Terminal>(m_backend->baseUrl());
    terminal->pairAndSignIn(*m_admin, kManagerPin);
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPath}});
    return terminal;
}

void TestTerminalOfflineQueue::orderWithoutAnswerIsQueuedThenSent_data()
{
    addPricedOrderRows();
}

void TestTerminalOfflineQueue::orderWithoutAnswerIsQueuedThenSent()
{
    QFETCH(QByteArray, items);
    QFETCH(int, tableId);
    QFETCH(QString, serviceMode);
    QFETCH(double, total);
    QFETCH(int, itemsCount);

    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    const int before = m_admin->orderCount();
    // Taken well before it reaches the backend.
    terminal->clock().advance(-10min);
    const WaiterOrder local =
        terminal->send(requestLines(items), tableOrNone(tableId), textOrNone(serviceMode), QStringLiteral("Bien cuit"));

    // Built and priced on the terminal, as the backend will price it.
    QVERIFY(local.id < 0);
    QCOMPARE(local.status, QStringLiteral("pending"));
    QCOMPARE(local.paymentStatus, QStringLiteral("unpaid"));
    QCOMPARE(local.total, total);
    QCOMPARE(local.itemsCount, itemsCount);
    QVERIFY(local.clientUuid);
    QVERIFY(local.localReference);
    QCOMPARE(local.reference, localReferenceOf(local));
    QCOMPARE(local.waiterId, qint64(1));

    const AppState &state = terminal->state();
    QVERIFY(!state.online);
    QCOMPARE(state.pendingCount, 1);
    QVERIFY(!state.error);
    if (tableId > 0) {
        QCOMPARE(terminal->table(tableId).status, QStringLiteral("occupied"));
        QVERIFY(openOrderIds(terminal->table(tableId)).contains(local.id));
    } else {
        QCOMPARE(local.placeLabel, QStringLiteral("À emporter"));
    }
    const QList<QJsonObject> queue = terminal->queue();
    QCOMPARE(queue.size(), 1);
    QCOMPARE(textOf(queue.value(0), "client_uuid"), uuidOf(local));
    QCOMPARE(textOf(queue.value(0), "reference"), localReferenceOf(local));
    QCOMPARE(m_admin->orderCount(), before);

    // The backend is back: the first poll sends the queue.
    m_admin->clearFault();
    QVERIFY(terminal->poll());
    QVERIFY(terminal->state().online);
    QCOMPARE(terminal->state().pendingCount, 0);
    QVERIFY(terminal->queue().isEmpty());

    // The backend holds it once, with the identity and the time the terminal gave it.
    QCOMPARE(m_admin->orderCount(), before + 1);
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    const QJsonObject held = m_admin->orderOf(uuidOf(local));
    QCOMPARE(textOf(held, "local_reference"), localReferenceOf(local));
    QCOMPARE(held.value(QLatin1String("total")).toDouble(), local.total);
    QCOMPARE(held.value(QLatin1String("items_count")).toInt(), itemsCount);
    QCOMPARE(textOf(held, "note"), QStringLiteral("Bien cuit"));
    const QJsonArray heldLines = held.value(QLatin1String("items")).toArray();
    QCOMPARE(heldLines.size(), local.items.size());
    for (qsizetype i = 0; i < heldLines.size(); ++i) {
        const OrderLine priced = OrderLine::fromJson(heldLines.at(i).toObject());
        QCOMPARE(local.items.at(i), priced);
    }
    // The backend shows its times to the second.
    QCOMPARE(timeOf(held, "created_at").toSecsSinceEpoch(),
             QDateTime::fromString(local.createdAt.value_or(QString()), Qt::ISODateWithMs).toSecsSinceEpoch());

    // The floor plan shows the backend's order instead of the local one.
    if (tableId > 0) {
        const QList<qint64> shown = openOrderIds(terminal->table(tableId));
        QVERIFY(!shown.contains(local.id));
        QVERIFY(shown.contains(held.value(QLatin1String("id")).toInteger()));
    }
}

void TestTerminalOfflineQueue::answerLostWhileSendingKeepsTheOrdersIdentity()
{
    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kManagerPin);
    const int before = m_admin->orderCount();
    m_admin->setFault(
        QJsonObject{{"mode", "slow"}, {"delay_ms", kSlowAnswerMs}, {"path_prefix", kOrdersPath}, {"times", 1}});

    const WaiterOrder local = terminal.send({item(113, 1, {4})}, 1);
    QVERIFY(local.id < 0);
    QVERIFY(!terminal.state().online);
    QCOMPARE(terminal.state().pendingCount, 1);
    QCOMPARE(local.total, 22.0);

    // The request had been carried out: the backend holds the order under the very identity
    // the queue keeps for it.
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    const QJsonObject held = m_admin->orderOf(uuidOf(local));
    QCOMPARE(textOf(held, "local_reference"), localReferenceOf(local));
    const QJsonObject entry = terminal.queue().value(0);
    QCOMPARE(textOf(entry, "client_uuid"), uuidOf(local));
    QCOMPARE(textOf(entry, "reference"), localReferenceOf(local));

    // Sending the queue recognises it instead of creating a second order.
    QVERIFY(terminal.poll());
    QCOMPARE(terminal.state().pendingCount, 0);
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    QCOMPARE(m_admin->orderCount(), before + 1);
    const QList<qint64> shown = openOrderIds(terminal.table(1));
    QCOMPARE(shown, (QList<qint64>{held.value(QLatin1String("id")).toInteger()}));
}

void TestTerminalOfflineQueue::reconnectionSendsEachQueuedOrderOnce_data()
{
    QTest::addColumn<bool>("firstRequestUnanswered");

    QTest::newRow("every request answered") << false;
    // The flush stops at the first entry; the reload's flush then sends all three in order.
    QTest::newRow("first request of the flush unanswered") << true;
}

void TestTerminalOfflineQueue::reconnectionSendsEachQueuedOrderOnce()
{
    QFETCH(bool, firstRequestUnanswered);

    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    const int before = m_admin->orderCount();
    const WaiterOrder first = terminal->send({item(101, 1)}, 3);
    // Offline now: the next orders are queued without a request.
    m_admin->clearFault();
    const WaiterOrder second = terminal->send({item(111, 2, {4})}, 6);
    const WaiterOrder third = terminal->send({item(122, 1)}, std::nullopt, QStringLiteral("takeaway"));
    QCOMPARE(m_admin->orderCount(), before);
    QCOMPARE(terminal->state().pendingCount, 3);
    QCOMPARE(openOrderIds(terminal->table(3)), (QList<qint64>{first.id}));
    QCOMPARE(openOrderIds(terminal->table(6)), (QList<qint64>{second.id}));

    if (firstRequestUnanswered)
        m_admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPath}, {"times", 1}});
    QVERIFY(terminal->poll());
    QCOMPARE(terminal->state().pendingCount, 0);
    QCOMPARE(m_admin->orderCount(), before + 3);
    QList<qint64> serverIds;
    for (const WaiterOrder &order : {first, second, third}) {
        QCOMPARE(m_admin->ordersOf(uuidOf(order)), 1);
        serverIds.append(m_admin->orderOf(uuidOf(order)).value(QLatin1String("id")).toInteger());
    }
    // Sent in the order they were taken.
    QVERIFY(serverIds.at(0) < serverIds.at(1));
    QVERIFY(serverIds.at(1) < serverIds.at(2));
    QCOMPARE(openOrderIds(terminal->table(3)), (QList<qint64>{serverIds.at(0)}));
    QCOMPARE(openOrderIds(terminal->table(6)), (QList<qint64>{serverIds.at(1)}));

    // A later refresh finds nothing left to send.
    runSync(terminal->controller().refresh(), kWaitMs);
    QCOMPARE(m_admin->orderCount(), before + 3);
}

void TestTerminalOfflineQueue::refusedEntryStaysWithItsError_data()
{
    QTest::addColumn<int>("refused");      // which of the three queued orders the backend refuses
    QTest::addColumn<bool>("unknownItem"); // refused for its content, or by a fault of the path
    QTest::addColumn<QString>("error");

    QTest::newRow("refused by the backend") << 0 << false << "Commande refusée pour l’essai.";
    QTest::newRow("order of an unknown item") << 1 << true << "Article inconnu : 9999.";
}

void TestTerminalOfflineQueue::refusedEntryStaysWithItsError()
{
    QFETCH(int, refused);
    QFETCH(bool, unknownItem);
    QFETCH(QString, error);

    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    QList<WaiterOrder> orders;
    for (int i = 0; i < 3; ++i) {
        const qint64 itemId = unknownItem && i == refused ? 9999 : 101;
        orders.append(terminal->send({item(itemId, 1)}, 3 + i));
    }
    QCOMPARE(terminal->state().pendingCount, 3);
    const QString refusedUuid = uuidOf(orders.at(refused));

    if (unknownItem)
        m_admin->clearFault();
    else
        m_admin->setFault(
            QJsonObject{{"mode", "refuse_422"}, {"message", error}, {"path_prefix", kOrdersPath}, {"times", 1}});
    QVERIFY(terminal->poll());

    // The refused entry stays with the backend's reason; the others were sent.
    QCOMPARE(terminal->state().pendingCount, 1);
    const QList<QJsonObject> queue = terminal->queue();
    QCOMPARE(queue.size(), 1);
    QCOMPARE(textOf(queue.value(0), "client_uuid"), refusedUuid);
    QCOMPARE(textOf(queue.value(0), "error"), error);
    QVERIFY(!queue.value(0).contains(QLatin1String("server_id")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_admin->ordersOf(*orders.at(i).clientUuid), i == refused ? 0 : 1);

    // It is not offered again: the next flush sends no order at all.
    m_admin->setFault(
        QJsonObject{{"mode", "refuse_422"}, {"message", "Autre refus."}, {"path_prefix", kOrdersPath}, {"times", 1}});
    runSync(terminal->controller().refresh(), kWaitMs);
    QCOMPARE(m_admin->fault().value(QLatin1String("times_left")).toInt(), 1);
    QCOMPARE(textOf(terminal->queue().value(0), "error"), error);
    QCOMPARE(terminal->state().pendingCount, 1);
    QCOMPARE(m_admin->ordersOf(refusedUuid), 0);
}

void TestTerminalOfflineQueue::queuedOrderPaidBeforeTheFlush()
{
    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    const WaiterOrder local = terminal->send({item(123, 2)}, 9);
    QCOMPARE(terminal->table(9).status, QStringLiteral("occupied"));

    runSync(terminal->controller().payPendingOrder(local, QStringLiteral("card")), kWaitMs);
    QCOMPARE(terminal->table(9).status, QStringLiteral("free"));
    QVERIFY(!openOrderIds(terminal->table(9)).contains(local.id));
    QCOMPARE(textOf(terminal->queue().value(0), "payment_method"), QStringLiteral("card"));
    const QList<WaiterOrder> listed = runSync(terminal->controller().fetchOrders(QStringLiteral("me")), kWaitMs);
    QCOMPARE(listed.value(0).id, local.id);
    QCOMPARE(listed.value(0).paymentStatus, QStringLiteral("paid"));

    m_admin->clearFault();
    QVERIFY(terminal->poll());
    QCOMPARE(terminal->state().pendingCount, 0);
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    const QJsonObject held = m_admin->orderOf(uuidOf(local));
    QCOMPARE(textOf(held, "payment_status"), QStringLiteral("paid"));
    QCOMPARE(textOf(held, "payment_method"), QStringLiteral("card"));
    QCOMPARE(held.value(QLatin1String("total")).toDouble(), 40.0);
    // Paid, the order leaves the table free on the backend's floor plan too.
    QCOMPARE(terminal->table(9).status, QStringLiteral("free"));
}

void TestTerminalOfflineQueue::queuedOrderPaidWhileItIsBeingSent()
{
    // Patient enough to wait for the slow answer below.
    const WaiterApi::Timeouts patient{5000ms, 5000ms};
    Terminal terminal(m_backend->baseUrl(), patient);
    terminal.pairAndSignIn(*m_admin, kManagerPin);
    // A poll the backend refuses leaves the terminal offline at once: the order is only queued.
    m_admin->setFault(QJsonObject{{"mode", "html_500"}, {"path_prefix", kTablesPath}, {"times", 1}});
    QVERIFY(terminal.poll());
    QVERIFY(!terminal.state().online);
    const WaiterOrder local = terminal.send({item(132, 2, {6})}, 7);
    QCOMPARE(terminal.queue().size(), 1);

    // The creation is carried out at once and answered late; the payment is taken meanwhile.
    m_admin->setFault(
        QJsonObject{{"mode", "slow"}, {"delay_ms", kSlowAnswerMs}, {"path_prefix", kOrdersPath}, {"times", 1}});
    QCoro::Task<> flushing = terminal.controller()._flushPendingOrders();
    const QString uuid = uuidOf(local);
    const OrderBook &book = m_backend->state().orders();
    runSync(yieldUntil([&book, uuid] { return book.findByClientUuid(uuid).has_value(); }), kWaitMs);
    QCOMPARE(m_admin->ordersOf(uuid), 1);
    runSync(terminal.controller().payPendingOrder(local, QStringLiteral("cash")), kWaitMs);
    runSync(std::move(flushing), kWaitMs);

    // The payment was not dropped with the entry: it stays, now with the backend's id.
    const QJsonObject held = m_admin->orderOf(uuidOf(local));
    QCOMPARE(textOf(held, "payment_status"), QStringLiteral("unpaid"));
    const QList<QJsonObject> queue = terminal.queue();
    QCOMPARE(queue.size(), 1);
    QCOMPARE(queue.value(0).value(QLatin1String("server_id")).toInteger(), held.value(QLatin1String("id")).toInteger());
    QCOMPARE(textOf(queue.value(0), "payment_method"), QStringLiteral("cash"));
    QCOMPARE(terminal.state().pendingCount, 1);

    // The next flush pays it without creating it again.
    runSync(terminal.controller()._flushPendingOrders(), kWaitMs);
    QVERIFY(terminal.queue().isEmpty());
    QCOMPARE(terminal.state().pendingCount, 0);
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    QCOMPARE(textOf(m_admin->orderOf(uuidOf(local)), "payment_status"), QStringLiteral("paid"));
    QCOMPARE(textOf(m_admin->orderOf(uuidOf(local)), "payment_method"), QStringLiteral("cash"));
}

void TestTerminalOfflineQueue::floorPlanShowsQueuedOrders()
{
    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    const QList<qint64> table2 = openOrderIds(terminal->table(2)); // the demo's open order there
    QCOMPARE(table2.size(), 1);
    const WaiterOrder atTable2 = terminal->send({item(101, 1)}, 2);
    const WaiterOrder atTable3 = terminal->send({item(103, 3)}, 3);
    QCOMPARE(openOrderIds(terminal->table(2)), table2 + QList<qint64>{atTable2.id});

    // The next run of the program without the backend: the kept floor plan with the queue over it.
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}});
    terminal->restart();
    runSync(terminal->controller()._init(), kWaitMs);
    QCOMPARE(terminal->state().phase, AppPhase::Ready);
    QVERIFY(!terminal->state().online);
    QCOMPARE(terminal->state().pendingCount, 2);
    QCOMPARE(openOrderIds(terminal->table(2)), table2 + QList<qint64>{atTable2.id});
    QCOMPARE(openOrderIds(terminal->table(3)), (QList<qint64>{atTable3.id}));
    QCOMPARE(terminal->table(3).openOrders.value(0).itemsCount, 3);

    // A queued order paid meanwhile no longer marks its table.
    runSync(terminal->controller().payPendingOrder(atTable3, QStringLiteral("cash")), kWaitMs);
    terminal->restart();
    runSync(terminal->controller()._init(), kWaitMs);
    QCOMPARE(terminal->table(3).status, QStringLiteral("free"));
    QVERIFY(terminal->table(3).openOrders.isEmpty());
    QCOMPARE(openOrderIds(terminal->table(2)), table2 + QList<qint64>{atTable2.id});

    // The backend answers but takes no orders: a refresh applies its floor plan, queue laid over.
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPath}});
    runSync(terminal->controller().refresh(), kWaitMs);
    QVERIFY(terminal->state().online);
    QCOMPARE(terminal->state().pendingCount, 2);
    QCOMPARE(openOrderIds(terminal->table(2)), table2 + QList<qint64>{atTable2.id});

    // Once the queue went out, the backend's own orders are shown.
    m_admin->clearFault();
    runSync(terminal->controller().refresh(), kWaitMs);
    QCOMPARE(terminal->state().pendingCount, 0);
    const qint64 sentId = m_admin->orderOf(uuidOf(atTable2)).value(QLatin1String("id")).toInteger();
    QCOMPARE(openOrderIds(terminal->table(2)), table2 + QList<qint64>{sentId});
    QCOMPARE(terminal->table(3).status, QStringLiteral("free"));
    QCOMPARE(textOf(m_admin->orderOf(uuidOf(atTable3)), "payment_status"), QStringLiteral("paid"));
}

void TestTerminalOfflineQueue::lostAnswerNeverCreatesASecondOrder_data()
{
    QTest::addColumn<QString>("slowPath");
    QTest::addColumn<QString>("paymentMethod");
    QTest::addColumn<QString>("paymentStatus");

    // The creation's path is a prefix of the payment's: "/orders/" holds back the payment only.
    QTest::newRow("answer to the creation lost") << kOrdersPath << ""
                                                 << "unpaid";
    QTest::newRow("answer to the creation of a paid order lost") << kOrdersPath << "cash"
                                                                 << "paid";
    QTest::newRow("answer to the payment lost") << QString::fromLatin1(kOrdersPath) + "/"
                                                << "cash"
                                                << "paid";
}

void TestTerminalOfflineQueue::lostAnswerNeverCreatesASecondOrder()
{
    QFETCH(QString, slowPath);
    QFETCH(QString, paymentMethod);
    QFETCH(QString, paymentStatus);

    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    const int before = m_admin->orderCount();
    const WaiterOrder local = terminal->send({item(102, 1, {3})}, 10);
    if (!paymentMethod.isEmpty())
        runSync(terminal->controller().payPendingOrder(local, paymentMethod), kWaitMs);

    // The flush's request is carried out, but its answer comes after the terminal gave up on it;
    // the reload that follows the reconnection offers the entry again.
    m_admin->setFault(
        QJsonObject{{"mode", "slow"}, {"delay_ms", kSlowAnswerMs}, {"path_prefix", slowPath}, {"times", 1}});
    QVERIFY(terminal->poll());
    QCOMPARE(m_admin->fault().value(QLatin1String("mode")).toString(), QStringLiteral("none"));
    QCOMPARE(terminal->state().pendingCount, 0);
    QVERIFY(terminal->queue().isEmpty());

    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    QCOMPARE(m_admin->orderCount(), before + 1);
    const QJsonObject held = m_admin->orderOf(uuidOf(local));
    QCOMPARE(textOf(held, "payment_status"), paymentStatus);
    QCOMPARE(textOf(held, "local_reference"), localReferenceOf(local));
}

void TestTerminalOfflineQueue::queueSurvivesAClosedSessionAndGoesOutAtTheNextSignIn()
{
    std::unique_ptr<Terminal> terminal = managerGoingOffline();
    const WaiterOrder local = terminal->send({item(131, 2)}, 5);
    m_admin->clearFault();

    Terminal other(m_backend->baseUrl());
    other.pairAndSignIn(*m_admin, kManagerPin);
    runSync(other.controller().closeSession(), kWaitMs);

    // The flush before the reload meets the closed session: the staff member is signed out,
    // the queued order stays.
    runSync(terminal->controller().refresh(), kWaitMs);
    QCOMPARE(terminal->state().phase, AppPhase::Login);
    QCOMPARE(terminal->state().notice, kSessionClosedNotice);
    QCOMPARE(terminal->queue().size(), 1);
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 0);

    // Signing in again sends it before the bootstrap is loaded.
    terminal->signIn(kManagerPin);
    QCOMPARE(terminal->state().phase, AppPhase::Ready);
    QCOMPARE(terminal->state().pendingCount, 0);
    QVERIFY(terminal->queue().isEmpty());
    QCOMPARE(m_admin->ordersOf(uuidOf(local)), 1);
    const qint64 sentId = m_admin->orderOf(uuidOf(local)).value(QLatin1String("id")).toInteger();
    QVERIFY(openOrderIds(terminal->table(5)).contains(sentId));
}

TAVELO_TEST_GUILESS_MAIN(TestTerminalOfflineQueue)
#include "test_terminal_offline_queue.moc"
