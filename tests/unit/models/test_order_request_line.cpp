// An order line as the terminal sends it and reads it back from the offline queue: read once,
// checked, or refused whole.
#include "guarded_test_main.h"
#include "models/order_request_line.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using RequestLines = QList<OrderRequestLine>;

class TestOrderRequestLine : public QObject
{
    Q_OBJECT

private slots:
    // QJsonObject keeps its keys sorted, so the compact text lists item_id, options, quantity
    // whatever order toJson inserts them in.
    void writesTheKeysTheBackendReads()
    {
        const OrderRequestLine line{.itemId = 102, .quantity = 2, .optionIds = {1, 2}};
        QCOMPARE(QJsonDocument(line.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"item_id":102,"options":[1,2],"quantity":2})"));
        QCOMPARE(OrderRequestLine::fromJson(line.toJson()), std::optional<OrderRequestLine>(line));
        // A line built with only an item id writes quantity 1 and an empty options array.
        const OrderRequestLine bare{.itemId = 101};
        QCOMPARE(QJsonDocument(bare.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"item_id":101,"options":[],"quantity":1})"));
    }

    void readsOnlyWhatTheTerminalWrites_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("itemId");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QList<qint64>>("options");

        // Rows that must be refused fill the remaining columns with zeros, which the test never
        // fetches.
        const QList<qint64> none;
        QTest::newRow("as written") << QByteArray(R"({"item_id":7,"quantity":3,"options":[4,5]})") << true << qint64(7)
                                    << 3 << QList<qint64>{4, 5};
        QTest::newRow("quantity absent: one") << QByteArray(R"({"item_id":7})") << true << qint64(7) << 1 << none;
        // Quantity is accepted from 1 to 999. The rows for 0 and 1000 below are both refused.
        QTest::newRow("the most a line takes")
            << QByteArray(R"({"item_id":7,"quantity":999})") << true << qint64(7) << 999 << none;
        // 9007199254740991 is 2^53 - 1, the largest integer a double holds exactly, and it reads
        // back unchanged.
        QTest::newRow("a large item id") << QByteArray(R"({"item_id":9007199254740991})") << true
                                         << qint64(9007199254740991) << 1 << none;
        QTest::newRow("not an object") << QByteArray("7") << false << qint64(0) << 0 << none;
        QTest::newRow("no item id") << QByteArray(R"({"quantity":2})") << false << qint64(0) << 0 << none;
        QTest::newRow("item id as text") << QByteArray(R"({"item_id":"7"})") << false << qint64(0) << 0 << none;
        // An id far outside the qint64 range refuses the line rather than being clamped.
        QTest::newRow("item id out of range") << QByteArray(R"({"item_id":-1e30})") << false << qint64(0) << 0 << none;
        QTest::newRow("fractional item id") << QByteArray(R"({"item_id":7.5})") << false << qint64(0) << 0 << none;
        QTest::newRow("quantity zero") << QByteArray(R"({"item_id":7,"quantity":0})") << false << qint64(0) << 0
                                       << none;
        QTest::newRow("quantity above the most")
            << QByteArray(R"({"item_id":7,"quantity":1000})") << false << qint64(0) << 0 << none;
        // 3e9 is whole and under 1e19 but beyond a 32-bit int, and it is refused.
        QTest::newRow("quantity beyond 32 bits")
            << QByteArray(R"({"item_id":7,"quantity":3e9})") << false << qint64(0) << 0 << none;
        QTest::newRow("quantity out of range")
            << QByteArray(R"({"item_id":7,"quantity":1e19})") << false << qint64(0) << 0 << none;
        QTest::newRow("fractional quantity")
            << QByteArray(R"({"item_id":7,"quantity":1.5})") << false << qint64(0) << 0 << none;
        // A null quantity refuses the line, while an absent quantity gives 1.
        QTest::newRow("quantity null") << QByteArray(R"({"item_id":7,"quantity":null})") << false << qint64(0) << 0
                                       << none;
        QTest::newRow("options not a list")
            << QByteArray(R"({"item_id":7,"options":5})") << false << qint64(0) << 0 << none;
        // One bad option id refuses the whole line, even though the next option is valid.
        QTest::newRow("option id out of range")
            << QByteArray(R"({"item_id":7,"options":[1e19,1]})") << false << qint64(0) << 0 << none;
        QTest::newRow("fractional option id")
            << QByteArray(R"({"item_id":7,"options":[1.5]})") << false << qint64(0) << 0 << none;
        QTest::newRow("option id as text")
            << QByteArray(R"({"item_id":7,"options":["1"]})") << false << qint64(0) << 0 << none;
    }
    void readsOnlyWhatTheTerminalWrites()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        // Wrapping the text in brackets lets a bare scalar such as 7 parse, because
        // QJsonDocument::fromJson needs an array or object at the top level. The first element
        // then gives the value in any JSON type.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().first();
        const std::optional<OrderRequestLine> line = OrderRequestLine::fromJson(value);
        QCOMPARE(line.has_value(), reads);
        // A refused row ends here, and its remaining columns are never fetched.
        if (!reads)
            return;
        QFETCH(qint64, itemId);
        QFETCH(int, quantity);
        QFETCH(QList<qint64>, options);
        QCOMPARE(line->itemId, itemId);
        QCOMPARE(line->quantity, quantity);
        QCOMPARE(line->optionIds, options);
    }

    // An order is read whole or not at all: one bad line refuses the list.
    void aListReadsWholeOrNotAtAll()
    {
        const QJsonArray good = toJsonArray({{.itemId = 1, .quantity = 2}, {.itemId = 3, .optionIds = {4}}});
        QCOMPARE(
            orderRequestLinesOf(good),
            std::optional<RequestLines>(RequestLines{{.itemId = 1, .quantity = 2}, {.itemId = 3, .optionIds = {4}}}));
        QJsonArray bad = good;
        // A single line with a text item id, appended after two valid lines, refuses the whole
        // list.
        bad.append(QJsonObject{{"item_id", "x"}});
        QCOMPARE(orderRequestLinesOf(bad), std::nullopt);
        // An empty array reads as an empty list, not as a refusal.
        QCOMPARE(orderRequestLinesOf(QJsonArray()), std::optional<RequestLines>(RequestLines{}));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestOrderRequestLine)
#include "test_order_request_line.moc"
