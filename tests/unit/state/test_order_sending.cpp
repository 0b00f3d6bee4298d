/*
 * Exercises the controller's order path from start to end on a controller harness: sending online
 * or offline, the local queue and its flushes, payments recorded against queued entries, queued
 * orders laid over the floor plan, orders kept for other staff members, and order lists. Each test
 * starts signed in from the restaurant() document, as staff member 5 with three tables and two
 * menus. The queue lives in the harness's offline store and is read back through queue(). Holding
 * and releasing API calls, together with yieldUntil, lets a test interleave a running flush with
 * payments, sign-outs or a second flush.
 */
#include "guarded_test_main.h"
#include "controller_harness.h"
#include "coroutine_helpers.h"
#include "json_text.h"
#include "run_sync.h"
#include "state/queued_order.h"
#include "state_helper_doubles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

using Entries = QList<QJsonObject>;
using RequestLines = QList<OrderRequestLine>;
using Lines = QList<OrderLine>;

// A failure with only the unreachable message and no status code. The status 0 rows use it as a
// backend that did not answer: a send turns it into a queued order, and a flush stops without
// throwing.
const QString kSendingUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);

ApiException sendingNoAnswer()
{
    return ApiException(kSendingUnreachable);
}

// Staff member 5 of a restaurant whose two tables named "Table 1" share a name on purpose, and
// whose two menus both know item 100 and option 2 (the first menu wins).
QJsonObject restaurant()
{
    // Table 2 already carries backend order 900 with 3 items, which the floor plan tests expect to
    // stay. Item 101 has no price and prices at 0.
    return jsonObject(R"({
        "waiter": {"id": 5, "name": "Samir", "role": "waiter"},
        "client": {"name": "Café Atlas", "currency": "MAD"},
        "tables": [{"id": 1, "name": "Table 1"},
                   {"id": 2, "name": "Terrasse", "status": "occupied", "open_orders": [{"id": 900, "items_count": 3}]},
                   {"id": 3, "name": "Table 1"}],
        "menus": [
            {"id": 10, "name": "Carte",
             "categories": [{"id": 1, "name": "Boissons", "items": [
                 {"id": 100, "name": "Thé", "names": {"ar": "شاي"}, "price": 4.5, "option_ids": [1]},
                 {"id": 101, "name": "Eau"}]}],
             "options": [{"id": 1, "name": "Menthe", "names": {"ar": "نعناع"}, "price_delta": 0.5},
                         {"id": 2, "name": "Sucre", "price_delta": 1.0}]},
            {"id": 11, "name": "Terrasse",
             "categories": [{"id": 2, "name": "Plats", "items": [
                 {"id": 100, "name": "Autre thé", "price": 99}, {"id": 200, "name": "Tajine", "price": 80}]}],
             "options": [{"id": 2, "name": "Sucre double", "price_delta": 50}, {"id": 3, "name": "Citron", "price_delta": 2}]}
        ]
    })");
}

// Expected line of a locally priced order. lineTotal is unitPrice times quantity, e.g. 82 × 3 =
// 246 for three tajines with lemon.
OrderLine line(std::optional<qint64> itemId, const QString &name, int quantity, double unitPrice,
               const QStringList &options = {})
{
    return OrderLine{.menuItemId = itemId,
                     .name = name,
                     .quantity = quantity,
                     .unitPrice = unitPrice,
                     .lineTotal = unitPrice * quantity,
                     .options = options};
}

// An entry as the queue stores it: staff member 5, take-away, no table, one line of item 100 at
// quantity 1, total 4.5. Keys in extra are inserted over these, so a row can replace waiter_id or
// table_id, or add server_id, payment_method or error.
QJsonObject queued(const QString &uuid, const QJsonObject &extra = {})
{
    QJsonObject entry{{"client_uuid", uuid},
                      {"waiter_id", 5},
                      {"local_id", -1000},
                      {"reference", "SWAIT-" + uuid},
                      {"table_id", QJsonValue::Null},
                      {"service_mode", "takeaway"},
                      {"note", ""},
                      {"items", QJsonArray{QJsonObject{{"item_id", 100}, {"quantity", 1}}}},
                      {"preparation_print_mode", "local"},
                      {"created_at", "2024-05-01T11:00:00.000Z"},
                      {"total", 4.5},
                      {"items_count", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

} // namespace

class TestOrderSending : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerHarness<>> m_h;

    const AppState &state() const { return m_h->state(); }
    // Reads the offline queue afresh on every call, so a test sees the stored entries as they are
    // at that moment.
    Entries queue() const { return runSync(m_h->offline.pendingOrders()); }
    void putQueue(const Entries &entries) const
    {
        for (const QJsonObject &entry : entries)
            runSync(m_h->offline.enqueueOrder(entry));
    }
    // Applies the restaurant document as a bootstrap. paidQueuedOrderFreesItsTable calls it a
    // second time to check that a new bootstrap does not lay a queued order over its table again.
    void signIn() { runSync(m_h->controller._applyBootstrap(restaurant(), true)); }
    void goOffline() { m_h->controller.update({.online = false}); }
    // Goes offline before sending, so the controller never calls createOrder. Defaults to table 1,
    // the note Sans sucre and local preparation printing.
    WaiterOrder sendOffline(const RequestLines &items, std::optional<qint64> tableId = 1,
                            std::optional<QString> serviceMode = std::nullopt)
    {
        goOffline();
        return runSync(m_h->controller.sendOrder(items, "Sans sucre", "local", serviceMode, tableId));
    }
    void flush() { runSync(m_h->controller._flushPendingOrders()); }
    // Yields to the event loop until the fake API has recorded count calls, so a held call is
    // known to be in flight before the test acts on the running flush.
    void waitForCalls(const QString &operation, int count)
    {
        FakeWaiterApi &api = m_h->api;
        runSync(yieldUntil([&api, operation, count] { return api.callsTo(operation).size() >= count; }));
    }

private slots:
    // Runs before every test and data row, so each one starts online with a new harness, signed in
    // as staff member 5.
    void init()
    {
        m_h = std::make_unique<ControllerHarness<>>();
        signIn();
    }
    void cleanup() { m_h.reset(); }

    // ---- sendOrder ----

    void onlineOrderGoesToTheBackend()
    {
        // Terminal uuid ab12-cd gives the local reference SAB12-1 for the first ticket. The
        // sequence is stored as 1 afterwards even though the order went online.
        m_h->store.setValue("waiter_terminal_uuid", "ab12-cd");
        m_h->api.answer("createOrder", jsonObject(R"({"id": 77, "reference": "A-77", "status": "sent"})"));
        const RequestLines items = requestLines(R"([{"item_id": 100, "quantity": 2, "options": [1]}])");
        const WaiterOrder order = runSync(m_h->controller.sendOrder(items, "Sans sucre", "server", "dine_in", 2));

        QCOMPARE(order.id, 77);
        QCOMPARE(order.reference, QStringLiteral("A-77"));
        const QVariantMap sent = m_h->api.lastArguments("createOrder");
        // The client uuid must be a lowercase version-4 UUID: a 4 opens the third group, and 8, 9,
        // a or b opens the fourth.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(sent.value("client_uuid").toString())
                    .hasMatch());
        QCOMPARE(sent.value("local_reference"), QVariant("SAB12-1"));
        const QJsonArray wire{QJsonObject{{"item_id", 100}, {"options", QJsonArray{1}}, {"quantity", 2}}};
        QCOMPARE(sent.value("items"), QVariant(wire.toVariantList()));
        QCOMPARE(sent.value("note"), QVariant("Sans sucre"));
        QCOMPARE(sent.value("preparation_print_mode"), QVariant("server"));
        QCOMPARE(sent.value("service_mode"), QVariant("dine_in"));
        QCOMPARE(sent.value("table_id"), QVariant(qint64(2)));
        // The request is stamped with the harness clock's time.
        QCOMPARE(sent.value("occurred_at").toDateTime(), m_h->clock.now());
        // Nothing queued, nothing changed.
        QVERIFY(queue().isEmpty());
        QVERIFY(state().online);
        QCOMPARE(state().pendingCount, 0);
        QCOMPARE(m_h->store.value("local_ticket_sequence"), std::optional<QString>("1"));
    }

    // A backend that takes the order and does not answer: past the answer bound the order is
    // queued and handed back as a local one; the answer that comes later settles the entry.
    void lateAnswerSettlesTheQueuedOrder_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("answers"); // else a refusal comes late
        QTest::newRow("answered later") << "" << true;
        QTest::newRow("paid while it waited, then answered") << "pay" << true;
        QTest::newRow("refused later") << "" << false;
    }
    void lateAnswerSettlesTheQueuedOrder()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, answers);
        // With the create held past the 50 ms bound, sendOrder returns before any answer. It
        // queues the order, marks the state offline and hands back the local order.
        m_h->controller.setAnswerBound(std::chrono::milliseconds(50));
        m_h->api.hold("createOrder");
        const RequestLines items = requestLines(R"([{"item_id": 100, "quantity": 2}])");

        const WaiterOrder order = runSync(m_h->controller.sendOrder(items, "", "local", std::nullopt, 2));

        QVERIFY(order.id < 0); // built here, with the local reference
        QCOMPARE(order.reference, order.localReference.value_or(QString()));
        QVERIFY(!state().online);
        QCOMPARE(state().pendingCount, 1);
        const QString uuid = order.clientUuid.value_or(QString());
        QCOMPARE(queue().size(), 1);
        QCOMPARE(queue().first().value("client_uuid").toString(), uuid);
        QCOMPARE(queue().first().value("waiter_name").toString(), QStringLiteral("Samir"));
        // In the pay row the queued entry gets a cash payment before the backend answers, so
        // settling must keep the entry to pay later rather than drop it.
        if (meanwhile == "pay")
            QVERIFY(runSync(m_h->controller.payPendingOrder(order, "cash")).recorded);

        if (answers)
            m_h->api.answer("createOrder", jsonObject(R"({"id": 77, "reference": "CMD-0013"})"));
        else
            m_h->api.fail("createOrder", ApiException("Article inconnu.", QString("invalid_item"), 422));
        m_h->api.release("createOrder");
        // Polls until the answer has been applied. Without a payment, the entry leaves the queue
        // and the count drops to 0. With one, the entry gains server_id or is already gone.
        if (answers)
            runSync(yieldUntil([this, &meanwhile] {
                const QList<QJsonObject> entries = queue();
                // Settled: the entry has left the queue and the count says so (each step of the
                // settling is a file operation on a worker thread: how long it takes is not fixed).
                if (meanwhile.isEmpty())
                    return entries.isEmpty() && state().pendingCount == 0;
                return entries.isEmpty() || entries.first().contains("server_id");
            }));
        // The held call resumes on the next turn of the event loop; what it set off runs then.
        QTest::qWait(50);

        // A late refusal leaves the entry exactly as sendOrder queued it, without the error mark a
        // flush adds on a refusal, so the next flush offers it again.
        if (!answers) {
            // Stays queued, once, as it was: the next flush sends it.
            QCOMPARE(queue().size(), 1);
            QVERIFY(!queue().first().contains("server_id"));
            QVERIFY(!queue().first().contains("error"));
        } else if (meanwhile == "pay") {
            // Kept with its server id: the next flush pays it without creating it again.
            QCOMPARE(queue().size(), 1);
            QCOMPARE(queue().first().value("server_id").toInteger(), 77);
            // The flush pays server order 77 and creates nothing: the create count stays at the
            // one made by sendOrder.
            flush();
            QCOMPARE(m_h->api.callsTo("createOrder").size(), 1);
            QCOMPARE(m_h->api.lastArguments("payOrder").value("order_id"), QVariant(qint64(77)));
            QVERIFY(queue().isEmpty());
        } else {
            QVERIFY(queue().isEmpty());
            QCOMPARE(state().pendingCount, 0);
            // Its tickets carry the local reference: the orders tab shows it beside the server's.
            QVERIFY(runSync(m_h->controller.ordersSentFromQueue()).contains(uuid));
        }
        // In every row the backend saw exactly one create, so the late answer never led to a
        // resend.
        QCOMPARE(m_h->api.callsTo("createOrder").size(), 1);
    }

    void everySubmissionDrawsANewUuid()
    {
        // Two submissions of the same lines must carry two different client uuids.
        const RequestLines items = requestLines(R"([{"item_id": 100}])");
        runSync(m_h->controller.sendOrder(items, "", "local"));
        runSync(m_h->controller.sendOrder(items, "", "local"));
        const QStringList uuids = clientUuidsOf(m_h->api.callsTo("createOrder"));
        QCOMPARE(uuids.size(), 2);
        QVERIFY(uuids.at(0) != uuids.at(1));
    }

    void submissionFailures_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<bool>("reachesCaller");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("queued");
        // Only a missing answer (status 0) is kept from the caller, and that order is queued. A
        // refusal or a server error is thrown with nothing queued. A 401 is thrown too, and the
        // controller ends in the login phase.
        QTest::newRow("no answer: queued") << 0 << false << int(AppPhase::Ready) << 1;
        QTest::newRow("refused: the caller shows it") << 422 << true << int(AppPhase::Ready) << 0;
        QTest::newRow("server error") << 500 << true << int(AppPhase::Ready) << 0;
        QTest::newRow("unauthorized: signed out") << 401 << true << int(AppPhase::Login) << 0;
    }
    void submissionFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, reachesCaller);
        QFETCH(int, phase);
        QFETCH(int, queued);
        if (status == 0)
            m_h->api.fail("createOrder", sendingNoAnswer());
        else
            m_h->api.fail("createOrder", ApiException("Refusée.", QString("token_expired"), status));
        const RequestLines items = requestLines(R"([{"item_id": 100, "quantity": 2}])");
        std::optional<WaiterOrder> order;
        std::optional<ApiException> failure;
        // Caught by hand rather than through runSyncExpecting, because the no-answer row returns
        // an order that the checks below read.
        try {
            order = runSync(m_h->controller.sendOrder(items, "", "local", std::nullopt, 1));
        } catch (const ApiException &error) {
            failure = error;
        }
        QCOMPARE(failure.has_value(), reachesCaller);
        if (failure)
            QCOMPARE(failure->statusCode(), std::optional<int>(status));
        QCOMPARE(int(state().phase), phase);
        QCOMPARE(queue().size(), queued);
        if (!queued)
            return;
        // The order that timed out is queued under the identity its request carried.
        const QVariantMap sent = m_h->api.lastArguments("createOrder");
        const QJsonObject entry = queue().first();
        QCOMPARE(entry.value("client_uuid").toString(), sent.value("client_uuid").toString());
        QCOMPARE(entry.value("reference").toString(), sent.value("local_reference").toString());
        QCOMPARE(order->clientUuid, std::optional<QString>(sent.value("client_uuid").toString()));
        QVERIFY(order->id < 0);
        QVERIFY(!state().online);
        QCOMPARE(state().pendingCount, 1);
    }

    void offlineOrderIsQueuedWithoutARequest()
    {
        // A stale error is set first, to check that queuing offline clears it.
        m_h->controller.update({.error = QString("old")});
        const RequestLines items = requestLines(R"([{"item_id": 100, "quantity": 2, "options": [1]}])");
        const WaiterOrder order = sendOffline(items);

        QVERIFY(!m_h->api.calls().contains("createOrder"));
        QCOMPARE(m_h->store.value("local_ticket_sequence"), std::optional<QString>("1"));
        // The local id is minus the clock's milliseconds times 1000. The second order below, made
        // in the same millisecond, gets a lower id still.
        QCOMPARE(order.id, -m_h->clock.now().toMSecsSinceEpoch() * 1000);
        QCOMPARE(order.status, QStringLiteral("pending"));
        QCOMPARE(order.paymentStatus, QStringLiteral("unpaid"));
        QCOMPARE(order.reference, QStringLiteral("SWAIT-1"));
        QCOMPARE(order.localReference, std::optional<QString>("SWAIT-1"));
        // 10.0 is item 100 at 4.5 plus the Menthe option at 0.5, times quantity 2.
        QCOMPARE(order.total, 10.0);
        QCOMPARE(order.itemsCount, 2);
        QCOMPARE(order.note, std::optional<QString>("Sans sucre"));
        QCOMPARE(order.createdAt, std::optional<QString>("2024-05-01T12:00:00.000Z"));
        // Table id 1 gives the table name Table 1, and with a table known no place label is set.
        QCOMPARE(order.tableName, std::optional<QString>("Table 1"));
        QCOMPARE(order.waiterId, std::optional<qint64>(5));
        QCOMPARE(order.waiterName, std::optional<QString>("Samir"));
        QVERIFY(!order.placeLabel);
        QVERIFY(!order.serverReference);

        // The whole stored entry. service_mode is stored as null when none is given, and
        // waiter_name is written alongside waiter_id.
        const QJsonObject expected{
            {"client_uuid", *order.clientUuid},
            {"waiter_id", 5},
            {"local_id", order.id},
            {"reference", "SWAIT-1"},
            {"table_id", 1},
            {"service_mode", QJsonValue::Null},
            {"note", "Sans sucre"},
            {"items", QJsonArray{QJsonObject{{"item_id", 100}, {"options", QJsonArray{1}}, {"quantity", 2}}}},
            {"preparation_print_mode", "local"},
            {"created_at", "2024-05-01T12:00:00.000Z"},
            {"total", 10.0},
            {"items_count", 2},
            {"waiter_name", "Samir"}}; // so a manager can say whose it is
        QCOMPARE(queue(), Entries{expected});
        QVERIFY(!state().online);
        QCOMPARE(state().pendingCount, 1);
        QVERIFY(!state().error);

        // Later submissions stay local and keep drawing references.
        const WaiterOrder second = sendOffline(items);
        // Still offline, the second order draws the next ticket of the sequence and is counted
        // along with the first.
        QCOMPARE(second.reference, QStringLiteral("SWAIT-2"));
        QVERIFY(second.id < order.id); // same millisecond, still a distinct id
        QCOMPARE(state().pendingCount, 2);
    }

    void localPricing_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<RequestLines>("items");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("count");
        // Item 100 at 4.5 plus Menthe at 0.5 is 5.0 each, so 10.0 for two. Unknown item 999 keeps
        // its id, has no name and costs only its options: 0.5 + 1.0 = 1.5. Item 100 and option 2
        // come from the first menu: 4.5 + 1.0 = 5.5, not 99 + 50.
        QTest::newRow("price, quantity and one option")
            << "fr" << requestLines(R"([{"item_id": 100, "quantity": 2, "options": [1]}])")
            << Lines{line(100, "Thé", 2, 5.0, {"Menthe"})} << 10.0 << 2;
        QTest::newRow("unknown item: the option deltas only")
            << "fr" << requestLines(R"([{"item_id": 999, "options": [1, 2]}])")
            << Lines{line(999, "", 1, 1.5, {"Menthe", "Sucre"})} << 1.5 << 1;
        QTest::newRow("the first menu wins for items and options")
            << "fr" << requestLines(R"([{"item_id": 100, "options": [2]}])")
            << Lines{line(100, "Thé", 1, 5.5, {"Sucre"})} << 5.5 << 1;
        // The Tajine comes from the second menu: 80 plus Citron at 2 is 82, and three of them make
        // 246. Option 77 is in no menu and is dropped. Two lines add up as 2 × 4.5 + 82 = 91 over
        // 3 items. In Arabic the item takes its names.ar label, while the option keeps its plain
        // name.
        QTest::newRow("option of another menu, unknown option left out")
            << "fr" << requestLines(R"([{"item_id": 200, "quantity": 3, "options": [3, 77]}])")
            << Lines{line(200, "Tajine", 3, 82, {"Citron"})} << 246.0 << 3;
        QTest::newRow("item without a price")
            << "fr" << requestLines(R"([{"item_id": 101}])") << Lines{line(101, "Eau", 1, 0)} << 0.0 << 1;
        QTest::newRow("several lines add up")
            << "fr"
            << requestLines(R"([{"item_id": 100, "quantity": 2}, {"item_id": 200, "quantity": 1, "options": [3]}])")
            << Lines{line(100, "Thé", 2, 4.5), line(200, "Tajine", 1, 82, {"Citron"})} << 91.0 << 3;
        QTest::newRow("label in the language, plain option name")
            << "ar" << requestLines(R"([{"item_id": 100, "options": [1]}])")
            << Lines{line(100, "شاي", 1, 5.0, {"Menthe"})} << 5.0 << 1;
    }
    void localPricing()
    {
        QFETCH(QString, locale);
        QFETCH(RequestLines, items);
        QFETCH(Lines, lines);
        QFETCH(double, total);
        QFETCH(int, count);
        // The locale set before sending decides which label each item gets.
        m_h->controller.update({.locale = locale});
        const WaiterOrder order = sendOffline(items);
        QCOMPARE(order.items, lines);
        QCOMPARE(order.total, total);
        QCOMPARE(order.itemsCount, count);
        QCOMPARE(queue().first().value("total").toDouble(), total);
        QCOMPARE(queue().first().value("items_count").toInt(), count);
    }

    void placeLabel_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<qint64>>("tableId");
        QTest::addColumn<std::optional<QString>>("serviceMode");
        QTest::addColumn<std::optional<QString>>("placeLabel");
        QTest::addColumn<std::optional<QString>>("tableName");
        // A known table wins over the service mode: the order carries the table name and no place
        // label. An unknown table (42) gives neither. Without a table, take-away gives the
        // locale's take-away label, and dine-in or no mode gives the dine-in label.
        QTest::newRow("table") << "fr" << std::optional<qint64>(2) << std::optional<QString>("takeaway")
                               << std::optional<QString>() << std::optional<QString>("Terrasse");
        QTest::newRow("unknown table") << "fr" << std::optional<qint64>(42) << std::optional<QString>()
                                       << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("take-away") << "fr" << std::optional<qint64>() << std::optional<QString>("takeaway")
                                   << std::optional<QString>("À emporter") << std::optional<QString>();
        QTest::newRow("take-away in Arabic")
            << "ar" << std::optional<qint64>() << std::optional<QString>("takeaway")
            << std::optional<QString>(AppStrings::of("ar").takeAway()) << std::optional<QString>();
        QTest::newRow("dine-in without table")
            << "fr" << std::optional<qint64>() << std::optional<QString>("dine_in")
            << std::optional<QString>("Commande sur place") << std::optional<QString>();
        QTest::newRow("no service mode") << "fr" << std::optional<qint64>() << std::optional<QString>()
                                         << std::optional<QString>("Commande sur place") << std::optional<QString>();
    }
    void placeLabel()
    {
        QFETCH(QString, locale);
        QFETCH(std::optional<qint64>, tableId);
        QFETCH(std::optional<QString>, serviceMode);
        QFETCH(std::optional<QString>, placeLabel);
        QFETCH(std::optional<QString>, tableName);
        m_h->controller.update({.locale = locale});
        const WaiterOrder order = sendOffline(requestLines(R"([{"item_id": 100}])"), tableId, serviceMode);
        QCOMPARE(order.placeLabel, placeLabel);
        QCOMPARE(order.tableName, tableName);
        // The entry keeps the service mode it was given, or null when none was.
        QCOMPARE(queue().first().value("service_mode"),
                 serviceMode ? QJsonValue(*serviceMode) : QJsonValue(QJsonValue::Null));
    }

    void offlineOrderShowsOnEveryTableOfItsName()
    {
        const WaiterOrder order = sendOffline(requestLines(R"([{"item_id": 100, "quantity": 3}])"), 1);
        const QList<WaiterTable> tables = state().tables;
        // Tables 1 and 3 share the name Table 1, so the order on table 1 shows on both as
        // occupied, with its id and 3 items. Terrasse keeps only order 900.
        for (const int index : {0, 2}) {
            QCOMPARE(tables.at(index).status, QStringLiteral("occupied"));
            QCOMPARE(tables.at(index).openOrders, (QList<OpenOrderSummary>{{order.id, 3}}));
        }
        QCOMPARE(openOrderIds(tables.at(1)), QList<qint64>{900});
    }

    // ---- Flushing the queue ----

    void flushEntryStates_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QJsonValue>("createAnswer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stays");
        // Rows follow an entry's state. Without server_id the entry is created; with one it is not
        // created again. payment_method adds a payOrder once an id is known, from server_id or
        // from the answer. An answer without an id removes the entry unpaid. An error mark, or a
        // foreign or unreadable staff member, leaves it untouched. An empty client uuid drops it.
        QTest::newRow("queued: created, then removed")
            << queued("a") << QJsonValue(jsonObject(R"({"id": 50})")) << QStringList{"createOrder"} << false;
        QTest::newRow("created: not created again, removed")
            << queued("a", {{"server_id", 42}}) << QJsonValue() << QStringList{} << false;
        QTest::newRow("created and paid while queued: paid only")
            << queued("a", {{"server_id", 42}, {"payment_method", "cash"}}) << QJsonValue() << QStringList{"payOrder"}
            << false;
        QTest::newRow("paid while queued: created, then paid")
            << queued("a", {{"payment_method", "card"}}) << QJsonValue(jsonObject(R"({"id": 60})"))
            << QStringList{"createOrder", "payOrder"} << false;
        QTest::newRow("answer without id: removed unpaid")
            << queued("a", {{"payment_method", "card"}}) << QJsonValue(QJsonObject()) << QStringList{"createOrder"}
            << false;
        QTest::newRow("refused earlier: skipped")
            << queued("a", {{"error", "Article inconnu."}}) << QJsonValue() << QStringList{} << true;
        QTest::newRow("no client uuid: dropped") << queued("") << QJsonValue() << QStringList{} << false;
        QTest::newRow("another staff member's: kept for them")
            << queued("a", {{"waiter_id", 6}}) << QJsonValue() << QStringList{} << true;
        // An entry whose staff member cannot be read is nobody's: never sent under this session.
        QTest::newRow("staff member out of range: kept")
            << queued("a", {{"waiter_id", 1e19}}) << QJsonValue() << QStringList{} << true;
        // Like 1e19 in the row above, which exceeds the largest qint64 (about 9.22e18), the string
        // "5" gives no readable staff member.
        QTest::newRow("staff member of the wrong type: kept")
            << queued("a", {{"waiter_id", "5"}}) << QJsonValue() << QStringList{} << true;
        QJsonObject anonymous = queued("a");
        anonymous.remove("waiter_id");
        QTest::newRow("no staff member: kept") << anonymous << QJsonValue() << QStringList{} << true;
        // A server_id of 1e19 reads as none, so the entry is created again and then removed.
        QTest::newRow("server id out of range: created again")
            << queued("a", {{"server_id", 1e19}}) << QJsonValue(jsonObject(R"({"id": 50})"))
            << QStringList{"createOrder"} << false;
        // Answer ids outside qint64 count as no id: 1e19 is above the largest value and -9.3e18 is
        // below the smallest, about -9.22e18, so the card payment is never sent.
        QTest::newRow("answer's id out of range: removed unpaid")
            << queued("a", {{"payment_method", "card"}}) << QJsonValue(jsonObject(R"({"id": 1e19})"))
            << QStringList{"createOrder"} << false;
        QTest::newRow("answer's id beyond 64 bits: removed unpaid")
            << queued("a", {{"payment_method", "card"}}) << QJsonValue(jsonObject(R"({"id": -9.3e18})"))
            << QStringList{"createOrder"} << false;
    }
    void flushEntryStates()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QJsonValue, createAnswer);
        QFETCH(QStringList, calls);
        QFETCH(bool, stays);
        // The stored receipt print mode is expected on every payOrder of the flush.
        m_h->store.setValue("receipt_print_mode", "agent");
        putQueue({entry});
        m_h->api.answer("createOrder", createAnswer);
        flush();
        const QStringList orderCalls = m_h->api.calls().filter(QRegularExpression("^(createOrder|payOrder)$"));
        QCOMPARE(orderCalls, calls);
        QCOMPARE(queue(), stays ? Entries{entry} : Entries{});
        // The count shown is the staff member's own orders.
        const bool own = QueuedOrder::belongsTo(entry, 5);
        QCOMPARE(state().pendingCount, stays && own ? 1 : 0);
        if (calls.contains("payOrder")) {
            const QVariantMap paid = m_h->api.lastArguments("payOrder");
            // The paid id is the stored server_id 42 when the entry had one, otherwise 60 from the
            // create answer.
            const qint64 serverId = entry.contains("server_id") ? 42 : 60;
            QCOMPARE(paid.value("order_id"), QVariant(serverId));
            QCOMPARE(paid.value("payment_method"), QVariant(entry.value("payment_method").toString()));
            QCOMPARE(paid.value("receipt_print_mode"), QVariant("agent"));
        }
    }

    void flushSendsTheEntryAsItWasQueued()
    {
        QJsonObject entry = queued("a", {{"table_id", 3}, {"note", "Vite"}, {"preparation_print_mode", "server"}});
        // The line is replaced by one without a quantity; the flush is expected to send it with
        // quantity 1.
        entry.insert("items", QJsonArray{QJsonObject{{"item_id", 100}, {"options", QJsonArray{1}}}});
        // A created_at that does not parse as a time: this entry is still sent, just without
        // occurred_at.
        QJsonObject unreadableTime = queued("b", {{"created_at", "hier"}});
        putQueue({entry, unreadableTime});
        flush();
        const QList<QVariantMap> sent = m_h->api.callsTo("createOrder");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value("client_uuid"), QVariant("a"));
        QCOMPARE(sent.at(0).value("local_reference"), QVariant("SWAIT-a"));
        QCOMPARE(sent.at(0).value("items"),
                 QVariant(QJsonArray{QJsonObject{{"item_id", 100}, {"options", QJsonArray{1}}, {"quantity", 1}}}
                              .toVariantList()));
        QCOMPARE(sent.at(0).value("note"), QVariant("Vite"));
        QCOMPARE(sent.at(0).value("preparation_print_mode"), QVariant("server"));
        QCOMPARE(sent.at(0).value("service_mode"), QVariant("takeaway"));
        QCOMPARE(sent.at(0).value("table_id"), QVariant(qint64(3)));
        // The stored created_at at 11:00 UTC becomes the request's occurred_at.
        QCOMPARE(sent.at(0).value("occurred_at").toDateTime(),
                 QDateTime(QDate(2024, 5, 1), QTime(11, 0), QTimeZone::utc()));
        QVERIFY(!sent.at(1).contains("occurred_at"));
    }

    // A queued order whose lines do not all read (a damaged file) is never sent in part: it stays
    // queued with an error, like an order the backend refused, and the next one goes.
    void flushKeepsAnEntryWhoseLinesDoNotRead_data()
    {
        QTest::addColumn<QJsonArray>("items");
        // Each row damages only a's items, and b after it is intact.
        QTest::newRow("an element that is no object")
            << QJsonArray{QJsonObject{{"item_id", 100}, {"quantity", 1}}, 7, "x"};
        QTest::newRow("a quantity out of range") << QJsonArray{QJsonObject{{"item_id", 100}, {"quantity", 1e19}}};
        QTest::newRow("a quantity above the most a line takes")
            << QJsonArray{QJsonObject{{"item_id", 100}, {"quantity", 1000}}};
        QTest::newRow("no item id") << QJsonArray{QJsonObject{{"quantity", 2}}};
        QTest::newRow("an option id out of range")
            << QJsonArray{QJsonObject{{"item_id", 100}, {"options", QJsonArray{1e19, 1}}}};
    }
    void flushKeepsAnEntryWhoseLinesDoNotRead()
    {
        QFETCH(QJsonArray, items);
        QJsonObject damaged = queued("a");
        damaged.insert("items", items);
        putQueue({damaged, queued("b")});
        flush();
        const QList<QVariantMap> sent = m_h->api.callsTo("createOrder");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).value("client_uuid"), QVariant("b"));
        const Entries left = queue();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0).value("client_uuid").toString(), QStringLiteral("a"));
        // The damaged entry keeps its items as they were and gains a non-empty error, which is
        // what makes the next flush skip it.
        QVERIFY(!left.at(0).value("error").toString().isEmpty());
        QCOMPARE(left.at(0).value("items").toArray(), items);
        flush();
        QCOMPARE(m_h->api.callsTo("createOrder").size(), 1);
    }

    void flushGoesOnAfterARefusal()
    {
        putQueue({queued("a"), queued("b"), queued("c")});
        // Only b is refused with a 422. a and c are created, so the flush keeps going past the
        // refusal.
        m_h->api.respondWith("createOrder", [](const QVariantMap &call) -> FakeWaiterApi::Answer {
            if (call.value("client_uuid") == "b")
                return ApiException("Article inconnu.", QString("invalid_item"), 422);
            return QJsonValue(jsonObject(R"({"id": 1})"));
        });
        flush();
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), (QStringList{"a", "b", "c"}));
        // Only b is left, marked with the refusal's message as its error. a and c are removed, and
        // the count is 1.
        QCOMPARE(queue(), Entries{queued("b", {{"error", "Article inconnu."}})});
        QCOMPARE(state().pendingCount, 1);
        // A refused entry is not offered again.
        flush();
        QCOMPARE(m_h->api.callsTo("createOrder").size(), 3);
    }

    void flushStops_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::newRow("no answer") << 0;
        QTest::newRow("unauthorized") << 401;
    }
    void flushStops()
    {
        QFETCH(int, status);
        // b already has server id 8 and a cash payment, yet no payOrder appears: the flush stops
        // at a's failed create before it reaches b.
        const Entries entries{queued("a"), queued("b", {{"server_id", 8}, {"payment_method", "cash"}}), queued("c")};
        putQueue(entries);
        m_h->controller.update({.pendingCount = 7});
        if (status == 0)
            m_h->api.fail("createOrder", sendingNoAnswer());
        else
            m_h->api.fail("createOrder", ApiException("Session fermée.", QString("session_closed"), 401));
        const auto failure = runSyncExpecting<ApiException>(m_h->controller._flushPendingOrders());
        QCOMPARE(queue(), entries);
        QCOMPARE(m_h->api.calls().filter(QRegularExpression("Order$")), QStringList{"createOrder"});
        // Without an answer the flush swallows the failure, keeps the queue and recounts it: three
        // entries of staff member 5, so 3 replaces 7. A 401 is rethrown instead, leaving the count
        // at 7 and the phase at Ready.
        if (status == 0) {
            QVERIFY(!failure);
            QCOMPARE(state().pendingCount, 3);
        } else {
            // The caller handles it; the flush itself changes nothing.
            QCOMPARE(failure->statusCode(), std::optional<int>(401));
            QCOMPARE(state().pendingCount, 7);
            QCOMPARE(state().phase, AppPhase::Ready);
        }
    }

    // A token the backend no longer takes, met while the queue goes out on a refresh: the
    // terminal signs out, and the orders stay queued, marked with whoever took them, for that
    // person's next sign-in.
    void unauthorizedFlushKeepsTheQueue()
    {
        const Entries entries{queued("a"), queued("b")};
        putQueue(entries);
        // Every create fails with a 401, so refresh, whose flush meets that failure, is expected
        // to leave the phase at Login with the queue intact and nothing counted.
        m_h->api.fail("createOrder", ApiException("Jeton expiré.", QString("token_expired"), 401));
        runSync(m_h->controller.refresh());
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(queue(), entries);
        QCOMPARE(state().pendingCount, 0);

        // The same person signs in again: both go, once each.
        m_h->api.answer("createOrder", jsonObject(R"({"id": 90})"));
        m_h->api.answer("bootstrap", restaurant());
        m_h->controller.update({.phase = AppPhase::Ready});
        signIn();
        runSync(m_h->controller.refresh());
        QVERIFY(queue().isEmpty());
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), (QStringList{"a", "a", "b"}));
    }

    // Before the document names the staff member (the start-up, a sign-in), the flush knows
    // them from the sign-in: their orders go, nobody else's; knowing nobody, it sends nothing.
    void flushBeforeTheDocumentSendsOnlyTheStaffMembersOrders_data()
    {
        QTest::addColumn<QString>("storedStaffId");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("staff member 6 signed in") << "6" << QStringList{"b"};
        QTest::newRow("staff member 5 signed in") << "5" << QStringList{"a"};
        QTest::newRow("nobody known") << QString() << QStringList{};
    }
    void flushBeforeTheDocumentSendsOnlyTheStaffMembersOrders()
    {
        QFETCH(QString, storedStaffId);
        QFETCH(QStringList, sent);
        // A second harness built without init and with no bootstrap, so only the stored staff id
        // can tell the flush whose orders to send. Entry a is staff member 5's and b is staff
        // member 6's.
        ControllerHarness<> fresh; // no bootstrap applied: no profile in the state
        runSync(fresh.offline.enqueueOrder(queued("a")));
        runSync(fresh.offline.enqueueOrder(queued("b", {{"waiter_id", 6}})));
        fresh.store.setValue("waiter_terminal_token", "t");
        fresh.store.setValue("waiter_api_token", "api");
        if (!storedStaffId.isEmpty())
            fresh.store.setValue(QString::fromLatin1(SessionStore::kStaffId), storedStaffId);
        fresh.api.answer("createOrder", jsonObject(R"({"id": 80})"));
        // The bootstrap gets no answer, so any create call must come from the flush that _init
        // runs before it.
        fresh.api.fail("bootstrap", noAnswer()); // the flush before it is what is looked at
        runSync(fresh.controller._init());
        QCOMPARE(clientUuidsOf(fresh.api.callsTo("createOrder")), sent);
    }

    void emptyQueueFlushChangesNothing()
    {
        // With an empty queue the flush neither calls the API nor recounts, so the count keeps its
        // 3.
        m_h->controller.update({.pendingCount = 3});
        flush();
        QCOMPARE(state().pendingCount, 3);
        QVERIFY(m_h->api.calls().isEmpty());
    }

    void flushesNeverOverlap()
    {
        putQueue({queued("a"), queued("b")});
        // The first flush stops on a's held create, and the second flush is started while it
        // waits.
        m_h->api.hold("createOrder");
        QCoro::Task<> first = m_h->controller._flushPendingOrders();
        waitForCalls("createOrder", 1);
        QCoro::Task<> second = m_h->controller._flushPendingOrders();
        // Queued behind anything the second flush may have started on the file, so a second
        // flush that did not wait would have sent "a" again by the time this read returns.
        const QJsonObject late = queued("late");
        runSync(m_h->offline.enqueueOrder(late));
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), QStringList{"a"});

        m_h->api.release("createOrder");
        runSync(std::move(first));
        runSync(std::move(second));
        // The second flush ran after the first and read the queue afresh: it sent the order
        // queued meanwhile, and nothing twice.
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), (QStringList{"a", "b", "late"}));
        QVERIFY(queue().isEmpty());
    }

    void paymentRecordedDuringTheFlushIsNotLost()
    {
        const WaiterOrder order = sendOffline(requestLines(R"([{"item_id": 100}])"));
        // The answer 70 is set but held, so the payment below is recorded while this entry's
        // create is in flight.
        m_h->api.answer("createOrder", jsonObject(R"({"id": 70})"));
        m_h->api.hold("createOrder");
        QCoro::Task<> flushing = m_h->controller._flushPendingOrders();
        waitForCalls("createOrder", 1);
        runSync(m_h->controller.payPendingOrder(order, "cash"));
        m_h->api.release("createOrder");
        runSync(std::move(flushing));
        // Still queued, now known to the backend: the next flush pays it without creating it again.
        QCOMPARE(queue().size(), 1);
        QCOMPARE(queue().first().value("server_id"), QJsonValue(70));
        // The payment landed after this entry's turn. The flush stores server_id 70 but sends no
        // payOrder, and the next flush pays it.
        QVERIFY(!m_h->api.calls().contains("payOrder"));
        flush();
        QCOMPARE(m_h->api.callsTo("createOrder").size(), 1);
        QCOMPARE(m_h->api.lastArguments("payOrder").value("order_id"), QVariant(qint64(70)));
        QVERIFY(queue().isEmpty());
    }

    // A running flush re-reads each entry before it sends it: a payment recorded meanwhile goes
    // out with it in the same flush.
    void flushSendsEachEntryAsItIsWhenItsTurnComes()
    {
        putQueue({queued("a"), queued("b")});
        m_h->api.respondWith("createOrder", [](const QVariantMap &call) -> FakeWaiterApi::Answer {
            return QJsonValue(QJsonObject{{"id", call.value("client_uuid") == "a" ? 71 : 72}});
        });
        m_h->api.hold("createOrder");
        QCoro::Task<> flushing = m_h->controller._flushPendingOrders();
        waitForCalls("createOrder", 1);
        // Only the id and the client uuid are filled in. The client uuid is what ties this order
        // to entry b.
        WaiterOrder second;
        second.id = -1000;
        second.clientUuid = QStringLiteral("b");
        const PendingPaymentOutcome outcome = runSync(m_h->controller.payPendingOrder(second, "card"));
        QVERIFY(outcome.recorded);
        m_h->api.release("createOrder");
        runSync(std::move(flushing));
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), (QStringList{"a", "b"}));
        QCOMPARE(m_h->api.callsTo("payOrder").size(), 1);
        // b, paid before its turn came, is created as 72 and paid as 72 within the same flush. a,
        // created as 71, has no payment.
        QCOMPARE(m_h->api.lastArguments("payOrder").value("order_id"), QVariant(qint64(72)));
        QVERIFY(queue().isEmpty());
    }

    // What a session that ended meanwhile discarded is not sent, and a flush of that session
    // stops: the orders left must not go out under the next staff member's credentials.
    void flushStopsWhenTheSessionEnds_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("left"); // client uuids queued afterwards
        // The queue stays, for the staff member who took the orders; the order whose answer came
        // too late is offered again later (its client uuid keeps the backend from creating it
        // twice).
        QTest::newRow("sign-out") << "logout" << QStringList{"a", "b", "c"};
        QTest::newRow("sign-out, then another staff member signs in") << "logout, login" << QStringList{"a", "b", "c"};
        QTest::newRow("session closed") << "closeSession" << QStringList{"a", "b", "c"};
        QTest::newRow("credentials rejected") << "unauthorized" << QStringList{"a", "b", "c"};
        QTest::newRow("change of terminal") << "changeTerminal" << QStringList{"a", "b", "c"};
    }
    void flushStopsWhenTheSessionEnds()
    {
        QFETCH(QString, ending);
        QFETCH(QStringList, left);
        putQueue({queued("a"), queued("b"), queued("c")});
        m_h->api.answer("createOrder", jsonObject(R"({"id": 80})"));
        m_h->api.hold("createOrder");
        QCoro::Task<> flushing = m_h->controller._flushPendingOrders();
        waitForCalls("createOrder", 1);

        // Each ending runs while a's create is held. Once released, the ended flush must neither
        // send b and c nor write a's server id.
        if (ending.startsWith("logout"))
            runSync(m_h->controller.logout());
        else if (ending == "closeSession")
            runSync(m_h->controller.closeSession());
        else if (ending == "unauthorized")
            runSync(m_h->controller._handleUnauthorized(ApiException("Refusé.", QString("token_expired"), 401)));
        else
            runSync(m_h->controller.changeTerminal());
        // A sign-in waits for the running flush to end before it sends the queue itself.
        std::optional<QCoro::Task<>> signingIn;
        if (ending.endsWith("login")) {
            m_h->store.setValue("waiter_terminal_token", "t");
            // Staff member 6 signs in next. That sign-in sends the queue itself, but b and c
            // belong to staff member 5, so nothing more goes out.
            m_h->api.answer("login", jsonObject(R"({"token": "next-shift", "waiter": {"id": 6, "name": "Nadia"}})"));
            QJsonObject next = restaurant();
            next.insert("waiter", jsonObject(R"({"id": 6, "name": "Nadia", "role": "waiter"})"));
            m_h->api.answer("bootstrap", next);
            signingIn.emplace(m_h->controller.login(QString("2222")));
        }
        m_h->api.release("createOrder");
        runSync(std::move(flushing));
        if (signingIn) {
            runSync(std::move(*signingIn));
            QCOMPARE(state().phase, AppPhase::Ready);
        }

        // Only the one create made before the ending reached the backend.
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), QStringList{"a"});
        QStringList queuedUuids;
        for (const QJsonObject &entry : queue())
            queuedUuids.append(entry.value("client_uuid").toString());
        QCOMPARE(queuedUuids, left);
        // Nothing of the ended flush reached the entries.
        for (const QJsonObject &entry : queue())
            QVERIFY(!entry.contains("server_id"));
    }

    // Paying an order that a flush has already sent records nothing and says so, with the
    // backend's id of the order: the payment sheet then pays it online.
    void payingAnOrderThatWasSent_data()
    {
        QTest::addColumn<QString>("before"); // what happened to the queued order
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<qint64>("sentId"); // -1: none known
        // Still queued, the payment is recorded on the entry. After a flush answered with id 70 no
        // entry is left, so nothing is recorded and 70 is handed back. An answer without an id
        // leaves nothing to hand back.
        QTest::newRow("still queued") << "" << true << qint64(-1);
        QTest::newRow("sent by a flush") << "flush" << false << qint64(70);
        QTest::newRow("sent, answer without id") << "flush without id" << false << qint64(-1);
    }
    void payingAnOrderThatWasSent()
    {
        QFETCH(QString, before);
        QFETCH(bool, recorded);
        QFETCH(qint64, sentId);
        const WaiterOrder order = sendOffline(requestLines(R"([{"item_id": 100}])"), 2);
        if (before == "flush") {
            m_h->api.answer("createOrder", jsonObject(R"({"id": 70})"));
            flush();
        } else if (before == "flush without id") {
            m_h->api.answer("createOrder", QJsonObject());
            flush();
        }
        const QList<WaiterTable> tablesBefore = state().tables;

        const PendingPaymentOutcome outcome = runSync(m_h->controller.payPendingOrder(order, "cash"));
        QCOMPARE(outcome.recorded, recorded);
        QCOMPARE(outcome.sentOrderId.value_or(-1), sentId);
        // In no row does paying here call the backend.
        QVERIFY(!m_h->api.calls().contains("payOrder"));
        if (recorded) {
            QCOMPARE(queue().first().value("payment_method"), QJsonValue("cash"));
            // Recording the payment frees Terrasse, the table the order was sent to.
            QCOMPARE(state().tables.at(1).status, QStringLiteral("free"));
        } else {
            // Nothing queued again, and the floor plan left as it was.
            QVERIFY(queue().isEmpty());
            QCOMPARE(state().tables, tablesBefore);
        }
    }

    // ---- Queued orders on the floor plan ----

    void paidQueuedOrderFreesItsTable()
    {
        const WaiterOrder order = sendOffline(requestLines(R"([{"item_id": 100}])"), 2);
        // Terrasse lists backend order 900, then the queued order's local id.
        QCOMPARE(openOrderIds(state().tables.at(1)), (QList<qint64>{900, order.id}));
        QVERIFY(runSync(m_h->controller.payPendingOrder(order, "cash")).recorded);

        // Freed although the backend's order 900 is still open on it.
        QCOMPARE(state().tables.at(1).status, QStringLiteral("free"));
        QCOMPARE(openOrderIds(state().tables.at(1)), QList<qint64>{900});
        QCOMPARE(queue().first().value("payment_method"), QJsonValue("cash"));
        // The entry stays queued, now paid, so it still counts as pending.
        QCOMPARE(state().pendingCount, 1);
        // The next bootstrap does not lay it over its table again.
        signIn();
        QCOMPARE(openOrderIds(state().tables.at(1)), QList<qint64>{900});
    }

    void payingAnOrderWithoutUuidFails()
    {
        WaiterOrder order;
        order.id = -5;
        // An order without a client uuid matches no queued entry. The failure carries a message
        // only, with no status or code.
        const auto failure = runSyncExpecting<ApiException>(m_h->controller.payPendingOrder(order, "cash"));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Commande hors ligne inconnue."));
        QVERIFY(!failure->statusCode());
        QVERIFY(!failure->code());
    }

    void withPendingOrders_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QList<qint64>>("terrasse"); // open order ids of table 2 afterwards
        QTest::addColumn<QString>("status");
        // An own, unpaid entry with a table on the plan is added to that table's open orders and
        // makes it occupied, unless its local id is already listed (900). Entries that are paid,
        // have no table, belong to another or no staff member, or name a table off the plan leave
        // the table reserved.
        QTest::newRow("laid over its table")
            << queued("a", {{"table_id", 2}, {"local_id", -7}}) << QList<qint64>{900, -7} << "occupied";
        QTest::newRow("already shown") << queued("a", {{"table_id", 2}, {"local_id", 900}}) << QList<qint64>{900}
                                       << "reserved";
        QTest::newRow("paid while queued")
            << queued("a", {{"table_id", 2}, {"payment_method", "cash"}}) << QList<qint64>{900} << "reserved";
        QTest::newRow("without table") << queued("a", {{"local_id", -7}}) << QList<qint64>{900} << "reserved";
        QTest::newRow("another staff member's")
            << queued("a", {{"table_id", 2}, {"waiter_id", 6}}) << QList<qint64>{900} << "reserved";
        // Nobody's, so nobody's floor plan.
        QJsonObject anonymous = queued("a", {{"table_id", 2}, {"local_id", -7}});
        anonymous.remove("waiter_id");
        QTest::newRow("no staff member") << anonymous << QList<qint64>{900} << "reserved";
        QTest::newRow("a table not on the plan") << queued("a", {{"table_id", 99}}) << QList<qint64>{900} << "reserved";
        QJsonObject bare = queued("a", {{"table_id", 2}});
        bare.remove("local_id");
        bare.remove("items_count");
        // A missing local id or count reads as 0, so the summary is id 0 with 0 items.
        QTest::newRow("no local id or count") << bare << QList<qint64>{900, 0} << "occupied";
        // Numbers out of range count as absent.
        QTest::newRow("staff member out of range: not shown")
            << queued("a", {{"table_id", 2}, {"local_id", -7}, {"waiter_id", 1e19}}) << QList<qint64>{900}
            << "reserved";
        // 1e19 is beyond any qint64, so a staff member of 1e19 hides the entry, a table of 1e19
        // places it nowhere, and a local id of 1e19 becomes 0. A count of 3e9 is above the largest
        // 32-bit int, 2147483647, so it becomes 0.
        QTest::newRow("table out of range: none")
            << queued("a", {{"table_id", 1e19}, {"local_id", -7}}) << QList<qint64>{900} << "reserved";
        QTest::newRow("local id out of range: 0")
            << queued("a", {{"table_id", 2}, {"local_id", 1e19}}) << QList<qint64>{900, 0} << "occupied";
        QJsonObject hugeCount = queued("a", {{"table_id", 2}, {"local_id", -7}, {"items_count", 3e9}});
        QTest::newRow("count beyond 32 bits: 0") << hugeCount << QList<qint64>{900, -7} << "occupied";
    }
    void withPendingOrders()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QList<qint64>, terrasse);
        QFETCH(QString, status);
        QList<WaiterTable> tables = state().tables;
        // Table 2 starts reserved, so a row can tell whether laying the entry over it changed its
        // status.
        tables[1].status = QStringLiteral("reserved");
        const QList<WaiterTable> laid = m_h->controller._withPendingOrders(tables, {entry});
        QCOMPARE(openOrderIds(laid.at(1)), terrasse);
        QCOMPARE(laid.at(1).status, status);
        QCOMPARE(laid.at(0), tables.at(0));
        QCOMPARE(laid.at(2), tables.at(2));
        // When the entry was laid, the summary's item count is the entry's items_count as countAt
        // reads it, or 0.
        if (terrasse.size() == 2)
            QCOMPARE(laid.at(1).openOrders.last().itemsCount, QueuedOrder::countAt(entry, "items_count").value_or(0));
    }

    // ---- Orders kept for their staff member ----

    // The orders a staff member queued wait for that person: another one's sign-in does not
    // send them, the same person's does, once.
    void keptOrdersGoOutWithTheirStaffMember()
    {
        putQueue({queued("a"), queued("b")});
        // The sign-out goes on although the backend does not answer it, and the queue survives.
        m_h->api.fail("logout", noAnswer());
        runSync(m_h->controller.logout());
        QCOMPARE(queue().size(), 2);
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->api.answer("createOrder", jsonObject(R"({"id": 80})"));

        m_h->api.answer("login", jsonObject(R"({"token": "other", "waiter": {"id": 6, "name": "Nadia"}})"));
        QJsonObject other = restaurant();
        other.insert("waiter", jsonObject(R"({"id": 6, "name": "Nadia", "role": "waiter"})"));
        m_h->api.answer("bootstrap", other);
        runSync(m_h->controller.login(QString("2222")));
        QCOMPARE(state().phase, AppPhase::Ready);
        QVERIFY(m_h->api.callsTo("createOrder").isEmpty());
        // Staff member 6 signs in, and none of the queued orders are theirs to send or count.
        QCOMPARE(state().pendingCount, 0); // none of hers
        runSync(m_h->controller.logout());

        m_h->api.answer("login", jsonObject(R"({"token": "again", "waiter": {"id": 5, "name": "Samir"}})"));
        m_h->api.answer("bootstrap", restaurant());
        // Staff member 5 signs in again, and the sign-in itself sends a and b, each once.
        runSync(m_h->controller.login(QString("1111")));
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), (QStringList{"a", "b"}));
        QVERIFY(queue().isEmpty());
        // A later flush sends nothing again.
        flush();
        QCOMPARE(m_h->api.callsTo("createOrder").size(), 2);
    }

    // A manager sees what is kept for others (whatever their marking) and sends it under the
    // manager's own session, or discards it; a waiter can do neither.
    void managerDealsWithKeptOrders_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("left");
        // The queue holds a (own), b (6), c (7) and d (no staff member). A manager either sends b,
        // c and d under the manager's session or discards those 3, and a stays either way. A
        // waiter can do neither, so all 4 stay.
        QTest::newRow("manager sends") << "manager"
                                       << "send" << QStringList{"b", "c", "d"} << 1;
        QTest::newRow("manager discards") << "manager"
                                          << "discard" << QStringList{} << 1;
        QTest::newRow("waiter sends nothing") << "waiter"
                                              << "send" << QStringList{} << 4;
        QTest::newRow("waiter discards nothing") << "waiter"
                                                 << "discard" << QStringList{} << 4;
    }
    void managerDealsWithKeptOrders()
    {
        QFETCH(QString, role);
        QFETCH(QString, choice);
        QFETCH(QStringList, sent);
        QFETCH(int, left);
        QJsonObject document = restaurant();
        document.insert("waiter", QJsonObject{{"id", 5}, {"name", "Samir"}, {"role", role}});
        runSync(m_h->controller._applyBootstrap(document, true));
        QJsonObject nobody = queued("d", {{"total", 3.0}});
        nobody.remove("waiter_id");
        putQueue({queued("a"), queued("b", {{"waiter_id", 6}, {"waiter_name", "Nadia"}, {"total", 12.5}}),
                  queued("c", {{"waiter_id", 7}}), nobody});

        // Kept orders are the three entries not staff member 5's, in queue order, with name, total
        // and creation time as stored; d has no waiter id.
        const QList<QueuedOrder::KeptOrder> kept = runSync(m_h->controller.keptOrders());
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept.at(0).waiterName, QStringLiteral("Nadia"));
        QCOMPARE(kept.at(0).total, 12.5);
        QCOMPARE(kept.at(0).createdAt, std::optional<QString>("2024-05-01T11:00:00.000Z"));
        QCOMPARE(kept.at(1).waiterId, std::optional<qint64>(7));
        QVERIFY(!kept.at(2).waiterId);

        m_h->api.answer("createOrder", jsonObject(R"({"id": 81})"));
        if (choice == "send") {
            runSync(m_h->controller.sendKeptOrders());
        } else {
            const int discarded = runSync(m_h->controller.discardKeptOrders());
            QCOMPARE(discarded, role == "manager" ? 3 : 0);
        }
        QCOMPARE(clientUuidsOf(m_h->api.callsTo("createOrder")), sent);
        QCOMPARE(queue().size(), left);
        if (role == "manager")
            QCOMPARE(queue().first().value("client_uuid").toString(), QStringLiteral("a")); // own: untouched
    }

    // Before leaving, the staff member's orders are tried once more; what is left is counted.
    void sendingBeforeLeaving_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("backendAnswers");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("requests");
        // a and b are own and c is staff member 6's. Answered: two creates and 0 left. Backend
        // away: the first create fails, the attempt stops there and 2 are left. Offline: no
        // request at all. The returned number counts only the own entries left.
        QTest::newRow("sent") << true << true << 0 << 2;
        QTest::newRow("backend away") << true << false << 2 << 1;
        QTest::newRow("offline: not tried") << false << true << 2 << 0;
    }
    void sendingBeforeLeaving()
    {
        QFETCH(bool, online);
        QFETCH(bool, backendAnswers);
        QFETCH(int, left);
        QFETCH(int, requests);
        putQueue({queued("a"), queued("b"), queued("c", {{"waiter_id", 6}})});
        if (!online)
            goOffline();
        if (backendAnswers)
            m_h->api.answer("createOrder", jsonObject(R"({"id": 80})"));
        else
            m_h->api.fail("createOrder", noAnswer());
        QCOMPARE(runSync(m_h->controller.sendQueuedOrdersBeforeLeaving()), left);
        QCOMPARE(m_h->api.callsTo("createOrder").size(), requests);
        QCOMPARE(queue().size(), left + 1); // the other's stays in any case
    }

    // ---- Order lists ----

    void onlineListIsCached()
    {
        m_h->api.answer("orders",
                        QJsonDocument::fromJson(R"([{"id": 9, "reference": "A-9", "status": "sent"},
                                                              {"id": 10, "table": {"name": "Terrasse"}}])")
                            .array());
        // The scope and staff id go out as the orders call's arguments, and the parsed orders are
        // cached as their JSON.
        const QList<WaiterOrder> orders = runSync(m_h->controller.fetchOrders("all", 5));
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders.at(1).tableName, std::optional<QString>("Terrasse"));
        QCOMPARE(m_h->api.lastArguments("orders"), (QVariantMap{{"scope", "all"}, {"waiter_id", qint64(5)}}));
        const Entries cached = runSync(m_h->offline.cachedOrders());
        QCOMPARE(cached, (Entries{orders.at(0).toJson(), orders.at(1).toJson()}));
    }

    void listWithoutBackend_data()
    {
        QTest::addColumn<bool>("offline"); // else: online, but no answer
        QTest::newRow("offline") << true;
        QTest::newRow("no answer") << false;
    }
    void listWithoutBackend()
    {
        QFETCH(bool, offline);
        const WaiterOrder cachedOrder = WaiterOrder::fromJson(jsonObject(R"({"id": 9, "reference": "A-9"})"));
        // The cache holds one readable order and one whose id is a string, which the list drops.
        const QList<OrderedJson> cache{cachedOrder.toOrderedJson(), jsonObject(R"({"id": "unreadable"})")};
        runSync(m_h->offline.cacheOrders(cache));
        putQueue({queued("a", {{"table_id", 2}, {"local_id", -7}, {"note", "Vite"}, {"total", 12.5}}),
                  queued("b", {{"waiter_id", 6}}), queued("c", {{"payment_method", "cash"}})});
        if (offline)
            goOffline();
        else
            m_h->api.fail("orders", sendingNoAnswer());

        // Offline or unanswered, the list is built from the queue and the cache. b belongs to
        // staff member 6 and is left out.
        const QList<WaiterOrder> orders = runSync(m_h->controller.fetchOrders("me"));
        QCOMPARE(m_h->api.calls().contains("orders"), !offline);
        QCOMPARE(state().online, !offline); // a failed list does not change it
        QCOMPARE(orders.size(), 3);         // a, c, then the readable cached order
        const WaiterOrder &first = orders.at(0);
        // Entry a shows with its local id -7, its reference as both references, table 2's name,
        // and its line priced from the menus at 4.5.
        QCOMPARE(first.id, -7);
        QCOMPARE(first.reference, QStringLiteral("SWAIT-a"));
        QCOMPARE(first.localReference, std::optional<QString>("SWAIT-a"));
        QCOMPARE(first.clientUuid, std::optional<QString>("a"));
        QCOMPARE(first.status, QStringLiteral("pending"));
        QCOMPARE(first.paymentStatus, QStringLiteral("unpaid"));
        QCOMPARE(first.total, 12.5);
        QCOMPARE(first.itemsCount, 1);
        QCOMPARE(first.note, std::optional<QString>("Vite"));
        QCOMPARE(first.createdAt, std::optional<QString>("2024-05-01T11:00:00.000Z"));
        QCOMPARE(first.tableName, std::optional<QString>("Terrasse"));
        QCOMPARE(first.waiterName, std::optional<QString>("Samir"));
        // The lines the entry holds, priced from the menus (the receipt of a queued order lists them).
        QCOMPARE(first.items, Lines{line(100, "Thé", 1, 4.5)});
        QCOMPARE(orders.at(1).clientUuid, std::optional<QString>("c"));
        QCOMPARE(orders.at(1).paymentStatus, QStringLiteral("paid"));
        QCOMPARE(orders.at(2), cachedOrder);
    }

    void listFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("phase");
        // A refusal or a 401 propagates instead of falling back to the cache, which stays as it
        // was; the 401 also signs the terminal out.
        QTest::newRow("refused") << 403 << int(AppPhase::Ready);
        QTest::newRow("unauthorized") << 401 << int(AppPhase::Login);
    }
    void listFailures()
    {
        QFETCH(int, status);
        QFETCH(int, phase);
        const QList<OrderedJson> cache{jsonObject(R"({"id": 9})")};
        runSync(m_h->offline.cacheOrders(cache));
        m_h->api.fail("orders", ApiException("Interdit.", QString("forbidden"), status));
        const auto failure = runSyncExpecting<ApiException>(m_h->controller.fetchOrders("all"));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
        QCOMPARE(int(state().phase), phase);
        QCOMPARE(runSync(m_h->offline.cachedOrders()).size(), 1);
    }

    // ---- Kiosk orders ----

    void kioskOrders()
    {
        m_h->api.answer("kioskOrders",
                        QJsonDocument::fromJson(R"([{"id": 31, "channel": "kiosk", "pickup_number": 4}])").array());
        const QList<WaiterOrder> orders = runSync(m_h->controller.fetchKioskOrders());
        QCOMPARE(orders.size(), 1);
        QVERIFY(orders.first().isKiosk());
        QCOMPARE(orders.first().pickupNumber, std::optional<int>(4));

        // Confirming a kiosk order sends the order id and the table it is placed on.
        m_h->api.answer("confirmKioskOrder", jsonObject(R"({"id": 31, "channel": "kiosk", "status": "confirmed"})"));
        const WaiterOrder confirmed = runSync(m_h->controller.confirmKioskOrder(31, 2));
        QCOMPARE(confirmed.status, QStringLiteral("confirmed"));
        QCOMPARE(m_h->api.lastArguments("confirmKioskOrder"),
                 (QVariantMap{{"order_id", qint64(31)}, {"table_id", qint64(2)}}));

        // A server error is not softened: fetchKioskOrders throws.
        m_h->api.fail("kioskOrders", ApiException("Erreur.", std::nullopt, 500));
        QVERIFY(runSyncExpecting<ApiException>(m_h->controller.fetchKioskOrders()));
    }

    void kioskListIsEmptyOffline()
    {
        m_h->api.answer("kioskOrders", QJsonDocument::fromJson(R"([{"id": 31}])").array());
        // Offline, the kiosk list is empty and the backend is never asked, even though an answer
        // is set.
        goOffline();
        QVERIFY(runSync(m_h->controller.fetchKioskOrders()).isEmpty());
        QVERIFY(!m_h->api.calls().contains("kioskOrders"));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestOrderSending)
#include "test_order_sending.moc"
