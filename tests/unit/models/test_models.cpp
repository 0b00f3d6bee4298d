// Reading the domain records from JSON: defaults, role rules, queries and labels.
#include "guarded_test_main.h"
#include "json_text.h"
#include "models/json_format_exception.h"
#include "models/localized_name.h"
#include "models/localized_names.h"
#include "models/menu_option.h"
#include "models/open_order_summary.h"
#include "models/payment_method_option.h"
#include "models/restaurant_info.h"
#include "models/table_reservation.h"
#include "models/waiter_category.h"
#include "models/waiter_item.h"
#include "models/waiter_menu.h"
#include "models/waiter_profile.h"
#include "models/waiter_table.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>

namespace {

using Names = LocalizedNames;

} // namespace

// Each slot whose name ends in _data fills a table of named rows, and QtTest then runs the slot of
// the same name once per row. In that run QFETCH reads a column by name, and QTEST compares a
// value with the column of the given name.
class TestModels : public QObject
{
    Q_OBJECT

private slots:
    // The profile rows check which flags fromJson derives from role and work_mode when the JSON
    // leaves them out, and that explicit booleans override those derived values.
    void profileDefaultsByRole_data();
    void profileDefaultsByRole();
    void profileExplicitBooleansWin_data();
    void profileExplicitBooleansWin();
    void profileReadsAllFields();
    void profilePermissionQueries_data();
    void profilePermissionQueries();
    void profilePermissionsConvertedToText();

    void restaurantDefaults();
    void restaurantReadsAllFields();

    void menuReadsNestedRecords();
    void menuOptionById_data();
    void menuOptionById();
    void menuRecordsDefaults();

    void tableDefaults();
    void tableReadsAllFields();
    void tableStatusQueries_data();
    void tableStatusQueries();
    void tableReservationNotAnObject_data();
    void tableReservationNotAnObject();

    void localizedNamesLookup_data();
    void localizedNamesLookup();
    void localizedNameRule_data();
    void localizedNameRule();
    void localizedNameFromVariantMap_data();
    void localizedNameFromVariantMap();
    void labels();
    void namesThatAreNotTextsGiveTheFallback_data();
    void namesThatAreNotTextsGiveTheFallback();

    void idAsTextFails_data();
    void idAsTextFails();
};

// ---- WaiterProfile ----

void TestModels::profileDefaultsByRole_data()
{
    // The four flag columns hold the expected derived values; canAcceptPayment has no column
    // because every row expects it to be false.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("canOrderWithoutTable");
    QTest::addColumn<bool>("canTakeAway");
    QTest::addColumn<bool>("canAccessSettings");
    QTest::addColumn<bool>("showPrintQueue");

    // A waiter gets no flags unless work_mode is exactly "direct", and then only
    // canOrderWithoutTable.
    QTest::newRow("waiter") << QByteArray(R"({"role":"waiter"})") << false << false << false << false;
    QTest::newRow("waiter, direct mode") << QByteArray(R"({"role":"waiter","work_mode":"direct"})") << true << false
                                         << false << false;
    QTest::newRow("waiter, table mode") << QByteArray(R"({"role":"waiter","work_mode":"tables"})") << false << false
                                        << false << false;
    // A numeric work_mode is read as not direct and raises no error, while the failure table
    // expects a numeric role to throw.
    QTest::newRow("waiter, work_mode not a text")
        << QByteArray(R"({"role":"waiter","work_mode":3})") << false << false << false << false;
    // A manager gets all four flags whatever the work mode.
    QTest::newRow("manager") << QByteArray(R"({"role":"manager"})") << true << true << true << true;
    QTest::newRow("manager, direct mode")
        << QByteArray(R"({"role":"manager","work_mode":"direct"})") << true << true << true << true;
    QTest::newRow("cashier") << QByteArray(R"({"role":"cashier"})") << true << true << false << false;
    // A missing role, a null role and the unknown "Waiter" in capitals all produce the same flags
    // as a cashier: ordering without a table and take-away, but no settings and no print queue.
    QTest::newRow("no role") << QByteArray(R"({})") << true << true << false << false;
    QTest::newRow("null role") << QByteArray(R"({"role":null})") << true << true << false << false;
    QTest::newRow("role in capitals") << QByteArray(R"({"role":"Waiter"})") << true << true << false << false;
}

void TestModels::profileDefaultsByRole()
{
    QFETCH(QByteArray, json);
    const WaiterProfile profile = WaiterProfile::fromJson(jsonObject(json));
    QTEST(profile.canOrderWithoutTable, "canOrderWithoutTable");
    QTEST(profile.canTakeAway, "canTakeAway");
    QTEST(profile.canAccessSettings, "canAccessSettings");
    QTEST(profile.showPrintQueue, "showPrintQueue");
    // No role row turns on payment, so canAcceptPayment comes only from its own key.
    QCOMPARE(profile.canAcceptPayment, false);
}

// The rows cover three roles times two values, six rows in all. Each row sets all five flags to
// the same literal, so the role defaults never decide the outcome.
void TestModels::profileExplicitBooleansWin_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("value");

    // QString::arg replaces every %1 with the same text, so one "true" or "false" fills all five
    // keys.
    const char *flags = R"("can_order_without_table":%1,"can_take_away":%1,)"
                        R"("can_access_settings":%1,"show_print_queue":%1,"can_accept_payment":%1)";
    for (const char *role : {"waiter", "manager", "cashier"}) {
        for (const bool value : {false, true}) {
            // work_mode "direct" makes a waiter's derived canOrderWithoutTable true, so the "all
            // false" waiter row shows that an explicit false beats the derived true.
            const QString text =
                QStringLiteral(R"({"role":"%1","work_mode":"direct",%2})")
                    .arg(QLatin1String(role), QString::fromLatin1(flags).arg(QLatin1String(value ? "true" : "false")));
            // addRow takes printf-style arguments, so the row names come out as "waiter, all true"
            // and so on.
            QTest::addRow("%s, all %s", role, value ? "true" : "false") << text.toUtf8() << value;
        }
    }
}

void TestModels::profileExplicitBooleansWin()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, value);
    const WaiterProfile profile = WaiterProfile::fromJson(jsonObject(json));
    QCOMPARE(profile.canOrderWithoutTable, value);
    QCOMPARE(profile.canTakeAway, value);
    QCOMPARE(profile.canAccessSettings, value);
    QCOMPARE(profile.showPrintQueue, value);
    QCOMPARE(profile.canAcceptPayment, value);
}

// The "extra" object is a key the reader does not use. The test passes as long as it does not
// disturb the other fields.
void TestModels::profileReadsAllFields()
{
    const WaiterProfile profile = WaiterProfile::fromJson(jsonObject(R"({
        "id": 42, "name": "Samira", "role": "waiter", "can_accept_payment": true,
        "permissions": ["take_orders", "print_labels"], "work_mode": "direct",
        "extra": {"ignored": true}
    })"));
    QCOMPARE(profile.id, 42);
    QCOMPARE(profile.name, QStringLiteral("Samira"));
    QCOMPARE(profile.role, QStringLiteral("waiter"));
    QCOMPARE(profile.canAcceptPayment, true);
    QCOMPARE(profile.permissions, QStringList({"take_orders", "print_labels"}));
    // This value is not in the JSON: it is derived from role waiter plus work_mode direct.
    QCOMPARE(profile.canOrderWithoutTable, true);

    // An empty object gives zero, empty texts and no permissions without throwing, so every key is
    // optional.
    const WaiterProfile empty = WaiterProfile::fromJson({});
    QCOMPARE(empty.id, 0);
    QCOMPARE(empty.name, QString());
    QCOMPARE(empty.role, QString());
    QVERIFY(empty.permissions.isEmpty());
}

// The queries combine the role with the permissions list. These rows pin down which permissions
// each query reads.
void TestModels::profilePermissionQueries_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("canTakeOrders");
    QTest::addColumn<bool>("isCashier");
    QTest::addColumn<bool>("canViewAllOrders");
    QTest::addColumn<bool>("canCloseSession");
    QTest::addColumn<bool>("canPrintLabels");

    // A cashier can view all orders without holding any permission, while a manager gets that only
    // through "view_all_orders". For a manager, isCashier is false.
    QTest::newRow("cashier without permissions")
        << QByteArray(R"({"role":"cashier"})") << false << true << true << false << false;
    QTest::newRow("waiter without permissions")
        << QByteArray(R"({"role":"waiter"})") << false << false << false << false << false;
    QTest::newRow("waiter taking orders")
        << QByteArray(R"({"role":"waiter","permissions":["take_orders"]})") << true << false << false << false << false;
    QTest::newRow("manager with every permission")
        << QByteArray(R"({"role":"manager","permissions":)"
                      R"(["take_orders","view_all_orders","close_session","print_labels"]})")
        << true << false << true << true << true;
    // Permissions match exactly. "Take_Orders" differs in case, and "print_labels " has a trailing
    // space, so neither grants anything.
    QTest::newRow("permission names are exact")
        << QByteArray(R"({"role":"waiter","permissions":["Take_Orders","print_labels "]})") << false << false << false
        << false << false;
}

void TestModels::profilePermissionQueries()
{
    QFETCH(QByteArray, json);
    const WaiterProfile profile = WaiterProfile::fromJson(jsonObject(json));
    QTEST(profile.canTakeOrders(), "canTakeOrders");
    QTEST(profile.isCashier(), "isCashier");
    QTEST(profile.canViewAllOrders(), "canViewAllOrders");
    QTEST(profile.canCloseSession(), "canCloseSession");
    QTEST(profile.canPrintLabels(), "canPrintLabels");
}

void TestModels::profilePermissionsConvertedToText()
{
    // A number in the permissions list is stored as its text, so [1,"take_orders"] becomes
    // {"1","take_orders"}. can() then answers for any permission name given as text.
    const WaiterProfile profile = WaiterProfile::fromJson(jsonObject(R"({"permissions":[1,"take_orders"]})"));
    QCOMPARE(profile.permissions, QStringList({"1", "take_orders"}));
    QVERIFY(profile.can(QStringLiteral("1")));
    QVERIFY(profile.canTakeOrders());
}

// ---- RestaurantInfo and PaymentMethodOption ----

void TestModels::restaurantDefaults()
{
    // An absent key and a null key must give the same defaults. The null row covers three keys,
    // including the payment list.
    const QByteArray absent = "{}";
    const QByteArray null = R"({"currency":null,"show_product_images":null,"payment_methods":null})";
    for (const QByteArray &json : {absent, null}) {
        const RestaurantInfo restaurant = RestaurantInfo::fromJson(jsonObject(json));
        QCOMPARE(restaurant.name, QString());
        // The default currency is "MAD", not an empty text, and product images default to shown.
        QCOMPARE(restaurant.currency, QStringLiteral("MAD"));
        QCOMPARE(restaurant.showProductImages, true);
        QVERIFY(restaurant.paymentMethods.isEmpty());
        // The parsed record must also equal a default-constructed one, so the defaults in fromJson
        // and in the type's own initializers have to stay in step.
        QCOMPARE(restaurant, RestaurantInfo());
    }
}

void TestModels::restaurantReadsAllFields()
{
    // address, phone and logo_url appear in the input, but only the name, currency, image flag and
    // payment methods are checked here.
    const RestaurantInfo restaurant = RestaurantInfo::fromJson(jsonObject(R"({
        "id": 3, "name": "Café Atlas", "currency": "EUR", "show_product_images": false,
        "address": "1 rue", "phone": "0600", "logo_url": "https://x/logo.png",
        "payment_methods": [
            {"key": "cash", "name": "Espèces", "names": {"ar": "نقدا", "en": "Cash"}},
            {"key": "card"}
        ]
    })"));
    QCOMPARE(restaurant.name, QStringLiteral("Café Atlas"));
    QCOMPARE(restaurant.currency, QStringLiteral("EUR"));
    QCOMPARE(restaurant.showProductImages, false);
    QCOMPARE(restaurant.paymentMethods.size(), 2);
    const PaymentMethodOption cash = restaurant.paymentMethods.at(0);
    QCOMPARE(cash.key, QStringLiteral("cash"));
    QCOMPARE(cash.name, QStringLiteral("Espèces"));
    // The names object becomes a LocalizedNames holding both language codes with their texts
    // unchanged, the Arabic one included.
    QCOMPARE(cash.names, Names({{"ar", QStringLiteral("نقدا")}, {"en", "Cash"}}));
    // A payment method with only a key gets an empty name and empty names. The braces give key,
    // name and names in the same order as the fields checked above.
    QCOMPARE(restaurant.paymentMethods.at(1), (PaymentMethodOption{"card", {}, {}}));
}

// ---- Menus ----

void TestModels::menuReadsNestedRecords()
{
    // One nested JSON fills the menu, its single category, two items and two options, so this test
    // also checks how lists of child records are read.
    const WaiterMenu menu = WaiterMenu::fromJson(jsonObject(R"({
        "id": 5, "name": "Carte", "names": {"ar": "القائمة"},
        "categories": [{
            "id": 10, "name": "Boissons", "image_url": "ignored",
            "items": [
                {"id": 100, "name": "Thé", "names": {"en": "Tea"}, "image_url": "https://x/tea.png",
                 "price": 12.5, "option_ids": [1, 2.9]},
                {"id": 101, "name": "Eau"}
            ]
        }],
        "options": [
            {"id": 1, "name": "Menthe", "price_delta": 2},
            {"id": 2, "name": "Sucre", "names": {"en": "Sugar"}, "price_delta": -0.5}
        ]
    })"));
    QCOMPARE(menu.id, 5);
    QCOMPARE(menu.name, QStringLiteral("Carte"));
    QCOMPARE(menu.names, Names({{"ar", QStringLiteral("القائمة")}}));
    QCOMPARE(menu.categories.size(), 1);
    const WaiterCategory category = menu.categories.at(0);
    QCOMPARE(category.id, 10);
    QCOMPARE(category.name, QStringLiteral("Boissons"));
    QCOMPARE(category.items.size(), 2);

    const WaiterItem tea = category.items.at(0);
    QCOMPARE(tea.id, 100);
    QCOMPARE(tea.names, Names({{"en", "Tea"}}));
    QCOMPARE(tea.imageUrl, std::optional<QString>(QStringLiteral("https://x/tea.png")));
    QCOMPARE(tea.price, std::optional<double>(12.5));
    QCOMPARE(tea.optionIds, QList<qint64>({1, 2}));

    const WaiterItem water = category.items.at(1);
    // When an item has no image_url or price, the field is nullopt rather than an empty text or
    // zero, so a maintainer can tell "absent" apart from "free" or "blank".
    QCOMPARE(water.imageUrl, std::nullopt);
    QCOMPARE(water.price, std::nullopt);
    QVERIFY(water.optionIds.isEmpty());
    QVERIFY(water.names.isEmpty());

    QCOMPARE(menu.options.size(), 2);
    // The integer price_delta 2 is read as 2.0. The braces give id, name, names and priceDelta.
    QCOMPARE(menu.options.at(0), (MenuOption{1, "Menthe", {}, 2.0}));
    // A negative price_delta is kept as it is, here -0.5.
    QCOMPARE(menu.options.at(1).priceDelta, -0.5);
}

// The lookup menu holds ids 7, 8 and 7 again, so the rows check duplicates, plain hits and misses.
void TestModels::menuOptionById_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");

    // With two options both having id 7, option(7) must return the first one in list order,
    // "Menthe", and not "Double".
    QTest::newRow("first of two with the same id") << qint64(7) << true << "Menthe";
    QTest::newRow("other") << qint64(8) << true << "Sucre";
    QTest::newRow("unknown") << qint64(9) << false << "";
    // Zero is treated like any other unknown id: no option is found and no record is made up.
    QTest::newRow("zero") << qint64(0) << false << "";
}

void TestModels::menuOptionById()
{
    QFETCH(qint64, id);
    QFETCH(bool, found);
    QFETCH(QString, name);
    const WaiterMenu menu = WaiterMenu::fromJson(jsonObject(R"({"options":[
        {"id":7,"name":"Menthe"},{"id":8,"name":"Sucre"},{"id":7,"name":"Double"}]})"));
    const std::optional<MenuOption> option = menu.option(id);
    QCOMPARE(option.has_value(), found);
    // The name is compared only when a value is expected, because dereferencing an empty optional
    // is not allowed.
    if (found)
        QCOMPARE(option->name, name);
}

void TestModels::menuRecordsDefaults()
{
    // An empty object must give the same result as default construction for every menu-side record
    // type and for payment methods.
    QCOMPARE(WaiterMenu::fromJson({}), WaiterMenu());
    QCOMPARE(WaiterCategory::fromJson({}), WaiterCategory());
    QCOMPARE(WaiterItem::fromJson({}), WaiterItem());
    QCOMPARE(MenuOption::fromJson({}), MenuOption());
    QCOMPARE(PaymentMethodOption::fromJson({}), PaymentMethodOption());
    // A null price_delta falls back to 0.0 like an absent one.
    QCOMPARE(MenuOption::fromJson(jsonObject(R"({"price_delta":null})")).priceDelta, 0.0);
    // Null for names, image_url, price and option_ids must all leave the item equal to a default
    // one: empty names, nullopt fields and no option ids.
    const WaiterItem item =
        WaiterItem::fromJson(jsonObject(R"({"names":null,"image_url":null,"price":null,"option_ids":null})"));
    QCOMPARE(item, WaiterItem());
}

// ---- Tables ----

void TestModels::tableDefaults()
{
    const WaiterTable table = WaiterTable::fromJson({});
    QCOMPARE(table.id, 0);
    QCOMPARE(table.code, QString());
    QCOMPARE(table.name, QString());
    QCOMPARE(table.capacity, std::nullopt);
    QCOMPARE(table.menuId, std::nullopt);
    // The status defaults to "free", not an empty text. A null status, checked below, gives the
    // same.
    QCOMPARE(table.status, QStringLiteral("free"));
    QVERIFY(table.openOrders.isEmpty());
    QCOMPARE(table.reservation, std::nullopt);
    QCOMPARE(table, WaiterTable());
    QCOMPARE(WaiterTable::fromJson(jsonObject(R"({"status":null})")).status, QStringLiteral("free"));
    QCOMPARE(TableReservation::fromJson({}), TableReservation());
    QCOMPARE(OpenOrderSummary::fromJson({}), OpenOrderSummary());
}

void TestModels::tableReadsAllFields()
{
    // The open orders carry reference, total, status and waiter keys, but the expected records set
    // only id and items count. Equality must therefore not see those other keys.
    const WaiterTable table = WaiterTable::fromJson(jsonObject(R"({
        "id": 4, "code": "T4", "name": "Terrasse 4", "capacity": 6, "menu_id": 2,
        "status": "occupied",
        "open_orders": [
            {"id": 90, "items_count": 3, "reference": "A-90", "total": 45.5, "status": "open", "waiter": "Ali"},
            {"id": -1, "items_count": 1.9}
        ],
        "reservation": {"name": "Benali", "party_size": 4, "at": "2024-05-01T20:00:00Z"}
    })"));
    QCOMPARE(table.id, 4);
    QCOMPARE(table.code, QStringLiteral("T4"));
    QCOMPARE(table.name, QStringLiteral("Terrasse 4"));
    QCOMPARE(table.capacity, std::optional<int>(6));
    QCOMPARE(table.menuId, std::optional<qint64>(2));
    QCOMPARE(table.status, QStringLiteral("occupied"));
    QCOMPARE(table.openOrders, QList<OpenOrderSummary>({OpenOrderSummary{90, 3}, OpenOrderSummary{-1, 1}}));
    QCOMPARE(table.reservation, std::optional<TableReservation>(TableReservation{"Benali"}));
}

void TestModels::tableStatusQueries_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("occupied");
    QTest::addColumn<bool>("reserved");

    // The status queries compare exact text: "Occupied" in capitals and an unknown "closed" answer
    // false to both.
    QTest::newRow("free") << "free" << false << false;
    QTest::newRow("occupied") << "occupied" << true << false;
    QTest::newRow("reserved") << "reserved" << false << true;
    QTest::newRow("unknown") << "closed" << false << false;
    QTest::newRow("capitals") << "Occupied" << false << false;
}

void TestModels::tableStatusQueries()
{
    QFETCH(QString, status);
    // The object is built directly instead of parsed, so the status column is passed through as a
    // JSON string.
    const WaiterTable table = WaiterTable::fromJson(QJsonObject{{"status", status}});
    QTEST(table.isOccupied(), "occupied");
    QTEST(table.isReserved(), "reserved");
}

void TestModels::tableReservationNotAnObject_data()
{
    QTest::addColumn<QByteArray>("json");
    // A reservation value that is a text, number, list, boolean or null is ignored and gives
    // nullopt without throwing, even with status "reserved". A reservation object whose name is a
    // number does throw, as the failure table shows.
    QTest::newRow("text") << QByteArray(R"({"status":"reserved","reservation":"Benali"})");
    QTest::newRow("number") << QByteArray(R"({"reservation":4})");
    QTest::newRow("list") << QByteArray(R"({"reservation":[{"name":"Benali"}]})");
    QTest::newRow("boolean") << QByteArray(R"({"reservation":true})");
    QTest::newRow("null") << QByteArray(R"({"reservation":null})");
}

void TestModels::tableReservationNotAnObject()
{
    QFETCH(QByteArray, json);
    QCOMPARE(WaiterTable::fromJson(jsonObject(json)).reservation, std::nullopt);
}

// ---- LocalizedNames, localizedName and labels ----

void TestModels::localizedNamesLookup_data()
{
    QTest::addColumn<QStringList>("inserted"); // "code=name", in the order inserted
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("listed"); // every entry in turn

    // The three codes are inserted as fr, ar, en, and are expected to be listed sorted as ar, en,
    // fr.
    const QStringList three{"fr=Thé", QStringLiteral("ar=شاي"), "en=Tea"};
    const QString threeListed = QStringLiteral("ar=شاي|en=Tea|fr=Thé");
    QTest::newRow("inserted out of order") << three << "en"
                                           << "Tea" << true << threeListed;
    QTest::newRow("first code") << three << "ar" << QStringLiteral("شاي") << true << threeListed;
    QTest::newRow("last code") << three << "fr"
                               << "Thé" << true << threeListed;
    // The missing-code rows probe a miss before, between and after the stored codes in sorted
    // order.
    QTest::newRow("missing, before every code") << three << "aa" << QString() << false << threeListed;
    QTest::newRow("missing, between two codes") << three << "de" << QString() << false << threeListed;
    QTest::newRow("missing, after every code") << three << "zz" << QString() << false << threeListed;
    // A code matches only as a whole and with the same letter case: "fr" does not find "fra",
    // "fra" does not find "fr", and "fr" does not find "FR".
    QTest::newRow("a code's beginning is another code")
        << QStringList{"fra=Thé"} << "fr" << QString() << false << "fra=Thé";
    QTest::newRow("a longer code is another code") << QStringList{"fr=Thé"} << "fra" << QString() << false << "fr=Thé";
    QTest::newRow("codes differ by letter case") << QStringList{"FR=Thé"} << "fr" << QString() << false << "FR=Thé";
    // Inserting a code again replaces its name in place. Here "fr" ends with "Tisane" and there
    // are still two entries.
    QTest::newRow("inserted twice keeps the last") << QStringList{"fr=Thé", "en=Tea", "fr=Tisane"} << "fr"
                                                   << "Tisane" << true << "en=Tea|fr=Tisane";
    // An empty name is kept as an entry, and looking it up returns an empty but non-null text.
    QTest::newRow("an empty name is stored") << QStringList{"fr="} << "fr"
                                             << "" << true << "fr=";
    // The empty code is a valid key and sorts before "ar".
    QTest::newRow("an empty code") << QStringList{"=Tea", "ar=x"} << ""
                                   << "Tea" << true << "=Tea|ar=x";
    QTest::newRow("empty code looked up, none stored") << three << "" << QString() << false << threeListed;
    QTest::newRow("no names") << QStringList() << "fr" << QString() << false << "";
}

// The flat list answers as a map of the same insertions would: lookups, replacements and order.
void TestModels::localizedNamesLookup()
{
    QFETCH(QStringList, inserted);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QFETCH(bool, found);
    QFETCH(QString, listed);

    LocalizedNames names;
    QMap<QString, QString> map;
    for (const QString &entry : inserted) {
        // section takes the text before the first '=', so "=Tea" gives the empty code.
        const QString code = entry.section('=', 0, 0);
        QString name = entry; // an empty name stays a text, not a null one
        // Removing up to and including the first '=' leaves the name. For example, "fr=Thé" has
        // '=' at index 2, so 3 characters go and "Thé" remains.
        name.remove(0, entry.indexOf('=') + 1);
        names.insert(code, name);
        map.insert(code, name);
    }
    QCOMPARE(names.value(language), expected);
    // A miss must return a null text, while a stored empty name returns an empty non-null one.
    // Comparing values alone would not tell these two apart.
    QCOMPARE(names.value(language).isNull(), expected.isNull());
    QCOMPARE(names.contains(language), found);
    QCOMPARE(names.value(language), map.value(language));
    QCOMPARE(names.contains(language), map.contains(language));
    // Size must follow the map, so a repeated code must not add a second entry.
    QCOMPARE(names.size(), map.size());
    QCOMPARE(names.isEmpty(), inserted.isEmpty());

    QStringList entries;
    // Iteration yields code and name pairs, which the structured binding unpacks.
    for (const auto &[code, name] : names)
        entries.append(code + '=' + name);
    QCOMPARE(entries.join('|'), listed);
    QStringList mapEntries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        mapEntries.append(it.key() + '=' + it.value());
    // QMap iterates in ascending key order, so this comparison requires LocalizedNames to list its
    // entries sorted by code.
    QCOMPARE(entries, mapEntries);
}

void TestModels::localizedNameRule_data()
{
    QTest::addColumn<Names>("names");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    // The entries cover a word with spaces around it, two spaces, an empty text, and a tab with a
    // newline. This separates trimming from the blank test.
    const Names names{{"ar", QStringLiteral(" شاي ")}, {"en", "Tea"}, {"es", "  "}, {"fr", ""}, {"de", "\t\n"}};
    QTest::newRow("present") << names << "en"
                             << "Tea";
    // A name that has text is returned untouched; surrounding spaces are not trimmed.
    QTest::newRow("blanks around a word are kept") << names << "ar" << QStringLiteral(" شاي ");
    // A name made only of whitespace counts as missing, so the fallback "Thé" is returned.
    QTest::newRow("two blanks give the fallback") << Names{{"ar", "  "}} << "ar"
                                                  << "Thé";
    QTest::newRow("blanks give the fallback") << names << "es"
                                              << "Thé";
    QTest::newRow("empty gives the fallback") << names << "fr"
                                              << "Thé";
    QTest::newRow("tab and newline give the fallback") << names << "de"
                                                       << "Thé";
    QTest::newRow("missing language") << names << "it"
                                      << "Thé";
    QTest::newRow("empty map") << Names() << "fr"
                               << "Thé";
    // With the empty language, nothing is stored under "", so the fallback comes back.
    QTest::newRow("empty language") << names << ""
                                    << "Thé";
}

void TestModels::localizedNameRule()
{
    QFETCH(Names, names);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QCOMPARE(localizedName(names, QStringLiteral("Thé"), language), expected);

    // localizedName must give the same answer for a QHash built from the same entries, so its rule
    // cannot depend on the type of the container.
    QHash<QString, QString> hash;
    for (const auto &[code, name] : names)
        hash.insert(code, name);
    QCOMPARE(localizedName(hash, QStringLiteral("Thé"), language), expected);
}

void TestModels::localizedNameFromVariantMap_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // The QVariantMap form returns the stored text when it is a string with something besides
    // whitespace.
    QTest::newRow("text") << QVariant(QStringLiteral(" شاي ")) << QStringLiteral(" شاي ");
    QTest::newRow("blank text") << QVariant(QStringLiteral("  ")) << "Thé";
    // A number gives the fallback even though the variant could be turned into text, so only
    // string values count.
    QTest::newRow("number") << QVariant(5) << "Thé";
    QTest::newRow("absent") << QVariant() << "Thé";
}

void TestModels::localizedNameFromVariantMap()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QVariantMap names;
    // For the "absent" row no key is inserted, rather than storing an invalid variant under it.
    if (value.isValid())
        names.insert(QStringLiteral("ar"), value);
    QCOMPARE(localizedName(names, QStringLiteral("Thé"), QStringLiteral("ar")), expected);
}

void TestModels::labels()
{
    // "es" holds a single space and "fr" is not present, so the loop covers a found name, a blank
    // name and a missing one.
    const Names names{{"ar", QStringLiteral("نعناع")}, {"es", " "}};
    const WaiterItem item{1, "Menthe", names, {}, {}, {}};
    const MenuOption option{1, "Menthe", names, 0};
    const PaymentMethodOption method{"mint", "Menthe", names};
    for (const char *language : {"ar", "es", "fr"}) {
        // Each record's label must equal localizedName over its names, with its own name "Menthe"
        // as the fallback.
        const QString expected = localizedName(names, QStringLiteral("Menthe"), language);
        QCOMPARE(item.label(language), expected);
        QCOMPARE(option.label(language), expected);
        QCOMPARE(method.label(language), expected);
    }
    QCOMPARE(item.label("ar"), QStringLiteral("نعناع"));
    // The blank "es" entry falls back to the record's own name.
    QCOMPARE(item.label("es"), QStringLiteral("Menthe"));
}

// The names object mixes values of different JSON types. Only the text value is used; the others
// give the fallback.
void TestModels::namesThatAreNotTextsGiveTheFallback_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a number") << "ar"
                              << "Thé";
    QTest::newRow("a boolean") << "es"
                               << "Thé";
    QTest::newRow("a list") << "de"
                            << "Thé";
    QTest::newRow("a text") << "en"
                            << "Tea";
}

void TestModels::namesThatAreNotTextsGiveTheFallback()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    // The values under names are a number, a boolean, a list and a text. Reading them must not
    // throw, while names given as a plain text does throw in the failure table.
    const QJsonObject names = jsonObject(R"({"ar": 5, "es": true, "de": ["Tee"], "en": "Tea"})");
    // The same object is read as an item, an option and a payment method; each takes its name and
    // names from it. The payment method's label still works even though "key" is absent.
    const QJsonObject json{{"id", 1}, {"name", "Thé"}, {"names", names}};
    QCOMPARE(WaiterItem::fromJson(json).label(language), expected);
    QCOMPARE(MenuOption::fromJson(json).label(language), expected);
    QCOMPARE(PaymentMethodOption::fromJson(json).label(language), expected);
}

// ---- Failures ----

void TestModels::idAsTextFails_data()
{
    // record chooses which parser runs, and key is the path expected in the error, using dots for
    // nesting and [n] for list positions.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");

    QTest::newRow("profile") << "profile" << QByteArray(R"({"id":"12"})") << "id";
    QTest::newRow("menu") << "menu" << QByteArray(R"({"id":"12"})") << "id";
    QTest::newRow("category in a menu") << "menu" << QByteArray(R"({"categories":[{"id":"12"}]})")
                                        << "categories[0].id";
    // The path counts from zero in each list: categories[1].items[0].id is the first item of the
    // second category. The first category with a numeric id reads fine.
    QTest::newRow("item in a category in a menu")
        << "menu" << QByteArray(R"({"categories":[{"id":1},{"items":[{"id":"12"}]}]})") << "categories[1].items[0].id";
    QTest::newRow("option in a menu") << "menu" << QByteArray(R"({"options":[{"id":"12"}]})") << "options[0].id";
    QTest::newRow("table") << "table" << QByteArray(R"({"id":"12"})") << "id";
    QTest::newRow("open order of a table")
        << "table" << QByteArray(R"({"open_orders":[{"id":"12"}]})") << "open_orders[0].id";
    QTest::newRow("menu id of a table") << "table" << QByteArray(R"({"menu_id":"12"})") << "menu_id";
    QTest::newRow("restaurant name") << "restaurant" << QByteArray(R"({"name":12})") << "name";
    // A payment method that is a text instead of an object fails, unlike a non-object reservation,
    // which is ignored.
    QTest::newRow("payment method of a restaurant")
        << "restaurant" << QByteArray(R"({"payment_methods":["cash"]})") << "payment_methods[0]";
    QTest::newRow("names of a payment method")
        << "restaurant" << QByteArray(R"({"payment_methods":[{"names":"Cash"}]})") << "payment_methods[0].names";
    QTest::newRow("reservation name") << "table" << QByteArray(R"({"reservation":{"name":5}})") << "reservation.name";
    // A boolean given as text fails. So does a numeric role, even though a numeric work_mode falls
    // back quietly and an unknown role text falls back to defaults.
    QTest::newRow("profile boolean as text")
        << "profile" << QByteArray(R"({"can_take_away":"true"})") << "can_take_away";
    QTest::newRow("profile role as number") << "profile" << QByteArray(R"({"role":1})") << "role";
}

void TestModels::idAsTextFails()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    const QJsonObject object = jsonObject(json);
    // Each branch discards the parsed record because only the throw matters. A row whose record
    // matches no branch also reaches QFAIL.
    try {
        if (record == "profile")
            (void)WaiterProfile::fromJson(object);
        else if (record == "menu")
            (void)WaiterMenu::fromJson(object);
        else if (record == "table")
            (void)WaiterTable::fromJson(object);
        else if (record == "restaurant")
            (void)RestaurantInfo::fromJson(object);
        // This line is reached only if reading finished without throwing, so a parser that starts
        // accepting the bad value fails the row here.
        QFAIL("the read did not fail");
    } catch (const JsonFormatException &error) {
        // Only JsonFormatException is caught.
        QCOMPARE(error.key(), key);
        // The message must begin with the same path followed by ": expected ". QVERIFY2 prints the
        // actual message when the check fails.
        QVERIFY2(error.message().startsWith(key + ": expected "), qPrintable(error.message()));
    }
}

TAVELO_TEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
