/*
 * Tests the order screen's view model against a scripted controller and a fake API. Before each
 * test, a new fixture loads the ready demo state and scripts createOrder to answer with order 41.
 * open() then builds a fresh OrderViewModel on that fixture. The helpers drive the model as the
 * screen would: tapping tiles by label, ticking option rows, sending the cart and raising the sent
 * dialog. Checks read the model's properties, the signals caught by QSignalSpy, and the calls and
 * arguments the fake API recorded. Controller updates made before open() set the state the screen
 * starts from, and updates made after it check how an open screen follows changes.
 */
#include "guarded_test_main.h"
#include "../printing/flush_waiting.h"
#include "order_screen_data.h"
#include "run_sync.h"
#include "screen_fixture.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Name of the fake API call that sends an order. init scripts its answer, and tests read its
// recorded arguments or make it fail.
const QString kCreateOrderCall = QStringLiteral("createOrder");

// Reads the label role of every row, in row order, so the grid can be compared with a plain list.
// An empty model gives an empty list.
QStringList shownLabels(ProductTilesModel *products)
{
    QStringList labels;
    for (int row = 0; row < products->rowCount(); ++row)
        labels.append(products->data(products->index(row), ProductTilesModel::LabelRole).toString());
    return labels;
}

// Cart keys in cart order. The tests expect the item id, a colon, then the option ids joined by
// commas, as in "12:3,7", or "13:" with no option.
QStringList keysOf(const QList<CartLine> &lines)
{
    QStringList keys;
    for (const CartLine &line : lines)
        keys.append(line.key());
    return keys;
}

// The backend's answer to an order creation: reference CMD-0041, unpaid, one line of two of item
// 12. The id defaults to 41, and a test passes a negative id for an order queued here.
QJsonObject sentOrderJson(qint64 id = 41)
{
    return QJsonObject{{"id", id},
                       {"reference", "CMD-0041"},
                       {"total", 23},
                       {"payment_status", "unpaid"},
                       {"items", QJsonArray{QJsonObject{{"menu_item_id", 12}, {"name", "Café"}, {"quantity", 2}}}}};
}

} // namespace

// Qt Test runs init before each private slot and cleanup after it, so no model, fixture or spy
// carries from one test to the next.
class TestOrderViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    // Both point into m_fixture, so they are only valid between init and cleanup.
    ScriptedController *m_controller = nullptr;
    FakeWaiterApi *m_api = nullptr;
    // The screen under test. open() rebuilds it, and cleanup drops it before the fixture whose
    // services it was given.
    std::unique_ptr<OrderViewModel> m_order;

    // Replaces any earlier model and hands it the fixture's services before start, the order every
    // test here uses. An invalid table id with an empty mode is dine-in without a table, and
    // "takeaway" is take-away.
    void open(const QVariant &tableId = QVariant(), const QString &serviceMode = QString())
    {
        m_order = std::make_unique<OrderViewModel>();
        m_order->setServices(&m_fixture->services);
        m_order->start(tableId, serviceMode);
    }
    // Taps the first tile with that label.
    void tap(const QString &label)
    {
        // indexOf finds the first row, so a label listed twice taps its first tile. A label not
        // shown fails the test with the label as message instead of tapping row -1.
        const QStringList labels = shownLabels(m_order->products());
        const int row = int(labels.indexOf(label));
        QVERIFY2(row >= 0, qPrintable(label));
        m_order->addProduct(row);
    }
    // Taps a product with options, ticks these rows of the sheet in this order, then "Ajouter".
    void addWithOptions(const QString &label, const QList<int> &rows)
    {
        // The spy is made before the tap so it sees the sheet request. Exactly one request proves
        // a sheet opened, and the toggles then act on that sheet's rows.
        QSignalSpy asked(m_order.get(), &OrderViewModel::optionsRequested);
        tap(label);
        QCOMPARE(asked.count(), 1);
        for (const int row : rows)
            m_order->toggleOption(row);
        m_order->confirmOptions();
    }
    // The restaurant asks for the sent dialog; an order for table 7 was sent and the dialog shows.
    void showSentDialog()
    {
        // The flag is set before open() so the new model starts with it. QTRY_COMPARE spins the
        // event loop until the dialog request arrives, since it may come after cartSentOrder
        // returns.
        m_controller->update({.waiterShowOrderSentConfirmation = true});
        open(7);
        QSignalSpy dialog(m_order.get(), &OrderViewModel::orderSentDialogRequested);
        m_order->cartSentOrder(WaiterOrder::fromJson(sentOrderJson()));
        QTRY_COMPARE(dialog.count(), 1);
    }
    // Sends the current cart as the cart sheet would; the order, or nothing.
    std::optional<WaiterOrder> send(const QString &note = QString())
    {
        // runSync waits for what sendOrder gives back. An empty optional means no order came back,
        // as after a failed send or an empty cart.
        return runSync(m_order->sendOrder(m_order->cart(), note));
    }

private slots:
    // The controller starts from the ready demo state, and createOrder answers with order 41
    // unless a test scripts a failure.
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_controller = &m_fixture->controller;
        m_api = &m_fixture->api;
        m_controller->update(orderdata::readyState());
        m_api->answer(kCreateOrderCall, sentOrderJson());
    }
    // The model goes first because it was handed the address of the fixture's services. Resetting
    // the fixture first would leave the model pointing at freed objects.
    void cleanup()
    {
        m_order.reset();
        m_fixture.reset();
    }

    // Each row gives the place the screen opens for, and the label and hint it must show. The
    // seats column rewrites table 4's capacity, and -1 keeps the demo's four seats. Table 7 has no
    // capacity, so its hint is only "T7", and one seat takes the singular "couvert".
    void placeTexts_data()
    {
        QTest::addColumn<QVariant>("tableId");
        QTest::addColumn<QString>("serviceMode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("seats"); // table 4's capacity, when not negative
        QTest::newRow("table with capacity") << QVariant(4) << ""
                                             << "Table 4"
                                             << "T4 · 4 couverts" << -1;
        QTest::newRow("table seating one") << QVariant(4) << ""
                                           << "Table 4"
                                           << "T4 · 1 couvert" << 1;
        QTest::newRow("table without capacity") << QVariant(7) << ""
                                                << "Table 7"
                                                << "T7" << -1;
        QTest::newRow("take-away") << QVariant() << "takeaway"
                                   << "À emporter"
                                   << "Commande à emporter" << -1;
        QTest::newRow("dine-in without table") << QVariant() << ""
                                               << "Commande sur place"
                                               << "Commande sur place sans numéro de table" << -1;
    }
    void placeTexts()
    {
        QFETCH(QVariant, tableId);
        QFETCH(QString, serviceMode);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QFETCH(int, seats);
        // Only table 4 is changed, but the update carries the whole table list.
        if (seats >= 0) {
            QList<WaiterTable> tables = m_controller->state().tables;
            for (WaiterTable &table : tables) {
                if (table.id == 4)
                    table.capacity = seats;
            }
            m_controller->update({.tables = tables});
        }
        open(tableId, serviceMode);
        QCOMPARE(m_order->placeLabel(), label);
        QCOMPARE(m_order->placeHint(), hint);
    }

    // menuIndex is the menu the screen opens on. Table 4's menu 5 is the second demo menu, whose
    // only category is Viennoiseries. Table 6's menu does not exist, and no table at all falls
    // back to the first menu the same way.
    void menuOfTheTable_data()
    {
        QTest::addColumn<QVariant>("tableId");
        QTest::addColumn<int>("menuIndex");
        QTest::addColumn<QStringList>("firstCategories");
        QTest::newRow("table with menu 5") << QVariant(4) << 1 << QStringList{"Viennoiseries"};
        QTest::newRow("table whose menu is missing") << QVariant(6) << 0 << QStringList{"Boissons", "Desserts"};
        QTest::newRow("no table") << QVariant() << 0 << QStringList{"Boissons", "Desserts"};
    }
    void menuOfTheTable()
    {
        QFETCH(QVariant, tableId);
        QFETCH(int, menuIndex);
        QFETCH(QStringList, firstCategories);
        open(tableId);
        // Both demo menus exist, so the selector shows in every row.
        QVERIFY(m_order->hasMenu());
        QVERIFY(m_order->menuSelectorVisible());
        QCOMPARE(m_order->currentMenuIndex(), menuIndex);
        QStringList labels;
        for (const QVariant &row : m_order->categories())
            labels.append(row.toMap().value("label").toString());
        QCOMPARE(labels, firstCategories);
    }

    // With only the first menu left, table 4's menu 5 is missing and the screen takes index 0. One
    // menu is not enough to show the selector.
    void menuSelectorNeedsTwoMenus()
    {
        m_controller->update({.menus = QList<WaiterMenu>{orderdata::menus().first()}});
        open(4); // its menu 5 is gone: the first menu
        QVERIFY(m_order->hasMenu());
        QVERIFY(!m_order->menuSelectorVisible());
        QCOMPARE(m_order->currentMenuIndex(), 0);

        // Emptying the menus after start must reach the open screen: it then has no menu and shows
        // its no-products state.
        m_controller->update({.menus = QList<WaiterMenu>()});
        QVERIFY(!m_order->hasMenu());
        QVERIFY(m_order->noProductsVisible());
    }

    // Category 20 belongs to the first menu. Switching to menu 1 resets the filter to all
    // categories, which shows that menu's Croissant alone.
    void choosingAMenuClearsTheCategory()
    {
        open();
        m_order->selectCategory(20);
        QVERIFY(!m_order->allCategoriesSelected());
        m_order->selectMenu(1);
        QCOMPARE(m_order->currentMenuIndex(), 1);
        QVERIFY(m_order->allCategoriesSelected());
        QCOMPARE(shownLabels(m_order->products()), QStringList{"Croissant"});
        // A floor-plan poll does not take the screen back to the table's menu.
        m_controller->update({.tables = orderdata::tables()});
        QCOMPARE(m_order->currentMenuIndex(), 1);
    }

    // As the rows expect it, category 10 holds Café, Eau minérale, Plat du jour and Jus, and
    // category 20 holds Eau minérale again, Tarte and GÂTEAU. Without a search, items keep menu
    // order and a shared item shows once per category. With a search, it shows once. "eau" also
    // finds GÂTEAU, since the letter case does not count.
    void productList_data()
    {
        QTest::addColumn<QVariant>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("shown");

        const QString eau = QStringLiteral("Eau minérale");
        QTest::newRow("all categories, an item listed twice")
            << QVariant() << ""
            << "fr" << QStringList{"Café", eau, "Plat du jour", "Jus", eau, "Tarte", "GÂTEAU"};
        QTest::newRow("one category") << QVariant(20) << ""
                                      << "fr" << QStringList{eau, "Tarte", "GÂTEAU"};
        QTest::newRow("search lists an item once, any letter case") << QVariant() << "eau"
                                                                    << "fr" << QStringList{eau, "GÂTEAU"};
        QTest::newRow("search ignores the category") << QVariant(20) << "CAF"
                                                     << "fr" << QStringList{"Café"};
        // The French page shows Eau minérale, yet "mineral" finds it through its name in another
        // language.
        QTest::newRow("search in another language's name") << QVariant() << "mineral"
                                                           << "fr" << QStringList{eau};
        QTest::newRow("accents are compared as they are") << QVariant() << "gateau"
                                                          << "fr" << QStringList();
        // The Arabic name of Café is searched even though the page is French. A single Arabic
        // letter below finds Café and also Tarte, whose Arabic name shown in the "ar" row holds
        // that letter.
        QTest::newRow("arabic name from a french page")
            << QVariant() << QString::fromUtf8("قهوة") << "fr" << QStringList{"Café"};
        // Letters that share their first byte in UTF-8 with letters of other names ("â", "ق").
        QTest::newRow("one accented letter")
            << QVariant() << QString::fromUtf8("é") << "fr" << QStringList{"Café", eau};
        QTest::newRow("one arabic letter")
            << QVariant() << QString::fromUtf8("ة") << "fr" << QStringList{"Café", "Tarte"};
        // The search is trimmed, so spaces alone leave category 10's list as without a search.
        QTest::newRow("blank search is no search") << QVariant(10) << "   "
                                                   << "fr" << QStringList{"Café", eau, "Plat du jour", "Jus"};
        QTest::newRow("labels in the current language")
            << QVariant(20) << ""
            << "ar" << QStringList{eau, QString::fromUtf8("فطيرة"), "GÂTEAU"};
        // A category id absent from the menu shows nothing, and the screen shows its no-products
        // state.
        QTest::newRow("unknown category") << QVariant(77) << ""
                                          << "fr" << QStringList();
    }
    // The locale is set before open() so labels come in that language. The category is chosen
    // before the search, and category chips must hide while the trimmed search holds something.
    void productList()
    {
        QFETCH(QVariant, category);
        QFETCH(QString, search);
        QFETCH(QString, locale);
        QFETCH(QStringList, shown);
        m_controller->update({.locale = locale});
        open();
        m_order->selectCategory(category);
        m_order->setSearch(search);
        QCOMPARE(shownLabels(m_order->products()), shown);
        QCOMPARE(m_order->noProductsVisible(), shown.isEmpty());
        QCOMPARE(m_order->categoriesVisible(), search.trimmed().isEmpty());
    }

    // generatedItems of 0 keeps the demo menu; otherwise the test builds a menu of that many
    // items. Each query is typed letter by letter, then erased back to one letter. lastShown is
    // the single tile the last full query must leave.
    void searchLetterByLetterMatchesAFreshSearch_data()
    {
        QTest::addColumn<int>("generatedItems");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("lastShown");
        QTest::newRow("demo menu") << 0 << QStringList{QStringLiteral("eau min")} << QStringLiteral("Eau minérale");
        // Every item matches the first thirty letters: the answers outgrow the search's memory,
        // and the second query then types on after answers to the first one.
        const QString common = QStringLiteral("Crème brûlée à la vanille de ");
        // Odd, so that the last item comes from Tahiti; no other name holds its number.
        const int count = int(ProductCatalog::kMostRememberedPlaces / common.size() + 1) | 1;
        // count - 1 is even, so the first query ends on a Madagascar item and the second on the
        // last Tahiti one.
        QTest::newRow("answers beyond the search's memory")
            << count
            << QStringList{common + QStringLiteral("Madagascar %1").arg(count - 1),
                           common + QStringLiteral("Tahiti %1").arg(count)}
            << common + QStringLiteral("Tahiti %1").arg(count);
    }

    void searchLetterByLetterMatchesAFreshSearch()
    {
        QFETCH(int, generatedItems);
        QFETCH(QStringList, queries);
        QFETCH(QString, lastShown);
        // Odd ids come from Tahiti and even ones from Madagascar, each name ending with its id.
        // The single menu 9 replaces both demo menus.
        if (generatedItems > 0) {
            QJsonArray items;
            for (int id = 1; id <= generatedItems; ++id) {
                const QString origin = id % 2 ? QStringLiteral("Tahiti") : QStringLiteral("Madagascar");
                items.append(
                    QJsonObject{{"id", id},
                                {"name", QStringLiteral("Crème brûlée à la vanille de %1 %2").arg(origin).arg(id)},
                                {"price", 6}});
            }
            const QJsonObject menu{{"id", 9}, {"categories", QJsonArray{QJsonObject{{"id", 90}, {"items", items}}}}};
            m_controller->update({.menus = QList<WaiterMenu>{WaiterMenu::fromJson(menu)}});
        }
        open();
        // The answers of a screen that searches each query at once.
        QHash<QString, QStringList> fresh;
        // Each query is searched on a new model that never saw another query, and cached so each
        // prefix is searched once. The model under test must match it whatever it searched before.
        const auto freshAnswer = [this, &fresh](const QString &query) {
            if (!fresh.contains(query)) {
                OrderViewModel once;
                once.setServices(&m_fixture->services);
                once.start(QVariant(), QString());
                once.setSearch(query);
                fresh.insert(query, shownLabels(once.products()));
            }
            return fresh.value(query);
        };
        // Typing forward then erasing back walks every prefix both ways. The second query then
        // starts from its own first letter, with the first query's searches behind it.
        for (const QString &query : std::as_const(queries)) {
            for (qsizetype length = 1; length <= query.size(); ++length) {
                m_order->setSearch(query.left(length));
                QCOMPARE(shownLabels(m_order->products()), freshAnswer(query.left(length)));
            }
            for (qsizetype length = query.size() - 1; length >= 1; --length) {
                m_order->setSearch(query.left(length));
                QCOMPARE(shownLabels(m_order->products()), freshAnswer(query.left(length)));
            }
        }
        // After all the typing, the full last query must still narrow to one tile.
        m_order->setSearch(queries.last());
        QCOMPARE(shownLabels(m_order->products()), QStringList{lastShown});
    }

    void searchAfterLettersThatGrowInLowerCase()
    {
        // "İ" lower-cases to two characters: the items after it must still be found as
        // themselves.
        const QJsonArray items{QJsonObject{{"id", 1}, {"name", QString::fromUtf8("İSKENDER İNCİ")}, {"price", 5}},
                               QJsonObject{{"id", 2}, {"name", QString::fromUtf8("Çay")}, {"price", 3}},
                               QJsonObject{{"id", 3}, {"name", QString::fromUtf8("Ayran\x1e")}, {"price", 4}}};
        const QJsonObject menu{{"id", 9}, {"categories", QJsonArray{QJsonObject{{"id", 90}, {"items", items}}}}};
        m_controller->update({.menus = QList<WaiterMenu>{WaiterMenu::fromJson(menu)}});
        open();
        // Çay comes after the İ name, and "ÇAY" must find it alone.
        m_order->setSearch(QString::fromUtf8("ÇAY"));
        QCOMPARE(shownLabels(m_order->products()), QStringList{QString::fromUtf8("Çay")});
        // The third name has one more character after "Ayran", and "ayran" still finds that item
        // alone.
        m_order->setSearch(QStringLiteral("ayran"));
        QCOMPARE(shownLabels(m_order->products()).size(), 1);
        // The first name holds no "a", so only the other two match.
        m_order->setSearch(QStringLiteral("a"));
        QCOMPARE(m_order->products()->rowCount(), 2);
    }

    void searchPastEmptyCategories()
    {
        // Empty categories before, between and after: each found item is the one shown.
        const auto category = [](int id, const QJsonArray &items) { return QJsonObject{{"id", id}, {"items", items}}; };
        const auto item = [](int id, const char *name) {
            return QJsonObject{{"id", id}, {"name", name}, {"price", 2}};
        };
        const QJsonArray categories{category(1, {}),
                                    category(2, {item(21, "Thé"), item(22, "Tisane")}),
                                    category(3, {}),
                                    category(4, {}),
                                    category(5, {item(51, "Tarte")}),
                                    category(6, {})};
        const QJsonObject menu{{"id", 9}, {"categories", categories}};
        m_controller->update({.menus = QList<WaiterMenu>{WaiterMenu::fromJson(menu)}});
        open();
        // "t" matches all three names. The longer prefixes must each leave only its own item
        // despite the empty categories around them.
        m_order->setSearch(QStringLiteral("t"));
        QCOMPARE(shownLabels(m_order->products()), (QStringList{"Thé", "Tisane", "Tarte"}));
        m_order->setSearch(QStringLiteral("ta"));
        QCOMPARE(shownLabels(m_order->products()), QStringList{"Tarte"});
        m_order->setSearch(QStringLiteral("tis"));
        QCOMPARE(shownLabels(m_order->products()), QStringList{"Tisane"});
    }

    // Chips are maps with a label and a selected flag, one per category of the current menu; the
    // first menu has two. With no category chosen, all categories are selected.
    void categoryChips()
    {
        open();
        QVERIFY(m_order->allCategoriesSelected());
        m_order->selectCategory(10);
        const QVariantList rows = m_order->categories();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(0).toMap().value("selected").toBool());
        QVERIFY(!rows.at(1).toMap().value("selected").toBool());
        // Tapping the selected chip keeps it selected.
        m_order->selectCategory(10);
        QVERIFY(m_order->categories().at(0).toMap().value("selected").toBool());
        // An invalid QVariant stands for all categories.
        m_order->selectCategory(QVariant());
        QVERIFY(m_order->allCategoriesSelected());
    }

    void grid_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("images");
        QTest::addColumn<bool>("menuPictures");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("tileHeight");
        // Expected height with pictures: the width minus 24, minus 8 between each pair of columns,
        // is split evenly; the height is 0.85 of a tile's width plus 82. At 600 wide and 3
        // columns: (600 - 24 - 16) / 3 ≈ 186.67, times 0.85 is ≈ 158.67, plus 82 is ≈ 240.67.
        const auto pictureTile = [](qreal width, int columns) {
            return ((width - 24 - (columns - 1) * 8) / columns) * 0.85 + 82;
        };
        QTest::newRow("599 wide, 2 columns") << 599.0 << true << true << 2 << pictureTile(599, 2);
        QTest::newRow("600 wide, 3 columns") << 600.0 << true << true << 3 << pictureTile(600, 3);
        // Wider, as many tiles of at least 200 as fit: a desktop window shows many products.
        QTest::newRow("1024 wide, 4 columns") << 1024.0 << true << true << 4 << pictureTile(1024, 4);
        QTest::newRow("1400 wide, 6 columns") << 1400.0 << true << true << 6 << pictureTile(1400, 6);
        QTest::newRow("1920 wide, 9 columns") << 1920.0 << true << true << 9 << pictureTile(1920, 9);
        // A menu without any picture: compact tiles, as with pictures turned off.
        QTest::newRow("menu without pictures") << 1400.0 << true << false << 6 << 46.0;
        // Without pictures every row expects a flat height of 46, whatever the width, while
        // columns still follow the width.
        QTest::newRow("without images") << 1200.0 << false << true << 5 << 46.0;
        QTest::newRow("narrow without images") << 300.0 << false << true << 2 << 46.0;
    }
    void grid()
    {
        QFETCH(qreal, width);
        QFETCH(bool, images);
        QFETCH(bool, menuPictures);
        QFETCH(int, columns);
        QFETCH(qreal, tileHeight);
        QList<WaiterMenu> menus = orderdata::menus();
        // One picture on one item is enough for the menu to count as having pictures.
        if (menuPictures)
            menus[0].categories[0].items[0].imageUrl = QStringLiteral("http://127.0.0.1:9/cafe.png");
        m_controller->update({.menus = menus, .showProductImages = images});
        open();
        // Pictures show only when the setting is on and the menu holds a picture.
        QCOMPARE(m_order->picturesShown(), images && menuPictures);
        QCOMPARE(m_order->columnsFor(width), columns);
        QCOMPARE(m_order->tileHeight(width), tileHeight);
    }

    // Plat du jour has no price in the demo menu. Tapping it gives exactly one message, whose
    // second argument must be 4000, and leaves the cart empty and its button disabled.
    void productWithoutPriceIsRefused()
    {
        open();
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        tap("Plat du jour");
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(0).toString(),
                 QStringLiteral("Ce produit n’a pas de prix. Demandez au responsable de le définir."));
        QCOMPARE(messages.first().at(1).toInt(), 4000);
        QVERIFY(m_order->cart().isEmpty());
        QVERIFY(!m_order->cartEnabled());
    }

    // Eau minérale opens no sheet, so both taps go into one line keyed "13:" with quantity 2. The
    // total of 16,00 MAD is 8 each, formatted the French way with a no-break space before the
    // currency.
    void sameProductTwiceIsOneLine()
    {
        open();
        QSignalSpy asked(m_order.get(), &OrderViewModel::optionsRequested);
        tap("Eau minérale");
        tap("Eau minérale");
        QCOMPARE(asked.count(), 0);
        QCOMPARE(keysOf(m_order->cart()), QStringList{"13:"});
        QCOMPARE(m_order->cart().first().quantity, 2);
        QCOMPARE(m_order->itemCount(), 2);
        QCOMPARE(m_order->cartButtonText(), QStringLiteral("Panier (2)"));
        QCOMPARE(m_order->totalText(), QString::fromUtf8("16,00\u00a0MAD"));
        QVERIFY(m_order->cartEnabled());
    }

    // Café's sheet has two rows: Lait first, adding 1,50, then a row with no price. An unknown
    // option is left out of the sheet.
    void optionsSheetRows()
    {
        open();
        tap("Café");
        QCOMPARE(m_order->optionsTitle(), QStringLiteral("Café"));
        // Option 99 is unknown to the menu: dropped.
        const QVariantList rows = m_order->optionRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toMap().value("label").toString(), QStringLiteral("Lait"));
        QCOMPARE(rows.at(0).toMap().value("subtitle").toString(), QString::fromUtf8("+1,50\u00a0MAD"));
        QCOMPARE(rows.at(1).toMap().value("subtitle").toString(), QString());
        QVERIFY(!rows.at(0).toMap().value("checked").toBool());
        // Ticking the same row twice leaves it unticked.
        m_order->toggleOption(0);
        QVERIFY(m_order->optionRows().at(0).toMap().value("checked").toBool());
        m_order->toggleOption(0);
        QVERIFY(!m_order->optionRows().at(0).toMap().value("checked").toBool());
        // Dismissing the sheet adds nothing.
        m_order->dismissOptions();
        QVERIFY(m_order->cart().isEmpty());

        // Tarte's first option carries a negative price, shown with a minus sign.
        tap("Tarte");
        QCOMPARE(m_order->optionRows().at(0).toMap().value("subtitle").toString(), QString::fromUtf8("-2,00\u00a0MAD"));
    }

    // The key lists option ids in ascending order, 3 then 7, whatever the ticking order, so both
    // adds merge into one line of quantity 2. With both options the unit price is 11.5, so the
    // line totals 23.
    void optionKeysIgnoreTickingOrder()
    {
        open();
        addWithOptions("Café", {1, 0}); // Sucre, then Lait
        addWithOptions("Café", {0, 1}); // Lait, then Sucre
        QCOMPARE(keysOf(m_order->cart()), QStringList{"12:3,7"});
        const CartLine &line = m_order->cart().first();
        QCOMPARE(line.quantity, 2);
        // Options keep the product's order, whatever the ticking order.
        QCOMPARE(line.options.first().id, 7);
        QCOMPARE(line.unitPrice(), 11.5);
        QCOMPARE(line.total(), 23.0);
        QCOMPARE(m_order->totalText(), QString::fromUtf8("23,00\u00a0MAD"));

        // "Ajouter" with nothing ticked is the plain product.
        addWithOptions("Café", {});
        QCOMPARE(keysOf(m_order->cart()), (QStringList{"12:3,7", "12:"}));
        QCOMPARE(m_order->itemCount(), 3);
    }

    // The test expects Jus to go straight into the cart without a sheet, as a line with no option.
    void unknownOptionsOnlyAddsWithoutSheet()
    {
        open();
        QSignalSpy asked(m_order.get(), &OrderViewModel::optionsRequested);
        tap("Jus");
        QCOMPARE(asked.count(), 0);
        QCOMPARE(keysOf(m_order->cart()), QStringList{"15:"});
    }

    // Tarte with its first option costs 18, 2 less than the plain Tarte.
    void negativeDeltaLowersThePrice()
    {
        open();
        addWithOptions("Tarte", {0});
        QCOMPARE(m_order->cart().first().unitPrice(), 18.0);
    }

    // The line is raised to kMaxQuantity through updateCart, as the cart sheet would. Another tap
    // must leave it there.
    void quantityStopsAtTheBackendsLimit()
    {
        open();
        tap("Eau minérale");
        QList<CartLine> lines = m_order->cart();
        lines.first().quantity = CartLine::kMaxQuantity;
        m_order->updateCart(lines, QString());
        tap("Eau minérale");
        QCOMPARE(m_order->cart().first().quantity, CartLine::kMaxQuantity);
    }

    // Tapping Tarte opens its sheet, and confirmOptions with nothing ticked adds the plain Tarte,
    // key "22:". The reversed list, with 4 on its first line (now Tarte), replaces the cart in one
    // cartChanged: 4 + 1 = 5 items. The note is kept as given, spaces included, and an empty list
    // disables the cart.
    void updateCartReplacesTheCart()
    {
        open();
        tap("Eau minérale");
        tap("Tarte");
        m_order->confirmOptions();
        QList<CartLine> lines = m_order->cart();
        std::reverse(lines.begin(), lines.end());
        lines.first().quantity = 4;
        QSignalSpy changes(m_order.get(), &OrderViewModel::cartChanged);
        m_order->updateCart(lines, QStringLiteral(" sans sel "));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(keysOf(m_order->cart()), (QStringList{"22:", "13:"}));
        QCOMPARE(m_order->itemCount(), 5);
        QCOMPARE(m_order->note(), QStringLiteral(" sans sel "));
        m_order->updateCart({}, QString());
        QVERIFY(!m_order->cartEnabled());
    }

    // The screen asks only when the cart holds something and the restaurant wants a confirmation.
    void leaving_data()
    {
        QTest::addColumn<bool>("withCart");
        QTest::addColumn<bool>("confirmLeave");
        QTest::addColumn<bool>("asks");
        QTest::newRow("empty cart") << false << true << false;
        QTest::newRow("cart, restaurant asks") << true << true << true;
        QTest::newRow("cart, restaurant does not ask") << true << false << false;
    }
    void leaving()
    {
        QFETCH(bool, withCart);
        QFETCH(bool, confirmLeave);
        QFETCH(bool, asks);
        m_controller->update({.waiterConfirmCartLeave = confirmLeave});
        open();
        if (withCart)
            tap("Eau minérale");
        QSignalSpy dialog(m_order.get(), &OrderViewModel::leaveConfirmationRequested);
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        // requestLeave either asks or closes at once, and discardCart after asking closes. A close
        // after leaving carries false, while a close after a send carries true.
        m_order->requestLeave();
        QCOMPARE(dialog.count(), asks ? 1 : 0);
        QCOMPARE(closing.count(), asks ? 0 : 1);
        if (asks) {
            m_order->discardCart();
            QCOMPARE(closing.count(), 1);
        }
        QCOMPARE(closing.first().first().toBool(), false);
    }

    // openCart on an empty cart requests nothing; after one tap it requests the cart.
    void emptyCartDoesNotOpen()
    {
        open();
        QSignalSpy opened(m_order.get(), &OrderViewModel::cartRequested);
        m_order->openCart();
        QCOMPARE(opened.count(), 0);
        tap("Eau minérale");
        m_order->openCart();
        QCOMPARE(opened.count(), 1);
    }

    // storedMode is the preparation print mode saved in the session. "auto" and nothing stored
    // both go out as "local".
    void sendPassesThePrintModeAndPlace_data()
    {
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QVariant>("tableId");
        QTest::addColumn<QString>("serviceMode");
        QTest::addColumn<QString>("sentMode");
        QTest::newRow("auto is sent as local") << "auto" << QVariant(4) << ""
                                               << "local";
        QTest::newRow("agent as agent") << "agent" << QVariant(4) << ""
                                        << "agent";
        QTest::newRow("direct as direct, take-away") << "direct" << QVariant() << "takeaway"
                                                     << "direct";
        QTest::newRow("nothing stored reads local") << "" << QVariant() << ""
                                                    << "local";
    }
    void sendPassesThePrintModeAndPlace()
    {
        QFETCH(QString, storedMode);
        QFETCH(QVariant, tableId);
        QFETCH(QString, serviceMode);
        QFETCH(QString, sentMode);
        // An empty storedMode leaves the session as the fixture made it, to check the default.
        if (!storedMode.isEmpty())
            runSync(m_fixture->session.setPreparationPrintMode(storedMode));
        m_controller->update({.menus = orderdata::menus().mid(0, 1)}); // the table's menu 5 is gone
        open(tableId, serviceMode);
        // Café with Sucre then Lait, and one Eau minérale, make two lines.
        addWithOptions("Café", {1, 0});
        tap("Eau minérale");

        const std::optional<WaiterOrder> order = send(QStringLiteral("sans sucre"));

        QVERIFY(order);
        QCOMPARE(order->id, 41);
        // These are the arguments the model passed to createOrder. table_id is only present with a
        // table, and service_mode carries the mode as given, empty for dine-in.
        const QVariantMap sent = m_api->lastArguments(kCreateOrderCall);
        QCOMPARE(sent.value("preparation_print_mode").toString(), sentMode);
        QCOMPARE(sent.value("note").toString(), QStringLiteral("sans sucre"));
        QCOMPARE(sent.value("service_mode").toString(), serviceMode);
        QCOMPARE(sent.contains("table_id"), tableId.isValid());
        if (tableId.isValid())
            QCOMPARE(sent.value("table_id").toLongLong(), tableId.toLongLong());
        const QVariantList items = sent.value("items").toList();
        QCOMPARE(items.size(), 2);
        const QVariantMap first = items.at(0).toMap();
        QCOMPARE(first.value("item_id").toLongLong(), 12);
        QCOMPARE(first.value("quantity").toInt(), 1);
        // Options go out in the product's order, 7 then 3, not in the key's ascending order.
        QCOMPARE(first.value("options").toList(), (QVariantList{7, 3}));
        QCOMPARE(items.at(1).toMap().value("options").toList(), QVariantList());
    }

    // The backend's message is shown as it is. An empty one is replaced by the screen's own French
    // message.
    void failedSendKeepsTheCart_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backend message") << "Article inconnu : 99."
                                         << "Article inconnu : 99.";
        QTest::newRow("empty message") << ""
                                       << "La commande n’a pas pu être envoyée.";
    }
    void failedSendKeepsTheCart()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // createOrder now fails with the scripted error and status 422.
        m_api->fail(kCreateOrderCall, ApiException(message, QStringLiteral("unknown_item"), 422));
        open(4);
        tap("Croissant");
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        QVERIFY(!send());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), shown);
        // The Croissant from table 4's menu 5 is still in the cart after the failure.
        QCOMPARE(keysOf(m_order->cart()), QStringList{"51:"});
    }

    // An empty list of lines gives no order and never reaches the API.
    void emptyLinesSendNothing()
    {
        open();
        QVERIFY(!runSync(m_order->sendOrder({}, QStringLiteral("note"))));
        QVERIFY(!m_api->calls().contains(kCreateOrderCall));
    }

    // Local print mode, one preparation printer and the sent dialog turned off. After a sent
    // order, the screen queues the tickets, says so once and closes with true, without the dialog.
    // waitForFlushToEnd lets the queue deliver before the transport's deliveries are read.
    void afterSendTicketsPrintThenTheScreenCloses()
    {
        runSync(m_fixture->session.setPreparationPrintMode(QStringLiteral("local")));
        runSync(m_fixture->session.setServerPrinters(
            {QJsonObject{{"name", "Cuisine"}, {"host", "127.0.0.1"}, {"port", 9101}, {"is_preparation", true}}}));
        m_controller->update({.waiterShowOrderSentConfirmation = false});
        open(7);
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        QSignalSpy dialog(m_order.get(), &OrderViewModel::orderSentDialogRequested);

        m_order->cartSentOrder(WaiterOrder::fromJson(sentOrderJson()));

        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(closing.first().first().toBool(), true);
        QCOMPARE(dialog.count(), 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Tickets de préparation en file d’impression."));
        waitForFlushToEnd();
        QCOMPARE(m_fixture->transport->deliveries().size(), 1);
        QCOMPARE(m_fixture->transport->deliveries().first().address.host, QStringLiteral("127.0.0.1"));
    }

    // Local mode with no printer set: the screen still closes, and its first message says no
    // preparation printer is set.
    void noPreparationPrinterIsSaid()
    {
        runSync(m_fixture->session.setPreparationPrintMode(QStringLiteral("local")));
        open(7);
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        m_order->cartSentOrder(WaiterOrder::fromJson(sentOrderJson()));
        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Aucune imprimante de préparation configurée."));
    }

    // choice is the dialog's answer. payment tells whether a payment request follows, and labels
    // whether printLabels is called.
    void sentDialogChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("payment");
        QTest::addColumn<bool>("labels");
        QTest::newRow("later") << "close" << false << false;
        QTest::newRow("print labels") << "print" << false << true;
        QTest::newRow("pay") << "pay" << true << false;
    }
    // The sent dialog says where the order went: to the kitchen, or into the queue until the
    // network is back (an order built here has a negative id).
    void sentDialogSaysWhereTheOrderWent_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("sent") << qint64(41) << AppStrings::of("fr").orderSent();
        QTest::newRow("queued") << qint64(-1733000000000000) << AppStrings::of("fr").orderQueued();
    }
    // The expected titles are the French strings, which the ready state's screen shows.
    void sentDialogSaysWhereTheOrderWent()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        m_controller->update({.waiterShowOrderSentConfirmation = true});
        open(7);
        m_order->cartSentOrder(WaiterOrder::fromJson(sentOrderJson(id)));
        QCOMPARE(m_order->sentTitle(), title);
    }

    // The spies are made after the dialog shows, so they count only what the choice causes. The
    // demo waiter may print labels and take payment, so both buttons show.
    void sentDialogChoices()
    {
        QFETCH(QString, choice);
        QFETCH(bool, payment);
        QFETCH(bool, labels);
        showSentDialog();
        QSignalSpy paying(m_order.get(), &OrderViewModel::paymentRequested);
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        QCOMPARE(m_order->sentReference(), QStringLiteral("CMD-0041"));
        QVERIFY(m_order->sentPrintLabelsVisible());
        QVERIFY(m_order->sentCheckoutVisible());
        QCOMPARE(closing.count(), 0);

        m_order->chooseAfterSend(choice);

        QCOMPARE(paying.count(), payment ? 1 : 0);
        // With "pay", the screen stays open until paymentFinished. A paid result gives the
        // message, then the close.
        if (payment) {
            QCOMPARE(orderFrom(m_order->sentOrder())->id, 41);
            QCOMPARE(closing.count(), 0);
            m_order->paymentFinished(true);
            QCOMPARE(messages.last().first().toString(), QStringLiteral("Commande encaissée."));
        }
        // Every choice ends in one close carrying true. QTRY_COMPARE waits for closes that come
        // after the label call.
        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(closing.first().first().toBool(), true);
        QCOMPARE(m_api->calls().contains(QStringLiteral("printLabels")), labels);
        if (labels)
            QCOMPARE(m_api->lastArguments(QStringLiteral("printLabels")).value("order_id").toLongLong(), 41);
    }

    // A plain waiter role hides both the labels and the checkout buttons.
    void sentDialogFollowsPermissions()
    {
        m_controller->update({.waiter = WaiterProfile::fromJson(QJsonObject{{"role", "waiter"}})});
        showSentDialog();
        QSignalSpy paying(m_order.get(), &OrderViewModel::paymentRequested);
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        QVERIFY(!m_order->sentPrintLabelsVisible());
        QVERIFY(!m_order->sentCheckoutVisible());
        // An answer the dialog could not give is taken as "later".
        m_order->chooseAfterSend(QStringLiteral("pay"));
        QCOMPARE(paying.count(), 0);
        QCOMPARE(closing.count(), 1);
    }

    // An unpaid result still closes the screen, with no message.
    void unpaidPaymentStillCloses()
    {
        showSentDialog();
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        m_order->chooseAfterSend(QStringLiteral("pay"));
        m_order->paymentFinished(false);
        QCOMPARE(closing.count(), 1);
        QCOMPARE(messages.count(), 0);
    }

    // hold keeps the printLabels answer back until release. The screen closes while it waits, and
    // the released answer must neither close it again nor send a message. qWait gives that answer
    // time to arrive.
    void closedScreenDropsWhatFollowsTheLabels()
    {
        showSentDialog();
        QSignalSpy closing(m_order.get(), &OrderViewModel::closeRequested);
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        m_api->hold(QStringLiteral("printLabels"));
        m_order->chooseAfterSend(QStringLiteral("print"));
        QTRY_VERIFY(m_api->calls().contains(QStringLiteral("printLabels")));
        m_order->close(); // the screen went away while the backend was asked
        m_api->release(QStringLiteral("printLabels"));
        QTest::qWait(20);
        QCOMPARE(closing.count(), 0);
        QCOMPARE(messages.count(), 0);
    }
};

// Expands to the test program's main for this class. The moc include supplies the Q_OBJECT code
// for a class defined in a .cpp file.
TAVELO_TEST_MAIN(TestOrderViewModel)
#include "test_order_view_model.moc"
