// Orders and order lines: reading, writing with the documented key order, round trips.
#include "guarded_test_main.h"
#include "json_text.h"
#include "models/json_format_exception.h"
#include "models/order_line.h"
#include "models/waiter_order.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The keys of a compact JSON object text, in the order written.
QStringList writtenKeys(const QByteArray &text)
{
    // Each key is located by searching the text for the key in quotes followed by a colon, so the
    // list follows the written order rather than the object's own order. The first match wins.
    // That works because each top-level key is written before any nested key of the same name, as
    // "id" is in the order text. A key with no match gets position -1 and sorts to the front.
    const QJsonObject object = jsonObject(text);
    QList<std::pair<qsizetype, QString>> positions;
    for (const QString &key : object.keys())
        positions.append({text.indexOf("\"" + key.toUtf8() + "\":"), key});
    // The pairs sort by text position first. Ties cannot occur because each key found has its own
    // position.
    std::sort(positions.begin(), positions.end());
    QStringList keys;
    for (const auto &position : positions)
        keys.append(position.second);
    return keys;
}

OrderLine fullLine()
{
    OrderLine line;
    line.menuItemId = 100;
    line.name = QStringLiteral("Thé à la menthe");
    line.quantity = 3;
    line.unitPrice = 12.5;
    line.lineTotal = 37.5;
    line.options = {QStringLiteral("Sucre"), QStringLiteral("نعناع")};
    return line;
}

WaiterOrder fullOrder()
{
    WaiterOrder order;
    // 9007199254740993 is 2^53 + 1. A double would round it to 9007199254740992, so the round-trip
    // and shape checks catch any path that passes the id through a double.
    order.id = 9007199254740993; // beyond 2^53: stays exact
    order.reference = QStringLiteral("A-12");
    order.clientUuid = QStringLiteral("7d3c0e6e-8b8e-4f3a-9a53-2b7d7c1d9f10");
    order.serverReference = QStringLiteral("S-12");
    order.localReference = QStringLiteral("L-3");
    order.status = QStringLiteral("confirmed");
    order.paymentStatus = QStringLiteral("unpaid");
    // 0.1 + 0.2 is the double 0.30000000000000004. It needs 17 significant digits to come back
    // equal after writing and reading.
    order.total = 0.1 + 0.2;
    order.itemsCount = 2;
    order.note = QStringLiteral("Sans \"glace\"\n merci");
    order.createdAt = QStringLiteral("2024-05-01T12:30:00+01:00");
    order.tableName = QStringLiteral("Terrasse 4");
    order.waiterId = 7;
    order.waiterName = QStringLiteral("Samira");
    // A fully filled line next to a default line, so the items list mixes null and non-null
    // fields.
    order.items = {fullLine(), OrderLine()};
    order.channel = QStringLiteral("kiosk");
    order.confirmedAt = QStringLiteral("2024-05-01T12:31:00Z");
    order.pickupNumber = 42;
    order.kioskTerminalName = QStringLiteral("Borne 1");
    order.placeLabel = QStringLiteral("Sur place");
    return order;
}

// The documented key order of a written order, 19 keys. keyOrder compares the written order
// against it, orderDefaults builds an all-null object from it, and writtenShapes checks the key
// count against it.
const QStringList orderKeys = {
    "id",      "reference",    "client_uuid",   "server_reference", "local_reference", "status", "payment_status",
    "total",   "items_count",  "note",          "created_at",       "table",           "waiter", "items",
    "channel", "confirmed_at", "pickup_number", "kiosk_terminal",   "place_label"};
// The documented key order of a written order line, six keys, in the same order as the OrderLine
// aggregate fields used in the brace initialisers below.
const QStringList lineKeys = {"menu_item_id", "name", "quantity", "unit_price", "line_total", "options"};

} // namespace

class TestOrderJson : public QObject
{
    Q_OBJECT

private slots:
    void orderDefaults();
    void orderReadsAllFields();
    void orderNestedObjects_data();
    void orderNestedObjects();
    void orderIsKiosk_data();
    void orderIsKiosk();
    void lineReads_data();
    void lineReads();
    void readFailuresNameTheKey_data();
    void readFailuresNameTheKey();

    void roundTrip_data();
    void roundTrip();
    void lineRoundTrip_data();
    void lineRoundTrip();
    void keyOrder_data();
    void keyOrder();
    void emptyOrderText();
    void fullOrderText();
    void lineText();
    void writtenShapes();

    void copyWithItems_data();
    void copyWithItems();
};

void TestOrderJson::orderDefaults()
{
    // Reading an empty object must give exactly the default order, so every absent key leaves its
    // field at the default.
    const WaiterOrder order = WaiterOrder::fromJson({});
    QCOMPARE(order, WaiterOrder());
    QCOMPARE(order.id, 0);
    QCOMPARE(order.reference, QString());
    QCOMPARE(order.status, QString());
    QCOMPARE(order.paymentStatus, QString());
    QCOMPARE(order.total, 0.0);
    QCOMPARE(order.itemsCount, 0);
    QVERIFY(order.items.isEmpty());
    // Every optional field stays disengaged when its key is absent, rather than holding an empty
    // string or a zero.
    QVERIFY(!order.clientUuid && !order.serverReference && !order.localReference && !order.note && !order.createdAt
            && !order.tableName && !order.waiterId && !order.waiterName && !order.channel && !order.confirmedAt
            && !order.pickupNumber && !order.kioskTerminalName && !order.placeLabel);

    // Every key present with a null value must read the same as every key absent.
    QJsonObject allNull;
    for (const QString &key : orderKeys)
        allNull.insert(key, QJsonValue());
    QCOMPARE(WaiterOrder::fromJson(allNull), WaiterOrder());
}

void TestOrderJson::orderReadsAllFields()
{
    // The input is built to probe conversions. The id is negative, the total 24 is an integer, and
    // items_count 2.9 and pickup_number 12.5 are fractional. The nested table and terminal objects
    // carry an extra "id", and the unknown key "extra" must be ignored.
    const WaiterOrder order = WaiterOrder::fromJson(jsonObject(R"({
        "id": -3, "reference": "L-3", "client_uuid": "u-1", "server_reference": "S-1",
        "local_reference": "L-3", "status": "pending", "payment_status": "paid", "total": 24,
        "items_count": 2.9, "note": "vite", "created_at": "2024-05-01T12:30:00Z",
        "table": {"name": "T1", "id": 4}, "waiter": {"id": 7, "name": "Samira"},
        "items": [{"name": "Thé", "quantity": 2}],
        "channel": "kiosk", "confirmed_at": "2024-05-01T12:31:00Z", "pickup_number": 12.5,
        "kiosk_terminal": {"name": "Borne 1", "id": 2}, "place_label": "Emporter", "extra": 1
    })"));
    QCOMPARE(order.id, -3);
    QCOMPARE(order.reference, QStringLiteral("L-3"));
    QCOMPARE(order.clientUuid, QStringLiteral("u-1"));
    QCOMPARE(order.serverReference, QStringLiteral("S-1"));
    QCOMPARE(order.localReference, QStringLiteral("L-3"));
    QCOMPARE(order.status, QStringLiteral("pending"));
    QCOMPARE(order.paymentStatus, QStringLiteral("paid"));
    QCOMPARE(order.total, 24.0);
    // items_count 2.9 is read as 2: the fraction is dropped, not rounded.
    QCOMPARE(order.itemsCount, 2);
    QCOMPARE(order.note, QStringLiteral("vite"));
    QCOMPARE(order.createdAt, QStringLiteral("2024-05-01T12:30:00Z"));
    QCOMPARE(order.tableName, QStringLiteral("T1"));
    QCOMPARE(order.waiterId, qint64(7));
    QCOMPARE(order.waiterName, QStringLiteral("Samira"));
    QCOMPARE(order.items.size(), 1);
    QCOMPARE(order.items.at(0).name, QStringLiteral("Thé"));
    QCOMPARE(order.items.at(0).quantity, 2);
    QCOMPARE(order.channel, QStringLiteral("kiosk"));
    QCOMPARE(order.confirmedAt, QStringLiteral("2024-05-01T12:31:00Z"));
    // pickup_number 12.5 becomes 12, by the same dropping of the fraction.
    QCOMPARE(order.pickupNumber, 12);
    QCOMPARE(order.kioskTerminalName, QStringLiteral("Borne 1"));
    QCOMPARE(order.placeLabel, QStringLiteral("Emporter"));
}

void TestOrderJson::orderNestedObjects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("tableName");
    QTest::addColumn<std::optional<qint64>>("waiterId");
    QTest::addColumn<std::optional<QString>>("waiterName");
    QTest::addColumn<std::optional<QString>>("kioskTerminalName");

    using Text = std::optional<QString>;
    using Id = std::optional<qint64>;
    // A fractional waiter id 7.9 is read as 7. The name stays absent because the object has no
    // "name" key.
    QTest::newRow("waiter with only id 7.9")
        << QByteArray(R"({"waiter":{"id":7.9}})") << Text() << Id(7) << Text() << Text();
    QTest::newRow("waiter with only a name")
        << QByteArray(R"({"waiter":{"name":"Ali"}})") << Text() << Id() << Text("Ali") << Text();
    // When waiter is a text, a number or a list, both waiter fields stay absent and nothing is
    // thrown. Only a wrong type inside the nested object fails, as readFailuresNameTheKey shows.
    QTest::newRow("waiter as a text") << QByteArray(R"({"waiter":"Ali"})") << Text() << Id() << Text() << Text();
    QTest::newRow("waiter as a number") << QByteArray(R"({"waiter":7})") << Text() << Id() << Text() << Text();
    QTest::newRow("waiter as a list") << QByteArray(R"({"waiter":[{"id":7}]})") << Text() << Id() << Text() << Text();
    // Empty nested objects give absent fields, the same as the keys being missing.
    QTest::newRow("empty objects") << QByteArray(R"({"table":{},"waiter":{},"kiosk_terminal":{}})") << Text() << Id()
                                   << Text() << Text();
    // Table and terminal names are read only from an object's "name" key. A bare string there is
    // skipped.
    QTest::newRow("table and terminal as texts")
        << QByteArray(R"({"table":"T1","kiosk_terminal":"Borne"})") << Text() << Id() << Text() << Text();
    QTest::newRow("table and terminal as objects")
        << QByteArray(R"({"table":{"name":"T1"},"kiosk_terminal":{"name":"Borne"}})") << Text("T1") << Id() << Text()
        << Text("Borne");
    // Null inside the nested objects reads as absent, matching how top-level nulls are read.
    QTest::newRow("names null") << QByteArray(R"({"table":{"name":null},"waiter":{"id":null,"name":null}})") << Text()
                                << Id() << Text() << Text();
}

void TestOrderJson::orderNestedObjects()
{
    QFETCH(QByteArray, json);
    const WaiterOrder order = WaiterOrder::fromJson(jsonObject(json));
    QTEST(order.tableName, "tableName");
    QTEST(order.waiterId, "waiterId");
    QTEST(order.waiterName, "waiterName");
    QTEST(order.kioskTerminalName, "kioskTerminalName");
}

void TestOrderJson::orderIsKiosk_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("kiosk");
    QTest::newRow("kiosk") << QByteArray(R"({"channel":"kiosk"})") << true;
    QTest::newRow("waiter") << QByteArray(R"({"channel":"waiter"})") << false;
    QTest::newRow("no channel") << QByteArray(R"({})") << false;
    // The channel comparison is case-sensitive: "Kiosk" is not a kiosk order.
    QTest::newRow("capitals") << QByteArray(R"({"channel":"Kiosk"})") << false;
}

void TestOrderJson::orderIsKiosk()
{
    QFETCH(QByteArray, json);
    QTEST(WaiterOrder::fromJson(jsonObject(json)).isKiosk(), "kiosk");
}

void TestOrderJson::lineReads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<OrderLine>("expected");

    // Fields are menuItemId, name, quantity, unitPrice, lineTotal, options. A missing quantity
    // reads as 1.
    QTest::newRow("no quantity") << QByteArray(R"({"name":"Thé"})") << OrderLine{{}, "Thé", 1, {}, {}, {}};
    // A null quantity also gives the default line, whose quantity is 1, as lineText shows.
    QTest::newRow("null quantity") << QByteArray(R"({"quantity":null})") << OrderLine{};
    QTest::newRow("empty") << QByteArray("{}") << OrderLine{};
    // A zero quantity is kept as 0, not replaced by the default of 1.
    QTest::newRow("zero quantity") << QByteArray(R"({"quantity":0})") << OrderLine{{}, "", 0, {}, {}, {}};
    QTest::newRow("real quantity") << QByteArray(R"({"quantity":2.7})") << OrderLine{{}, "", 2, {}, {}, {}};
    // menu_item_id 100.5 drops to 100. Non-string options are turned into text, so 2 becomes "2"
    // and true becomes "true".
    QTest::newRow("all fields") << QByteArray(R"({"menu_item_id":100.5,"name":"Thé","quantity":3,"unit_price":12.5,)"
                                              R"("line_total":37.5,"options":["Sucre",2,true]})")
                                << OrderLine{100, "Thé", 3, 12.5, 37.5, {"Sucre", "2", "true"}};
}

void TestOrderJson::lineReads()
{
    QFETCH(QByteArray, json);
    QTEST(OrderLine::fromJson(jsonObject(json)), "expected");
}

void TestOrderJson::readFailuresNameTheKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    // Each type mismatch throws JsonFormatException. Its message gives the key path, the expected
    // JSON type and the type found.
    QTest::newRow("id as text") << QByteArray(R"({"id":"12"})") << "id: expected a number, got a string";
    QTest::newRow("total as text") << QByteArray(R"({"total":"12.50"})") << "total: expected a number, got a string";
    QTest::newRow("reference as number") << QByteArray(R"({"reference":12})")
                                         << "reference: expected a string, got a number";
    QTest::newRow("note as boolean") << QByteArray(R"({"note":false})") << "note: expected a string, got a boolean";
    QTest::newRow("pickup number as text")
        << QByteArray(R"({"pickup_number":"3"})") << "pickup_number: expected a number, got a string";
    // Keys inside nested objects are named with a dot after the parent key.
    QTest::newRow("waiter id as text") << QByteArray(R"({"waiter":{"id":"7"}})")
                                       << "waiter.id: expected a number, got a string";
    QTest::newRow("table name as number")
        << QByteArray(R"({"table":{"name":4}})") << "table.name: expected a string, got a number";
    QTest::newRow("terminal name as list")
        << QByteArray(R"({"kiosk_terminal":{"name":[]}})") << "kiosk_terminal.name: expected a string, got an array";
    QTest::newRow("items as object") << QByteArray(R"({"items":{}})") << "items: expected an array, got an object";
    // Array elements are named by index in brackets, and a key inside an element is appended after
    // a dot.
    QTest::newRow("line as text") << QByteArray(R"({"items":["Thé"]})") << "items[0]: expected an object, got a string";
    QTest::newRow("line quantity as text")
        << QByteArray(R"({"items":[{},{"quantity":"2"}]})") << "items[1].quantity: expected a number, got a string";
    QTest::newRow("line options as text")
        << QByteArray(R"({"items":[{"options":"Sucre"}]})") << "items[0].options: expected an array, got a string";
}

void TestOrderJson::readFailuresNameTheKey()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    // QFAIL runs only when fromJson returns without throwing. Any other exception type is not
    // caught here.
    try {
        (void)WaiterOrder::fromJson(jsonObject(json));
        QFAIL("read without failing");
    } catch (const JsonFormatException &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestOrderJson::roundTrip_data()
{
    QTest::addColumn<WaiterOrder>("order");

    // Each row must survive a write and read unchanged, whether fields are absent, present, empty
    // or at numeric limits.
    QTest::newRow("all absent") << WaiterOrder();
    QTest::newRow("all present") << fullOrder();

    // A locally created order: negative id, local reference only, and a whole-number total. As
    // emptyOrderText shows, a total of 0 is written without a decimal point and must still read
    // back as a double.
    WaiterOrder offline;
    offline.id = -1;
    offline.reference = QStringLiteral("L-1");
    offline.localReference = QStringLiteral("L-1");
    offline.clientUuid = QStringLiteral("u");
    offline.status = QStringLiteral("pending");
    offline.total = 12.0;
    offline.items = {OrderLine{5, "Eau", 1, 12.0, 12.0, {}}};
    offline.itemsCount = 1;
    QTest::newRow("offline, integral total") << offline;

    // Only the waiter id is set. The waiter is written as {"id":7,"name":null}, and the name must
    // come back absent.
    WaiterOrder waiterIdOnly;
    waiterIdOnly.waiterId = 7;
    QTest::newRow("waiter id only") << waiterIdOnly;

    WaiterOrder waiterNameOnly;
    waiterNameOnly.waiterName = QStringLiteral("Ali");
    waiterNameOnly.total = -4.75;
    QTest::newRow("waiter name only, negative total") << waiterNameOnly;

    // Optionals engaged with an empty string or a zero must stay engaged after the round trip,
    // distinct from the absent case.
    WaiterOrder emptyTexts;
    emptyTexts.tableName = QString();
    emptyTexts.note = QString();
    emptyTexts.kioskTerminalName = QString();
    emptyTexts.waiterName = QString();
    emptyTexts.pickupNumber = 0;
    QTest::newRow("present but empty texts") << emptyTexts;

    WaiterOrder odd;
    // Quotes, a backslash, a tab, the control character 0x01, accented and CJK letters, and an
    // emoji outside the Basic Multilingual Plane all need escaping or UTF-8 handling to survive.
    odd.reference = QStringLiteral("\"<\\>\"\t\x01 é 中 👍");
    odd.total = 1e-7;
    odd.items = {OrderLine(), fullLine(), OrderLine()};
    QTest::newRow("escapes and a small total") << odd;

    // The qint64 limits are not exactly representable as doubles, so they only survive if ids are
    // written and read as integers. The total has more digits than a double keeps and must still
    // parse back to the same double.
    WaiterOrder big;
    big.total = 123456789.123456789;
    big.id = std::numeric_limits<qint64>::min();
    big.waiterId = std::numeric_limits<qint64>::max();
    big.pickupNumber = std::numeric_limits<int>::min();
    QTest::newRow("extremes") << big;
}

void TestOrderJson::roundTrip()
{
    QFETCH(WaiterOrder, order);
    // The round trip through the object alone is checked first. Then come the round trip through
    // the written text, agreement between the text and the object, and a stable rewrite: text read
    // back and written again must be byte-identical.
    QCOMPARE(WaiterOrder::fromJson(order.toJson()), order);
    QCOMPARE(WaiterOrder::fromJson(jsonObject(order.toJsonBytes())), order);
    // The text and the object hold the same JSON.
    QCOMPARE(jsonObject(order.toJsonBytes()), order.toJson());
    // Writing again gives the same text.
    QCOMPARE(WaiterOrder::fromJson(jsonObject(order.toJsonBytes())).toJsonBytes(), order.toJsonBytes());
}

void TestOrderJson::lineRoundTrip_data()
{
    QTest::addColumn<OrderLine>("line");
    QTest::newRow("all absent") << OrderLine();
    QTest::newRow("all present") << fullLine();
    // An option that is an empty string must be kept in the list, not dropped.
    QTest::newRow("zero quantity, zero prices") << OrderLine{0, "", 0, 0.0, 0.0, {""}};
    // Negative ids, quantities and prices are accepted and preserved on a line.
    QTest::newRow("negative, fractional") << OrderLine{-5, "Remise", -1, -0.1, -0.1, {}};
}

void TestOrderJson::lineRoundTrip()
{
    QFETCH(OrderLine, line);
    QCOMPARE(OrderLine::fromJson(line.toJson()), line);
    QCOMPARE(OrderLine::fromJson(jsonObject(line.toJsonBytes())), line);
    QCOMPARE(jsonObject(line.toJsonBytes()), line.toJson());
}

void TestOrderJson::keyOrder_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("keys");
    // The empty order writes every key too, with nulls, so it must follow the same order as the
    // full one.
    QTest::newRow("empty order") << WaiterOrder().toJsonBytes() << orderKeys;
    QTest::newRow("full order") << fullOrder().toJsonBytes() << orderKeys;
    QTest::newRow("empty line") << OrderLine().toJsonBytes() << lineKeys;
    QTest::newRow("full line") << fullLine().toJsonBytes() << lineKeys;
}

void TestOrderJson::keyOrder()
{
    QFETCH(QByteArray, text);
    QTEST(writtenKeys(text), "keys");
}

void TestOrderJson::emptyOrderText()
{
    // Absent optionals are written as null, not omitted. Plain strings are written as "", items as
    // [], and a zero total as the integer 0.
    QCOMPARE(WaiterOrder().toJsonBytes(),
             QByteArray(R"({"id":0,"reference":"","client_uuid":null,"server_reference":null,)"
                        R"("local_reference":null,"status":"","payment_status":"","total":0,)"
                        R"("items_count":0,"note":null,"created_at":null,"table":null,)"
                        R"("waiter":null,"items":[],"channel":null,"confirmed_at":null,)"
                        R"("pickup_number":null,"kiosk_terminal":null,"place_label":null})"));
}

void TestOrderJson::fullOrderText()
{
    // The id, total and note are simplified so the expected text stays short. The total of 50
    // shows an integral total is written as 50.
    WaiterOrder order = fullOrder();
    order.id = 12;
    order.total = 50;
    order.note = QStringLiteral("vite");
    // With the waiter name reset but the id kept, the waiter is still written as an object with
    // "name":null.
    order.waiterName.reset();
    order.items = {fullLine()};
    order.itemsCount = 1;
    QCOMPARE(order.toJsonBytes(),
             QByteArray(R"({"id":12,"reference":"A-12",)"
                        R"("client_uuid":"7d3c0e6e-8b8e-4f3a-9a53-2b7d7c1d9f10",)"
                        R"("server_reference":"S-12","local_reference":"L-3","status":"confirmed",)"
                        R"("payment_status":"unpaid","total":50,"items_count":1,"note":"vite",)"
                        R"("created_at":"2024-05-01T12:30:00+01:00","table":{"name":"Terrasse 4"},)"
                        R"("waiter":{"id":7,"name":null},)"
                        R"("items":[{"menu_item_id":100,"name":"Thé à la menthe","quantity":3,)"
                        R"("unit_price":12.5,"line_total":37.5,"options":["Sucre","نعناع"]}],)"
                        R"("channel":"kiosk","confirmed_at":"2024-05-01T12:31:00Z",)"
                        R"("pickup_number":42,"kiosk_terminal":{"name":"Borne 1"},)"
                        R"("place_label":"Sur place"})"));
}

void TestOrderJson::lineText()
{
    // A default line writes quantity 1, nulls for the absent id and prices, and an empty options
    // array.
    QCOMPARE(OrderLine().toJsonBytes(),
             QByteArray(R"({"menu_item_id":null,"name":"","quantity":1,"unit_price":null,)"
                        R"("line_total":null,"options":[]})"));
}

void TestOrderJson::writtenShapes()
{
    WaiterOrder order;
    order.total = 12.0;
    order.waiterId = 7;
    QJsonObject json = order.toJson();
    QCOMPARE(json.keys().size(), orderKeys.size());
    // The total is a double in the JSON object even when it holds the integral value 12.0.
    QVERIFY(json.value("total").isDouble());
    QCOMPARE(json.value("total").toDouble(), 12.0);
    QCOMPARE(json.value("waiter"), QJsonValue(QJsonObject{{"id", 7}, {"name", QJsonValue()}}));
    // Absent nested objects are written as null, not as empty objects.
    QVERIFY(json.value("table").isNull());
    QVERIFY(json.value("kiosk_terminal").isNull());
    QVERIFY(json.value("note").isNull());
    QCOMPARE(json.value("items"), QJsonValue(QJsonArray()));

    order = fullOrder();
    json = order.toJson();
    QCOMPARE(json.value("table"), QJsonValue(QJsonObject{{"name", "Terrasse 4"}}));
    QCOMPARE(json.value("kiosk_terminal"), QJsonValue(QJsonObject{{"name", "Borne 1"}}));
    QCOMPARE(json.value("waiter"), QJsonValue(QJsonObject{{"id", 7}, {"name", "Samira"}}));
    QCOMPARE(json.value("items").toArray().size(), 2);
    QCOMPARE(json.value("items").toArray().at(0), QJsonValue(fullLine().toJson()));
    // toInteger returns 2^53 + 1 exactly, so the id is kept as an integer in the QJsonValue rather
    // than converted to double.
    QCOMPARE(json.value("id").toInteger(), 9007199254740993);
}

void TestOrderJson::copyWithItems_data()
{
    QTest::addColumn<QList<OrderLine>>("lines");
    QTest::addColumn<int>("itemsCount");

    OrderLine three = fullLine();
    three.quantity = 3;
    // itemsCount counts lines, not quantities: two lines of quantity 3 give 2, not 6.
    QTest::newRow("two lines of quantity 3") << QList<OrderLine>{three, three} << 2;
    QTest::newRow("no lines") << QList<OrderLine>{} << 0;
    // A single default line still counts as one item.
    QTest::newRow("one line") << QList<OrderLine>{OrderLine()} << 1;
}

void TestOrderJson::copyWithItems()
{
    QFETCH(QList<OrderLine>, lines);
    QFETCH(int, itemsCount);
    const WaiterOrder order = fullOrder();
    const WaiterOrder copy = order.copyWithItems(lines);
    QCOMPARE(copy.items, lines);
    QCOMPARE(copy.itemsCount, itemsCount);

    // Apart from the items and their count, the copy must equal the source in every field.
    WaiterOrder expected = order;
    expected.items = lines;
    expected.itemsCount = itemsCount;
    QCOMPARE(copy, expected);
    QCOMPARE(order, fullOrder()); // the original is unchanged
}

TAVELO_TEST_GUILESS_MAIN(TestOrderJson)
#include "test_order_json.moc"
