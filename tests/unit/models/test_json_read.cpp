// The strict JSON reading helper and the ordered JSON writer that the records share.
#include "guarded_test_main.h"
#include "json_text.h"
#include "models/json_format_exception.h"
#include "models/json_read.h"
#include "models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace {

// The value that the named reader gives for key "k", as text for comparison.
QString readAsText(const QString &reader, const QJsonObject &json)
{
    // Every reader is called with key "k"; the fallbacks passed below differ from every value the
    // rows read, so a row can tell a read value from a fallback.
    const QString key = QStringLiteral("k");
    // Optional readers are shown through QVariant, and an empty optional as <nothing>, so a
    // present zero prints 0 and stays distinct from absence.
    const auto optionalText = [](const auto &value) {
        return value ? QVariant::fromValue(*value).toString() : QStringLiteral("<nothing>");
    };
    if (reader == "text")
        return JsonRead::text(json, key, QStringLiteral("<default>"));
    if (reader == "optionalText")
        return optionalText(JsonRead::optionalText(json, key));
    if (reader == "boolean")
        return JsonRead::boolean(json, key, true) ? "true" : "false";
    if (reader == "int64")
        return QString::number(JsonRead::int64(json, key, -1));
    if (reader == "optionalInt64")
        return optionalText(JsonRead::optionalInt64(json, key));
    if (reader == "int32")
        return QString::number(JsonRead::int32(json, key, -1));
    if (reader == "optionalInt32")
        return optionalText(JsonRead::optionalInt32(json, key));
    if (reader == "real")
        return QString::number(JsonRead::real(json, key, -1));
    if (reader == "optionalReal")
        return optionalText(JsonRead::optionalReal(json, key));
    // Lists are joined with '|', so an absent, null or empty list all print as an empty text.
    if (reader == "textList")
        return JsonRead::textList(json, key).join('|');
    if (reader == "int64List") {
        QStringList texts;
        for (const qint64 value : JsonRead::int64List(json, key))
            texts.append(QString::number(value));
        return texts.join('|');
    }
    if (reader == "names") {
        QStringList texts;
        // Pairs come in the order the names iterate, which the expected rows give by ascending
        // code.
        for (const auto &[language, name] : JsonRead::names(json, key))
            texts.append(language + '=' + name);
        return texts.join('|');
    }
    if (reader == "objectOrNothing") {
        const auto object = JsonRead::objectOrNothing(json, key);
        return object ? QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact))
                      : QStringLiteral("<nothing>");
    }
    // An unknown reader name in a data row stops the whole run instead of yielding a value that
    // could match by chance.
    qFatal("unknown reader");
}

// Smallest record for JsonRead::records: its fromJson reads "id" through the two-argument int64,
// which the failure rows expect to throw on a string.
struct Probe
{
    qint64 id = 0;
    static Probe fromJson(const QJsonObject &json) { return {JsonRead::int64(json, "id")}; }
};

} // namespace

// Each slot reads its rows from the _data slot of the same name; the slots from orderedWriter on
// cover OrderedJson, the others JsonRead and JsonFormatException.
class TestJsonRead : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void wrongTypeFails_data();
    void wrongTypeFails();
    void recordListFailuresNameTheElement_data();
    void recordListFailuresNameTheElement();
    void namesBesideTheOwnName_data();
    void namesBesideTheOwnName();
    void toText_data();
    void toText();
    void exceptionMessage();

    void orderedWriter_data();
    void orderedWriter();
    void orderedWriterMatchesQtValue();
    void orderedWriterWritesScalarsAsQtDoes_data();
    void orderedWriterWritesScalarsAsQtDoes();
};

void TestJsonRead::reads_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    const QByteArray absent = "{}";
    const QByteArray null = R"({"k":null})";
    // Fallback text per reader; the loop gives each reader an absent row and a null row, so null
    // counts as absent for every reader, lists and names giving an empty text.
    const char *defaults[][2] = {{"text", "<default>"},
                                 {"optionalText", "<nothing>"},
                                 {"boolean", "true"},
                                 {"int64", "-1"},
                                 {"optionalInt64", "<nothing>"},
                                 {"int32", "-1"},
                                 {"optionalInt32", "<nothing>"},
                                 {"real", "-1"},
                                 {"optionalReal", "<nothing>"},
                                 {"textList", ""},
                                 {"int64List", ""},
                                 {"names", ""},
                                 {"objectOrNothing", "<nothing>"}};
    for (const auto &[reader, expected] : defaults) {
        QTest::addRow("%s absent", reader) << reader << absent << expected;
        QTest::addRow("%s null", reader) << reader << null << expected;
    }

    QTest::newRow("text") << "text" << QByteArray(R"({"k":" Thé "})") << " Thé ";
    // An empty string is a value, not absence: it replaces the fallback.
    QTest::newRow("empty text is not absent") << "text" << QByteArray(R"({"k":""})") << "";
    QTest::newRow("optional text") << "optionalText" << QByteArray(R"({"k":"x"})") << "x";
    QTest::newRow("false") << "boolean" << QByteArray(R"({"k":false})") << "false";

    // Integers keep the integral part, truncated toward zero.
    QTest::newRow("7.9") << "int64" << QByteArray(R"({"k":7.9})") << "7";
    // Truncation goes toward zero: -2.5 gives -2 and -0.9 gives 0, not -1.
    QTest::newRow("-2.5") << "int64" << QByteArray(R"({"k":-2.5})") << "-2";
    QTest::newRow("-0.9") << "int64" << QByteArray(R"({"k":-0.9})") << "0";
    // A number in exponent form reads as its value, 1500.
    QTest::newRow("exponent") << "int64" << QByteArray(R"({"k":1.5e3})") << "1500";
    QTest::newRow("integer") << "int64" << QByteArray(R"({"k":12})") << "12";
    QTest::newRow("negative integer") << "int64" << QByteArray(R"({"k":-3})") << "-3";
    // 2^53 + 1 cannot be held by a double, so the exact text shows the reader does not pass
    // integers through a double.
    QTest::newRow("beyond 2^53 exact") << "int64" << QByteArray(R"({"k":9007199254740993})") << "9007199254740993";
    QTest::newRow("largest qint64") << "int64" << QByteArray(R"({"k":9223372036854775807})") << "9223372036854775807";
    // Out of range counts as absent: the fallback, or nothing.
    QTest::newRow("above qint64 is absent") << "int64" << QByteArray(R"({"k":1e30})") << "-1";
    QTest::newRow("below qint64 is absent") << "int64" << QByteArray(R"({"k":-1e30})") << "-1";
    QTest::newRow("1e19 is absent") << "optionalInt64" << QByteArray(R"({"k":1e19})") << "<nothing>";
    // 2^63 is one past the largest qint64 and is out of range, while -2^63 in the next row is the
    // smallest and fits.
    QTest::newRow("2^63 is absent") << "optionalInt64" << QByteArray(R"({"k":9223372036854775808})") << "<nothing>";
    QTest::newRow("-2^63 fits") << "optionalInt64" << QByteArray(R"({"k":-9223372036854775808})")
                                << QString::number(std::numeric_limits<qint64>::min());
    QTest::newRow("optional 7.9") << "optionalInt64" << QByteArray(R"({"k":7.9})") << "7";
    QTest::newRow("optional zero") << "optionalInt64" << QByteArray(R"({"k":0})") << "0";
    QTest::newRow("int32 7.9") << "int32" << QByteArray(R"({"k":7.9})") << "7";
    QTest::newRow("int32 -2.5") << "int32" << QByteArray(R"({"k":-2.5})") << "-2";
    // 3000000000.5 and -3000000000 lie beyond the 32-bit range and read as absent.
    QTest::newRow("int32 above range is absent") << "int32" << QByteArray(R"({"k":3000000000.5})") << "-1";
    QTest::newRow("int32 below range is absent") << "int32" << QByteArray(R"({"k":-3000000000})") << "-1";
    QTest::newRow("optional int32 1e19 is absent") << "optionalInt32" << QByteArray(R"({"k":1e19})") << "<nothing>";
    // 2147483647.9 is above the int32 maximum before truncation but is accepted: only the
    // truncated value has to fit.
    QTest::newRow("largest int32") << "int32" << QByteArray(R"({"k":2147483647.9})") << "2147483647";
    QTest::newRow("optional int32 -2.5") << "optionalInt32" << QByteArray(R"({"k":-2.5})") << "-2";

    QTest::newRow("real") << "real" << QByteArray(R"({"k":12.25})") << "12.25";
    // A JSON integer is accepted by the real readers and prints without a fraction.
    QTest::newRow("real from integer") << "real" << QByteArray(R"({"k":3})") << "3";
    QTest::newRow("optional real") << "optionalReal" << QByteArray(R"({"k":-0.5})") << "-0.5";

    // Each element becomes text as toText makes it: numbers and booleans as written, null as
    // empty, arrays and objects as compact JSON.
    QTest::newRow("texts converted") << "textList"
                                     << QByteArray(R"({"k":[1,"take_orders",2.5,true,null,[1],{"a":"b"}]})")
                                     << R"(1|take_orders|2.5|true||[1]|{"a":"b"})";
    // Elements are truncated like int64; out-of-range ones are dropped silently, while a
    // non-number element throws, as the failure rows show.
    QTest::newRow("integer list truncated") << "int64List" << QByteArray(R"({"k":[1,7.9,-2.5]})") << "1|7|-2";
    QTest::newRow("integer list without what is out of range")
        << "int64List" << QByteArray(R"({"k":[1,1e19,-1e30,3]})") << "1|3";
    // Only texts are names; for the others the record's own name is used.
    QTest::newRow("names keep only texts")
        << "names" << QByteArray(R"({"k":{"fr":"Thé","n":5,"r":1.5,"b":false,"z":null,"l":["x"]}})") << "fr=Thé";
    QTest::newRow("empty names") << "names" << QByteArray(R"({"k":{}})") << "";
    QTest::newRow("object") << "objectOrNothing" << QByteArray(R"({"k":{"name":"x"}})") << R"({"name":"x"})";
    // objectOrNothing never throws on a wrong type: text, list and number all give nothing.
    QTest::newRow("object from text") << "objectOrNothing" << QByteArray(R"({"k":"x"})") << "<nothing>";
    QTest::newRow("object from list") << "objectOrNothing" << QByteArray(R"({"k":[{}]})") << "<nothing>";
    QTest::newRow("object from number") << "objectOrNothing" << QByteArray(R"({"k":1})") << "<nothing>";
}

void TestJsonRead::reads()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    // QTEST fetches the "expected" column itself, so it is not QFETCHed above.
    QTEST(readAsText(reader, jsonObject(json)), "expected");
}

void TestJsonRead::wrongTypeFails_data()
{
    // Each message is the key, a colon and the problem; types take an article, "a number" or "an
    // array", except null, and list elements are named as k[index].
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    QTest::newRow("number as text") << "int64" << QByteArray(R"({"k":"12"})") << "k: expected a number, got a string";
    QTest::newRow("optional number as boolean")
        << "optionalInt64" << QByteArray(R"({"k":true})") << "k: expected a number, got a boolean";
    QTest::newRow("int32 as list") << "int32" << QByteArray(R"({"k":[1]})") << "k: expected a number, got an array";
    QTest::newRow("optional int32 as object")
        << "optionalInt32" << QByteArray(R"({"k":{}})") << "k: expected a number, got an object";
    QTest::newRow("real as text") << "real" << QByteArray(R"({"k":"1.5"})") << "k: expected a number, got a string";
    QTest::newRow("optional real as text")
        << "optionalReal" << QByteArray(R"({"k":"1.5"})") << "k: expected a number, got a string";
    QTest::newRow("text as number") << "text" << QByteArray(R"({"k":12})") << "k: expected a string, got a number";
    QTest::newRow("optional text as object")
        << "optionalText" << QByteArray(R"({"k":{}})") << "k: expected a string, got an object";
    QTest::newRow("boolean as text") << "boolean" << QByteArray(R"({"k":"true"})")
                                     << "k: expected a boolean, got a string";
    QTest::newRow("boolean as number") << "boolean" << QByteArray(R"({"k":1})")
                                       << "k: expected a boolean, got a number";
    QTest::newRow("text list as text") << "textList" << QByteArray(R"({"k":"a"})")
                                       << "k: expected an array, got a string";
    QTest::newRow("text list as object") << "textList" << QByteArray(R"({"k":{"a":1}})")
                                         << "k: expected an array, got an object";
    QTest::newRow("integer list as number")
        << "int64List" << QByteArray(R"({"k":1})") << "k: expected an array, got a number";
    QTest::newRow("integer list element as text")
        << "int64List" << QByteArray(R"({"k":[1,"2"]})") << "k[1]: expected a number, got a string";
    QTest::newRow("integer list element null")
        << "int64List" << QByteArray(R"({"k":[null]})") << "k[0]: expected a number, got null";
    QTest::newRow("names as list") << "names" << QByteArray(R"({"k":["fr"]})") << "k: expected an object, got an array";
    QTest::newRow("names as text") << "names" << QByteArray(R"({"k":"Thé"})") << "k: expected an object, got a string";
}

void TestJsonRead::wrongTypeFails()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    // Reaching QFAIL means the reader returned; its value goes into the failure text to show what
    // was read instead.
    try {
        const QString value = readAsText(reader, jsonObject(json));
        QFAIL(qPrintable("read without failing: " + value));
    } catch (const JsonFormatException &error) {
        // The message, the std::exception text decoded from UTF-8, and key plus problem must all
        // be the same string.
        QCOMPARE(error.message(), message);
        QCOMPARE(QString::fromUtf8(error.what()), message);
        QCOMPARE(error.key() + ": " + error.problem(), message);
    }
}

void TestJsonRead::recordListFailuresNameTheElement_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    // Failures inside records name the list key and the element index, and a field of an element
    // adds a dot and the field after the index.
    QTest::newRow("element is a text") << QByteArray(R"({"items":[{"id":1},"x"]})")
                                       << "items[1]: expected an object, got a string";
    QTest::newRow("element is null") << QByteArray(R"({"items":[null]})") << "items[0]: expected an object, got null";
    QTest::newRow("element is a list") << QByteArray(R"({"items":[[]]})")
                                       << "items[0]: expected an object, got an array";
    QTest::newRow("field of an element") << QByteArray(R"({"items":[{"id":1},{"id":"12"}]})")
                                         << "items[1].id: expected a number, got a string";
    QTest::newRow("list is an object") << QByteArray(R"({"items":{"id":1}})")
                                       << "items: expected an array, got an object";
}

void TestJsonRead::recordListFailuresNameTheElement()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    // The result is discarded; only whether and with what message it throws matters.
    try {
        (void)JsonRead::records<Probe>(jsonObject(json), "items");
        QFAIL("read without failing");
    } catch (const JsonFormatException &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestJsonRead::namesBesideTheOwnName_data()
{
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // Only a name exactly equal to the own name is equal to it; a case difference, an empty or a
    // blank own name changes nothing in the read.
    QTest::newRow("one name equal") << "Thé" << QByteArray(R"({"k":{"fr":"Thé","ar":"شاي"}})") << "ar=شاي|fr=Thé";
    QTest::newRow("equal but for case") << "Thé" << QByteArray(R"({"k":{"fr":"thé"}})") << "fr=thé";
    QTest::newRow("no own name") << "" << QByteArray(R"({"k":{"fr":"Thé"}})") << "fr=Thé";
    QTest::newRow("empty name, no own name") << "" << QByteArray(R"({"k":{"fr":""}})") << "fr=";
    QTest::newRow("blank own name") << " " << QByteArray(R"({"k":{"fr":" ","ar":""}})") << "ar=|fr= ";
}

// The record's own name given beside the names changes nothing in what is read: only equal
// names share its text, and an empty name stays an empty text, not a missing one.
void TestJsonRead::namesBesideTheOwnName()
{
    QFETCH(QString, ownName);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    // Giving the own name must read the same names as leaving it out.
    const LocalizedNames names = JsonRead::names(jsonObject(json), QStringLiteral("k"), ownName);
    const LocalizedNames plain = JsonRead::names(jsonObject(json), QStringLiteral("k"));
    QCOMPARE(names, plain);
    QStringList texts;
    for (const auto &[language, name] : names) {
        // QString equality treats null and empty alike, so nullness is compared apart; both reads
        // must agree on whether each name is null.
        QCOMPARE(name.isNull(), plain.value(language).isNull());
        texts.append(language + '=' + name);
    }
    QCOMPARE(texts.join('|'), expected);
}

void TestJsonRead::toText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << QJsonValue(" a ") << " a ";
    QTest::newRow("integer") << QJsonValue(qint64(1)) << "1";
    QTest::newRow("negative integer") << QJsonValue(qint64(-12)) << "-12";
    QTest::newRow("large integer") << QJsonValue(qint64(9007199254740993)) << "9007199254740993";
    QTest::newRow("real") << QJsonValue(2.5) << "2.5";
    // An integral real prints without a fraction, and 0.1 in its shortest form rather than its
    // full binary expansion.
    QTest::newRow("integral real") << QJsonValue(3.0) << "3";
    QTest::newRow("tenth") << QJsonValue(0.1) << "0.1";
    QTest::newRow("true") << QJsonValue(true) << "true";
    QTest::newRow("false") << QJsonValue(false) << "false";
    // Null and undefined both give an empty text; arrays and objects give compact JSON.
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("array") << QJsonValue(QJsonArray{1, "a"}) << R"([1,"a"])";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", true}}) << R"({"a":true})";
}

void TestJsonRead::toText()
{
    QFETCH(QJsonValue, value);
    QTEST(JsonRead::toText(value), "expected");
}

void TestJsonRead::exceptionMessage()
{
    const JsonFormatException error("id", "expected a number, got a string");
    QCOMPARE(error.message(), QStringLiteral("id: expected a number, got a string"));
    // nestedIn gives an exception whose key is the outer key, a dot and the old key, with the
    // problem unchanged.
    const JsonFormatException nested = error.nestedIn("waiter");
    QCOMPARE(nested.key(), QStringLiteral("waiter.id"));
    QCOMPARE(nested.problem(), error.problem());
    QCOMPARE(nested.message(), QStringLiteral("waiter.id: expected a number, got a string"));
    // Seen through its std::runtime_error base, what() gives the same full message.
    const std::runtime_error &base = nested;
    QCOMPARE(QString::fromUtf8(base.what()), nested.message());
}

void TestJsonRead::orderedWriter_data()
{
    QTest::addColumn<OrderedJson>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("null") << OrderedJson() << QByteArray("null");
    QTest::newRow("text") << OrderedJson(QStringLiteral("Thé")) << QByteArray("\"Thé\"");
    QTest::newRow("escapes") << OrderedJson(QStringLiteral("a\"b\\c\n\x01")) << QByteArray(R"("a\"b\\c\n\u0001")");
    // Integers are written exactly, 2^53 + 1 included.
    QTest::newRow("integer") << OrderedJson(qint64(9007199254740993)) << QByteArray("9007199254740993");
    QTest::newRow("real") << OrderedJson(12.5) << QByteArray("12.5");
    QTest::newRow("integral real") << OrderedJson(12.0) << QByteArray("12");
    // Reals are written in the shortest form that reads back to the same double, and 0.1 + 0.2 is
    // not 0.3.
    QTest::newRow("shortest exact real") << OrderedJson(0.1 + 0.2) << QByteArray("0.30000000000000004");
    QTest::newRow("boolean") << OrderedJson(false) << QByteArray("false");
    // An empty std::optional writes null; a filled one writes its value.
    QTest::newRow("absent optional") << OrderedJson(std::optional<int>()) << QByteArray("null");
    QTest::newRow("present optional") << OrderedJson(std::optional<int>(3)) << QByteArray("3");
    QTest::newRow("empty object") << OrderedJson::object({}) << QByteArray("{}");
    QTest::newRow("empty array") << OrderedJson::array({}) << QByteArray("[]");
    // OrderedJson::object writes keys in the order given, z before a.
    QTest::newRow("keys keep their order")
        << OrderedJson::object({{"z", 1}, {"a", 2}, {"m", QJsonValue()}}) << QByteArray(R"({"z":1,"a":2,"m":null})");
    QTest::newRow("nested") << OrderedJson::object(
        {{"b", OrderedJson::array({OrderedJson::object({{"y", 1}, {"x", 2}}), QStringLiteral("t")})},
         {"a", OrderedJson::object({{"d", true}, {"c", QJsonArray{1, 2}}})},
         {"k\"ey", QJsonObject{{"q", 1}, {"p", 2}}}})
                            << QByteArray(
                                   R"({"b":[{"y":1,"x":2},"t"],"a":{"d":true,"c":[1,2]},"k\"ey":{"p":2,"q":1}})");
}

void TestJsonRead::orderedWriter()
{
    QFETCH(OrderedJson, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(value.toJson(), expected);
}

void TestJsonRead::orderedWriterMatchesQtValue()
{
    const OrderedJson value = OrderedJson::object(
        {{"z", OrderedJson::array({1, OrderedJson::object({{"b", 2.5}, {"a", QStringLiteral("x")}})})},
         {"a", QJsonValue()}});
    // The written text is reparsed by Qt inside an array wrapper and must equal toJsonValue, whose
    // Qt objects do not keep key order.
    const QJsonDocument reread = QJsonDocument::fromJson("[" + value.toJson() + "]");
    QCOMPARE(reread.array().at(0), value.toJsonValue());
    // toJsonValue must also match a value built directly from Qt types.
    QCOMPARE(value.toJsonValue(),
             QJsonValue(QJsonObject{{"z", QJsonArray{1, QJsonObject{{"b", 2.5}, {"a", "x"}}}}, {"a", QJsonValue()}}));
}

void TestJsonRead::orderedWriterWritesScalarsAsQtDoes_data()
{
    // Every scalar kind, including both qint64 limits, large and tiny reals, negative zero,
    // escapes, a lone surrogate and a line separator, must come out byte for byte as Qt writes it.
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("true") << QJsonValue(true);
    QTest::newRow("zero") << QJsonValue(0);
    QTest::newRow("negative integer") << QJsonValue(-17);
    QTest::newRow("largest integer") << QJsonValue(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest integer") << QJsonValue(std::numeric_limits<qint64>::min());
    QTest::newRow("2^53 + 1") << QJsonValue(qint64(9007199254740993));
    QTest::newRow("integral real") << QJsonValue(12.0);
    QTest::newRow("real") << QJsonValue(4.5);
    QTest::newRow("tenth") << QJsonValue(0.1);
    QTest::newRow("negative zero") << QJsonValue(-0.0);
    QTest::newRow("1e15") << QJsonValue(1e15);
    QTest::newRow("1e21") << QJsonValue(1e21);
    QTest::newRow("2^60 as a real") << QJsonValue(1152921504606846976.0);
    QTest::newRow("tiny") << QJsonValue(1.5e-7);
    QTest::newRow("huge") << QJsonValue(1e300);
    // Values parsed by Qt from text are included beside constructed ones.
    QTest::newRow("integer parsed from text") << QJsonDocument::fromJson("[1700000000123]").array().at(0);
    QTest::newRow("real parsed from text") << QJsonDocument::fromJson("[12.50]").array().at(0);
    QTest::newRow("empty text") << QJsonValue(QString());
    QTest::newRow("plain text") << QJsonValue(QStringLiteral("5f0c6c1e-8d4b-4c55-9a1e-2b7f3c9d0a11"));
    QTest::newRow("escapes") << QJsonValue(QStringLiteral("a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f"));
    QTest::newRow("accents and Arabic") << QJsonValue(QStringLiteral("Thé à la menthe شاي"));
    QTest::newRow("a lone surrogate") << QJsonValue(QString(QChar(0xd800)) + QStringLiteral("x"));
    QTest::newRow("line separator") << QJsonValue(QString(QChar(0x2028)));
}

void TestJsonRead::orderedWriterWritesScalarsAsQtDoes()
{
    QFETCH(QJsonValue, value);
    // Qt writes only whole documents, so the scalar goes into a one-element array and the writer's
    // text gets the same brackets.
    const QByteArray qt = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    QCOMPARE("[" + OrderedJson(value).toJson() + "]", qt);
}

TAVELO_TEST_GUILESS_MAIN(TestJsonRead)
#include "test_json_read.moc"
