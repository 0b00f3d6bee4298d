#include "guarded_test_main.h"
#include "core/bootstrap_copy.h"
#include "json_text.h"
#include "models/menu_binary.h"
#include "models/waiter_menu.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

using Menus = QList<WaiterMenu>;

// Menus with every kind of field: texts in two scripts, names equal to the record's own name or
// not, empty names and codes, optional fields present (empty or not) and absent.
Menus varied()
{
    WaiterItem tea{100, QStringLiteral("Thé"), {}, QStringLiteral("https://x/tea.png"), 12.5, {1, 2}};
    tea.names = {{"ar", QStringLiteral("شاي")}, {"fr", tea.name}, {"", "sans code"}};
    const WaiterItem water{101, "Eau", {{"fr", ""}}, QString(""), std::nullopt, {}};
    const WaiterItem unnamed{102, "", {{"fr", "Pain"}, {"ar", ""}}, std::nullopt, -3.0, {9223372036854775807LL}};
    WaiterCategory drinks{10, "Boissons", {{"ar", QStringLiteral("مشروبات")}}, {tea, water}};
    WaiterCategory empty{11, "", {}, {}};
    WaiterCategory bread{12, "Pains", {{"fr", "Pains"}}, {unnamed}};
    const MenuOption mint{1, "Menthe", {{"fr", "Menthe"}, {"ar", QStringLiteral("نعناع")}}, 2};
    const MenuOption sugar{2, "Sucre", {}, -0.5};
    WaiterMenu menu{5, "Carte", {{"ar", QStringLiteral("القائمة")}}, {drinks, empty, bread}, {mint, sugar}};
    WaiterMenu bare{6, "", {}, {}, {}};
    return {menu, bare};
}

// One small menu whose form is laid out below, byte by byte (little-endian):
//  0 menus (4) | 4 id (8) | 12 name's length in UTF-16 units (4), 16 "A" (2) | 18 names (4)
// | 22 "ar" (4 + 4), 30 form: own text, 31 "B" (4 + 2) | 37 "fr" (4 + 4), 45 form: the
// record's name | 46 categories (4) | 50 options (4) | 54 end
WaiterMenu small()
{
    return WaiterMenu{1, "A", {{"fr", "A"}, {"ar", "B"}}, {}, {}};
}

QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// One name of a record as stored: its code, then the record's name (shared) or a text of its own.
struct MenuBinaryName
{
    QString code;
    bool shared = false;
    QString text;
};
using MenuBinaryNames = QList<MenuBinaryName>;

void appendMenuBinaryText(QByteArray &bytes, const QString &text)
{
    if (text.isNull()) {
        bytes += littleEndian(0xffffffff);
        return;
    }
    bytes += littleEndian(quint32(text.size()));
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
}

// The form of one menu with id 1, that own name and those names, and neither categories nor
// options, written byte by byte whether write() would make it or not.
QByteArray menuBinaryWithNames(const QString &ownName, const MenuBinaryNames &names)
{
    QByteArray bytes = littleEndian(1) + littleEndian(1) + littleEndian(0); // one menu, id 1
    appendMenuBinaryText(bytes, ownName);
    bytes += littleEndian(quint32(names.size()));
    for (const MenuBinaryName &name : names) {
        appendMenuBinaryText(bytes, name.code);
        bytes += char(name.shared ? 1 : 0);
        if (!name.shared)
            appendMenuBinaryText(bytes, name.text);
    }
    return bytes + littleEndian(0) + littleEndian(0);
}

// `count` different codes, in order, each naming the record by its own name.
MenuBinaryNames menuBinaryManyCodes(int count)
{
    MenuBinaryNames names;
    for (int i = 0; i < count; ++i)
        names.append({QStringLiteral("x%1").arg(i, 5, 10, QLatin1Char('0')), true, QString()});
    return names;
}

// A document whose menus are those above.
QJsonObject document()
{
    return jsonObject(R"({"waiter": {"id": 4, "name": "Salma"}, "tables": [{"id": 1, "name": "T1"}],
                          "menus": [{"id": 5}], "settings": {"ticket_number_mode": "local"}})");
}

} // namespace

class TestMenuBinary : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatWasWritten_data();
    void readsWhatWasWritten();
    void namesEqualToTheOwnNameShareItsText();
    void rejectsAnyOtherForm_data();
    void rejectsAnyOtherForm();
    void rejectsEveryCutShortForm();
    void readsNamesOnlyAsWritten_data();
    void readsNamesOnlyAsWritten();
    void refusesMoreLanguageCodesThanAnyMenuHas_data();
    void refusesMoreLanguageCodesThanAnyMenuHas();

    void copyGivesTheDocumentBack();
    void copyOfAnotherSourceOrDamagedIsRefused_data();
    void copyOfAnotherSourceOrDamagedIsRefused();
};

// ---- MenuBinary ----

void TestMenuBinary::readsWhatWasWritten_data()
{
    QTest::addColumn<Menus>("menus");
    QTest::newRow("no menus") << Menus();
    QTest::newRow("a menu without categories or options") << Menus{WaiterMenu{7, "Vide", {}, {}, {}}};
    QTest::newRow("every kind of field") << varied();
    QTest::newRow("the small menu") << Menus{small()};
}

void TestMenuBinary::readsWhatWasWritten()
{
    QFETCH(Menus, menus);
    const std::optional<Menus> read = MenuBinary::read(MenuBinary::write(menus));
    QVERIFY(read.has_value());
    QCOMPARE(*read, menus);
    // Present but empty stays present; null texts compare equal to empty ones, so look.
    for (qsizetype m = 0; m < menus.size(); ++m) {
        for (qsizetype c = 0; c < menus.at(m).categories.size(); ++c) {
            const QList<WaiterItem> &items = menus.at(m).categories.at(c).items;
            for (qsizetype i = 0; i < items.size(); ++i)
                QCOMPARE(read->at(m).categories.at(c).items.at(i).imageUrl.has_value(),
                         items.at(i).imageUrl.has_value());
        }
    }
}

void TestMenuBinary::namesEqualToTheOwnNameShareItsText()
{
    const std::optional<Menus> read = MenuBinary::read(MenuBinary::write(varied()));
    QVERIFY(read.has_value());
    const WaiterItem &tea = read->first().categories.first().items.first();
    QCOMPARE(tea.names.value(u"fr"), tea.name);
    QCOMPARE((*std::next(tea.names.begin(), 2)).second.constData(), tea.name.constData()); // "fr", after "" and "ar"
    QVERIFY(tea.names.value(u"ar").constData() != tea.name.constData());
    const WaiterItem &water = read->first().categories.first().items.at(1);
    QVERIFY(!water.names.value(u"fr").isNull()); // an empty name stays a name
}

void TestMenuBinary::rejectsAnyOtherForm_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("replacement"); // written over the bytes from `at`; at -1: appended
    QTest::addColumn<int>("keep");               // bytes kept from the start before that; -1: all

    QTest::newRow("unchanged, read") << 0 << QByteArray() << -1;
    QTest::newRow("empty") << 0 << QByteArray() << 0;
    QTest::newRow("one byte short") << 0 << QByteArray() << 53;
    QTest::newRow("a byte more") << -1 << QByteArray(1, '\0') << -1;
    QTest::newRow("more menus than bytes") << 0 << littleEndian(0xffffffff) << -1;
    QTest::newRow("two menus, one there") << 0 << littleEndian(2) << -1;
    QTest::newRow("a text longer than the bytes") << 12 << littleEndian(256) << -1;
    QTest::newRow("more names than bytes") << 18 << littleEndian(0xffff) << -1;
    QTest::newRow("an unknown form of name") << 30 << QByteArray(1, '\2') << -1;
    QTest::newRow("another unknown form of name") << 45 << QByteArray(1, '\xff') << -1;
    QTest::newRow("more categories than bytes") << 46 << littleEndian(16) << -1;
    QTest::newRow("more options than bytes") << 50 << littleEndian(1) << -1;
}

void TestMenuBinary::rejectsAnyOtherForm()
{
    QFETCH(int, at);
    QFETCH(QByteArray, replacement);
    QFETCH(int, keep);
    QByteArray bytes = MenuBinary::write({small()});
    QCOMPARE(bytes.size(), 54); // the layout the rows are written for
    if (keep >= 0)
        bytes.truncate(keep);
    if (at < 0)
        bytes.append(replacement);
    else
        bytes.replace(at, replacement.size(), replacement);
    const std::optional<Menus> read = MenuBinary::read(bytes);
    const bool unchanged = keep < 0 && replacement.isEmpty();
    QCOMPARE(read.has_value(), unchanged);
    if (unchanged)
        QCOMPARE(*read, Menus{small()});
}

void TestMenuBinary::rejectsEveryCutShortForm()
{
    const QByteArray bytes = MenuBinary::write(varied());
    QVERIFY(MenuBinary::read(bytes).has_value());
    for (qsizetype size = 0; size < bytes.size(); ++size)
        QVERIFY2(!MenuBinary::read(bytes.first(size)).has_value(), qPrintable(QString::number(size)));
}

void TestMenuBinary::readsNamesOnlyAsWritten_data()
{
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<MenuBinaryNames>("names");
    QTest::addColumn<bool>("read");

    const MenuBinaryName arB{"ar", false, "B"};
    const MenuBinaryName frShared{"fr", true, QString()};
    QTest::newRow("as written") << "A" << MenuBinaryNames{arB, frShared} << true;
    QTest::newRow("an empty code first") << "A" << MenuBinaryNames{{"", false, "x"}, arB} << true;
    QTest::newRow("an empty name of a record without one") << "" << MenuBinaryNames{{"fr", false, ""}} << true;
    QTest::newRow("codes out of order") << "A" << MenuBinaryNames{frShared, arB} << false;
    QTest::newRow("a code twice") << "A" << MenuBinaryNames{arB, {"ar", false, "C"}} << false;
    QTest::newRow("a code twice, shared both times") << "A" << MenuBinaryNames{frShared, frShared} << false;
    QTest::newRow("a null code and an empty one")
        << "A" << MenuBinaryNames{{QString(), false, "x"}, {"", false, "y"}} << false;
    QTest::newRow("the record's name written out") << "A" << MenuBinaryNames{arB, {"fr", false, "A"}} << false;
    QTest::newRow("the name shared by a record without one") << "" << MenuBinaryNames{frShared} << false;
    QTest::newRow("the name shared by a record with a null name") << QString() << MenuBinaryNames{frShared} << false;
}

void TestMenuBinary::readsNamesOnlyAsWritten()
{
    QFETCH(QString, ownName);
    QFETCH(MenuBinaryNames, names);
    QFETCH(bool, read);
    // The bytes are laid out as write() lays them out.
    QCOMPARE(menuBinaryWithNames("A", {{"ar", false, "B"}, {"fr", true, QString()}}), MenuBinary::write({small()}));

    const std::optional<Menus> menus = MenuBinary::read(menuBinaryWithNames(ownName, names));
    QCOMPARE(menus.has_value(), read);
    if (!read)
        return;
    QCOMPARE(menus->size(), 1);
    // What was read is written back byte for byte.
    QCOMPARE(MenuBinary::write(*menus), menuBinaryWithNames(ownName, names));
}

void TestMenuBinary::refusesMoreLanguageCodesThanAnyMenuHas_data()
{
    QTest::addColumn<int>("codes");
    QTest::addColumn<bool>("read");
    QTest::newRow("as many as a copy may hold") << int(MenuBinary::kMostLanguageCodes) << true;
    QTest::newRow("one more") << int(MenuBinary::kMostLanguageCodes) + 1 << false;
    // About 170 KB of codes: each used to be looked for among every one before it.
    QTest::newRow("ten thousand") << 10000 << false;
}

void TestMenuBinary::refusesMoreLanguageCodesThanAnyMenuHas()
{
    QFETCH(int, codes);
    QFETCH(bool, read);
    const MenuBinaryNames names = menuBinaryManyCodes(codes);
    const std::optional<Menus> menus = MenuBinary::read(menuBinaryWithNames("A", names));
    QCOMPARE(menus.has_value(), read);
    if (read) {
        QCOMPARE(menus->first().names.size(), qsizetype(codes));
        QCOMPARE(menus->first().names.value(names.last().code), QStringLiteral("A"));
    }
    // The same codes spread over the items of a category, one each, count alike.
    QByteArray spread = littleEndian(1) + littleEndian(1) + littleEndian(0) + littleEndian(1) + QByteArray("A\0", 2)
        + littleEndian(0) + littleEndian(1); // menu 1 "A", no names, a category
    spread += littleEndian(2) + littleEndian(0) + littleEndian(1) + QByteArray("C\0", 2) + littleEndian(0)
        + littleEndian(quint32(codes)); // category 2 "C", no names, the items
    for (int i = 0; i < codes; ++i) {
        spread += littleEndian(quint32(100 + i)) + littleEndian(0); // id
        appendMenuBinaryText(spread, QStringLiteral("I"));
        spread += littleEndian(1);
        appendMenuBinaryText(spread, names.at(i).code);
        spread += char(1);                               // the item's own name
        spread += QByteArray(2, '\0') + littleEndian(0); // no image, no price, no options
    }
    spread += littleEndian(0); // no options
    const std::optional<Menus> items = MenuBinary::read(spread);
    QCOMPARE(items.has_value(), read);
    if (read)
        QCOMPARE(items->first().categories.first().items.size(), qsizetype(codes));
}

// ---- BootstrapCopy ----

void TestMenuBinary::copyGivesTheDocumentBack()
{
    const BootstrapCopy::Source source{1234, 1765000000123};
    const std::optional<BootstrapCopy::Content> copy =
        BootstrapCopy::read(BootstrapCopy::write(document(), varied(), source), source);
    QVERIFY(copy.has_value());
    QJsonObject withoutMenus = document();
    withoutMenus.remove(QStringLiteral("menus"));
    QCOMPARE(copy->document, withoutMenus);
    QCOMPARE(copy->menus, varied());
}

void TestMenuBinary::copyOfAnotherSourceOrDamagedIsRefused_data()
{
    QTest::addColumn<qint64>("size"); // of the source the copy is read for
    QTest::addColumn<qint64>("modifiedMs");
    QTest::addColumn<int>("at");   // the byte flipped; -1: none
    QTest::addColumn<int>("keep"); // bytes kept; -1: all
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<bool>("read");

    const qint64 size = 1234;
    const qint64 time = 1765000000123;
    QTest::newRow("its source") << size << time << -1 << -1 << QByteArray() << true;
    QTest::newRow("a source of another size") << size + 1 << time << -1 << -1 << QByteArray() << false;
    QTest::newRow("a source changed later") << size << time + 1 << -1 << -1 << QByteArray() << false;
    QTest::newRow("another marker") << size << time << 0 << -1 << QByteArray() << false;
    QTest::newRow("another version") << size << time << 8 << -1 << QByteArray() << false;
    QTest::newRow("a damaged checksum") << size << time << 28 << -1 << QByteArray() << false;
    QTest::newRow("a damaged length") << size << time << 36 << -1 << QByteArray() << false;
    QTest::newRow("a damaged document") << size << time << 60 << -1 << QByteArray() << false;
    QTest::newRow("damaged menus, last byte") << size << time << -2 << -1 << QByteArray() << false;
    QTest::newRow("cut short") << size << time << -1 << 200 << QByteArray() << false;
    QTest::newRow("the header only") << size << time << -1 << 44 << QByteArray() << false;
    QTest::newRow("empty") << size << time << -1 << 0 << QByteArray() << false;
    QTest::newRow("a byte more") << size << time << -1 << -1 << QByteArray(1, '\0') << false;
    QTest::newRow("not a copy") << size << time << -1 << 0 << QJsonDocument(document()).toJson() << false;
}

void TestMenuBinary::copyOfAnotherSourceOrDamagedIsRefused()
{
    QFETCH(qint64, size);
    QFETCH(qint64, modifiedMs);
    QFETCH(int, at);
    QFETCH(int, keep);
    QFETCH(QByteArray, appended);
    QFETCH(bool, read);
    QByteArray bytes = BootstrapCopy::write(document(), varied(), BootstrapCopy::Source{1234, 1765000000123});
    QVERIFY(bytes.size() > 200);
    if (at != -1) {
        const qsizetype flipped = at >= 0 ? at : bytes.size() + at + 1;
        bytes[flipped] = char(bytes.at(flipped) ^ 0x20);
    }
    if (keep >= 0)
        bytes.truncate(keep);
    bytes.append(appended);
    const std::optional<BootstrapCopy::Content> copy =
        BootstrapCopy::read(bytes, BootstrapCopy::Source{size, modifiedMs});
    QCOMPARE(copy.has_value(), read);
    if (read)
        QCOMPARE(copy->menus, varied());
}

TAVELO_TEST_GUILESS_MAIN(TestMenuBinary)
#include "test_menu_binary.moc"
