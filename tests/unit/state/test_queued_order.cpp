// The queue entries read as plain JSON: lenient readers whose out-of-range numbers count as
// absent, ownership, and the overlay of queued orders on the floor plan.
#include "guarded_test_main.h"
#include "json_text.h"
#include "state/queued_order.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Builds one queued entry as the queue stores it. A negative local id marks an order not yet known
// to the backend. The waiter defaults to 5, the staff member the overlay tests sign in as, and the
// items count is fixed at 2 so tests can tell a queued order from an open one.
QJsonObject entryOn(qint64 tableId, qint64 localId, const QJsonValue &waiterId = 5)
{
    // The uuid is built from the negated local id, so each local id gets its own uuid; for
    // example, -7 gives "u7".
    return QJsonObject{{"client_uuid", QStringLiteral("u%1").arg(-localId)},
                       {"waiter_id", waiterId},
                       {"local_id", localId},
                       {"table_id", tableId},
                       {"items_count", 2}};
}

// Builds a floor-plan table whose open orders are the given ids, each with an items count of 1, as
// if the backend had already reported them.
WaiterTable table(qint64 id, const QString &name, QList<qint64> openIds = {})
{
    WaiterTable result;
    result.id = id;
    result.name = name;
    for (const qint64 openId : openIds)
        result.openOrders.append(OpenOrderSummary{.id = openId, .itemsCount = 1});
    return result;
}

// Keeps the ids in list order, so the tests can check positions as well as counts.
QList<qint64> openIds(const WaiterTable &table)
{
    QList<qint64> ids;
    for (const OpenOrderSummary &open : table.openOrders)
        ids.append(open.id);
    return ids;
}

} // namespace

class TestQueuedOrder : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds raw JSON text, the expected 64-bit reading and the expected int reading.
    // "9223372036854775807" fits qint64 but not int, so the count is absent. "3e9" is a real
    // within qint64, so it reads as 3000000000, but it is beyond int. "-7.9" truncates toward zero
    // to -7. A quoted "12" is not a number.
    void numbersAreReadInTheirRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("integer"); // "" for absent
        QTest::addColumn<QString>("count");
        QTest::newRow("integer") << QByteArray("12") << "12"
                                 << "12";
        QTest::newRow("real, truncated") << QByteArray("-7.9") << "-7"
                                         << "-7";
        QTest::newRow("1e19") << QByteArray("1e19") << ""
                              << "";
        QTest::newRow("-1e30") << QByteArray("-1e30") << ""
                               << "";
        QTest::newRow("largest integer") << QByteArray("9223372036854775807") << "9223372036854775807"
                                         << "";
        QTest::newRow("beyond 32 bits") << QByteArray("3e9") << "3000000000"
                                        << "";
        QTest::newRow("largest int") << QByteArray("2147483647") << "2147483647"
                                     << "2147483647";
        QTest::newRow("a text") << QByteArray("\"12\"") << ""
                                << "";
        QTest::newRow("null") << QByteArray("null") << ""
                              << "";
    }
    void numbersAreReadInTheirRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, integer);
        QFETCH(QString, count);
        // The raw text is spliced in under the key "k", so each reader sees the value exactly as
        // the JSON parser produced it.
        const QJsonObject json = jsonObject("{\"k\": " + value + "}");
        const std::optional<qint64> readInteger = QueuedOrder::integerAt(json, "k");
        const std::optional<int> readCount = QueuedOrder::countAt(json, "k");
        // An absent result maps to an empty string, so a single column checks both the value and
        // its absence.
        QCOMPARE(readInteger ? QString::number(*readInteger) : QString(), integer);
        QCOMPARE(readCount ? QString::number(*readCount) : QString(), count);
    }

    // An entry belongs to the signed-in staff member only when waiter_id reads as an in-range
    // integer equal to that id. The text "5" does not count, and neither does 1e19.
    void ownership_data()
    {
        QTest::addColumn<QJsonValue>("owner");
        QTest::addColumn<std::optional<qint64>>("signedIn");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("same staff member") << QJsonValue(5) << std::optional<qint64>(5) << true;
        QTest::newRow("another staff member") << QJsonValue(6) << std::optional<qint64>(5) << false;
        // An entry nobody can be named for is sent by no one's token; a manager deals with it.
        QTest::newRow("nobody signed in") << QJsonValue(6) << std::optional<qint64>() << false;
        QTest::newRow("no owner") << QJsonValue() << std::optional<qint64>(5) << false;
        QTest::newRow("owner out of range") << QJsonValue(1e19) << std::optional<qint64>(5) << false;
        QTest::newRow("owner as text") << QJsonValue("5") << std::optional<qint64>(5) << false;
    }
    void ownership()
    {
        QFETCH(QJsonValue, owner);
        QFETCH(std::optional<qint64>, signedIn);
        QFETCH(bool, belongs);
        // A default QJsonValue is null, not undefined, so the "no owner" row stores waiter_id as
        // null rather than leaving the key out. belongsTo must therefore treat a null waiter_id as
        // no owner.
        QJsonObject entry{{"client_uuid", "a"}};
        if (!owner.isUndefined())
            entry.insert("waiter_id", owner);
        QCOMPARE(QueuedOrder::belongsTo(entry, signedIn), belongs);
    }

    // Every queued order shows once on the table of its id (the first listed, as the order list
    // names it), whatever the length of the queue; an order already shown is not added.
    void overlayOfALongQueue()
    {
        // Local ids run from -1 to -20000. Even i go to table 1 and odd i go to table 3, so each
        // table receives 10000 entries.
        constexpr int kEntries = 20000;
        QList<QJsonObject> entries;
        for (int i = 1; i <= kEntries; ++i)
            entries.append(entryOn(i % 2 == 0 ? 1 : 3, -i));
        entries.append(entryOn(1, -2));        // shown already by an earlier entry
        entries.append(entryOn(1, 900));       // shown already by the backend
        entries.append(entryOn(1, -30000, 6)); // another staff member's
        entries.append(entryOn(42, -30001));   // a table not on the plan
        // Id 1 appears twice on the plan, and order 900 is already open on the first of those
        // tables.
        const QList<WaiterTable> tables{table(1, "Salle", {900}), table(2, "Bar"), table(3, "Terrasse"),
                                        table(1, "Salle bis")};
        // Staff member 5 is signed in, so the entry owned by staff member 6 is left out of the
        // overlay.
        const QList<WaiterTable> laid = QueuedOrder::withPendingOrders(tables, entries, 5);

        // The plan keeps its four tables; the entry for table 42 adds no table.
        QCOMPARE(laid.size(), 4);
        const QList<qint64> salle = openIds(laid.at(0));
        // Order 900 plus the 10000 even ids. The repeated -2, the repeated 900, staff member 6's
        // entry and table 42's entry add nothing.
        QCOMPARE(salle.size(), 1 + kEntries / 2);
        // The backend's orders stay first, and queued ones follow in queue order, from -2 down to
        // -20000.
        QCOMPARE(salle.first(), qint64(900));
        QCOMPARE(salle.at(1), qint64(-2));
        QCOMPARE(salle.last(), qint64(-kEntries));
        // A second table repeating that id is left as the backend sent it.
        QCOMPARE(laid.at(3), tables.at(3));
        QCOMPARE(laid.at(1), tables.at(1));
        QCOMPARE(openIds(laid.at(2)).size(), kEntries / 2);
        // A queued order's items count comes from the entry's items_count.
        QCOMPARE(laid.at(2).openOrders.first().itemsCount, 2);
    }

    // Queued entries become rows of the order list. Only the signed-in staff member's entries are
    // kept. The table name comes from the first table with the entry's id, the waiter name comes
    // from the profile, and the payment status is "paid" when payment_method is present.
    void queuedOrdersInTheOrderList()
    {
        WaiterProfile samir;
        samir.id = 5;
        samir.name = QStringLiteral("Samir");
        QJsonObject paid = entryOn(3, -8);
        paid.insert("payment_method", "cash");
        paid.insert("items_count", 3e9);
        const QList<QJsonObject> entries{entryOn(1, -7), entryOn(1, -9, 6), paid};
        const QList<WaiterOrder> orders = QueuedOrder::asWaiterOrders(
            entries, {table(1, "Salle"), table(3, "Terrasse"), table(1, "Autre salle")}, samir);
        // Entry -9 belongs to staff member 6, so only -7 and the paid entry remain, in queue
        // order.
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders.at(0).id, qint64(-7));
        QCOMPARE(orders.at(0).tableName, std::optional<QString>("Salle"));
        QCOMPARE(orders.at(0).paymentStatus, QStringLiteral("unpaid"));
        QCOMPARE(orders.at(0).waiterName, std::optional<QString>("Samir"));
        QCOMPARE(orders.at(1).tableName, std::optional<QString>("Terrasse"));
        QCOMPARE(orders.at(1).paymentStatus, QStringLiteral("paid"));
        QCOMPARE(orders.at(1).itemsCount, 0); // out of range reads as absent
    }
};

TAVELO_TEST_GUILESS_MAIN(TestQueuedOrder)
#include "test_queued_order.moc"
