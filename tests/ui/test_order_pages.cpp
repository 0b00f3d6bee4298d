// The home screen, the order screen and its sheets, loaded offscreen in the app shell and
// driven through their objectNames, the mouse and the keyboard.
#include "guarded_test_main.h"
#include "../unit/ui/order_screen_data.h"
#include "page_driver.h"
#include "shell_under_test.h"
#include "ui/home_view_model.h"
#include "ui/order_view_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

using pagedriver::findItem;
using pagedriver::typeText;

const QString kCreateOrder = QStringLiteral("createOrder");
const QString kPayOrder = QStringLiteral("payOrder");

QJsonObject sentOrder()
{
    return QJsonObject{
        {"id", 41}, {"reference", "CMD-0041"}, {"total", 8}, {"table", QJsonObject{{"name", "Table 7"}}}};
}

} // namespace

// Each test slot gets a fresh shell from init() and loses it in cleanup(), so no page, popup or
// recorded API call carries over from one test to the next. The helpers below look items up by
// objectName under the window's content item. Popups go through pagedriver's own lookup instead.
class TestOrderPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellUnderTest> m_app;
    // These raw pointers point into m_app and its fixture. They are valid only between init() and
    // cleanup(), because resetting m_app destroys what they point to.
    FakeWaiterApi *m_api = nullptr;
    ScriptedController *m_controller = nullptr;
    QQuickWindow *m_window = nullptr;

    // Returns null when no item has that name. Callers that dereference the result directly assume
    // the item exists, and they crash rather than fail if it does not.
    QQuickItem *find(const char *name) const { return findItem(m_window->contentItem(), QString::fromLatin1(name)); }
    QObject *popup(const char *name) const { return pagedriver::findPopup(m_window, QString::fromLatin1(name)); }
    bool opened(const char *name) const { return pagedriver::popupOpened(m_window, QString::fromLatin1(name)); }
    bool closed(const char *name) const { return pagedriver::popupClosed(m_window, QString::fromLatin1(name)); }
    // QVERIFY2 inside a void helper records the failure and returns from this helper only. The
    // calling test keeps running after a missing item.
    void click(const char *name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, name);
        pagedriver::click(m_window, item);
    }
    // A missing item yields a "(missing name)" marker instead of an empty string, so a QCOMPARE on
    // it fails with a message that names the absent item.
    QString text(const char *name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing %1)").arg(name);
    }
    // Depth 1 is the home page alone and depth 2 means an order page has been pushed on top.
    // homeStack is dereferenced without a check, so it must exist.
    int stackDepth() const { return find("homeStack")->property("depth").toInt(); }
    // Found among the window's QObject children by objectName. Null while no order page is loaded,
    // which openTable waits on.
    OrderViewModel *order() const { return m_window->findChild<OrderViewModel *>(QStringLiteral("orderViewModel")); }

    // Moves the controller to the Ready phase in the given locale. It waits for the home page and
    // for tableCard_4, which signals that the grid has been filled from the fixture's tables.
    void showHome(const QString &locale = QStringLiteral("fr"))
    {
        m_controller->update({.phase = AppPhase::Ready, .locale = locale});
        QTRY_VERIFY(find("homePage"));
        QTRY_VERIFY(find("tableCard_4"));
    }
    // Opens the order page of a table by clicking its card.
    void openTable(const char *card)
    {
        // Waits for depth 2, then for the view model, then for the stack to stop being busy. This
        // lets the push finish before the caller starts clicking on the new page.
        click(card);
        QTRY_COMPARE(stackDepth(), 2);
        QTRY_VERIFY(order());
        QTRY_VERIFY(!find("homeStack")->property("busy").toBool());
    }
    // Finds the product by its label in the model, not in the view. The tile's objectName is built
    // from that model row, so the grid must follow the model order.
    void tapProduct(const QString &label)
    {
        OrderViewModel *shown = order();
        QVERIFY(shown);
        ProductTilesModel *products = shown->products();
        for (int row = 0; row < products->rowCount(); ++row) {
            if (products->data(products->index(row), ProductTilesModel::LabelRole).toString() == label) {
                // GridView creates delegates only near the visible area. Scrolling with Contain
                // (4) brings the row into view so its tile exists before it is looked up.
                QMetaObject::invokeMethod(find("productGrid"), "positionViewAtIndex", Q_ARG(int, row),
                                          Q_ARG(int, 4 /* GridView.Contain */));
                const QByteArray name = "productTile_" + QByteArray::number(row);
                QTRY_VERIFY(find(name.constData()));
                QTRY_VERIFY(find(name.constData())->isVisible());
                click(name.constData());
                return;
            }
        }
        // Reached only when no row carries that label. Like QVERIFY, it ends only this helper.
        QFAIL(qPrintable("no tile " + label));
    }

private slots:
    // The order matters: QML warnings are turned into failures first, then the controller state
    // and the scripted answer are set before load(). This way the shell starts with them already
    // in place.
    void init()
    {
        ShellUnderTest::failOnQmlWarnings();
        m_app = std::make_unique<ShellUnderTest>();
        m_api = &m_app->fixture.api;
        m_controller = &m_app->fixture.controller;
        // The tests below expect a sent dialog after sending and a leave dialog when leaving a
        // non-empty cart, and these two flags are set here so both appear.
        m_controller->update({.waiter = orderdata::manager(),
                              .restaurant = orderdata::restaurant(),
                              .tables = orderdata::tables(),
                              .menus = orderdata::menus(),
                              .waiterShowOrderSentConfirmation = true,
                              .waiterConfirmCartLeave = true});
        // Every createOrder call through the fake API gets sentOrder() back, which is where the
        // sent dialog's reference comes from.
        m_api->answer(kCreateOrder, sentOrder());
        m_window = m_app->load();
        QVERIFY(m_window);
        // Activation gives the window keyboard focus, so the key events sent by QTest reach the
        // focused item.
        m_window->requestActivate();
    }
    // Destroys the shell and its fixture, which leaves m_api, m_controller and m_window dangling
    // until the next init().
    void cleanup() { m_app.reset(); }

    void homeShowsTheFrame()
    {
        showHome();
        QCOMPARE(text("homeTitle"), QStringLiteral("Café Atlas"));
        QCOMPARE(text("statusText"), QStringLiteral("En ligne"));
        QVERIFY(!find("offlineBanner")->isVisible());
        QVERIFY(!find("permissionStrip")->isVisible());
        QCOMPARE(text("tableCountChipText"), QStringLiteral("3"));
        QVERIFY(find("noTableCard")->isVisible());
        QVERIFY(find("takeAwayCard")->isVisible());
        QCOMPARE(findItem(find("tableCard_4"), "tableFooter")->property("text").toString(),
                 QStringLiteral("4 couverts"));

        // The status text joins the offline label with the pending count, here 2, which gives
        // "Hors ligne • 2".
        m_controller->update({.online = false, .pendingCount = 2});
        QTRY_COMPARE(text("statusText"), QStringLiteral("Hors ligne • 2"));
        QVERIFY(find("offlineBanner")->isVisible());
        // Switching the profile to the cashier role is what makes the permission strip appear.
        m_controller->update({.waiter = WaiterProfile::fromJson(QJsonObject{{"role", "cashier"}})});
        QTRY_VERIFY(find("permissionStrip")->isVisible());
    }

    void typingOnTheTablesTabSearches()
    {
        // Focus starts on the tables tab, and plain typing there is redirected into the search
        // field. "t7" filters out table 4 and keeps table 7.
        showHome();
        QTRY_VERIFY(find("tablesTab")->hasActiveFocus());
        typeText(m_window, "t7");
        QTRY_COMPARE(find("tableSearch")->property("text").toString(), QStringLiteral("t7"));
        QVERIFY(find("tableSearch")->hasActiveFocus());
        QTRY_VERIFY(!find("tableCard_4"));
        QVERIFY(find("tableCard_7"));
        click("tableSearchClear");
        QTRY_VERIFY(find("tableCard_4"));
        QCOMPARE(find("tableSearch")->property("text").toString(), QString());

        // Ctrl+F comes back to the search from anywhere on the home screen.
        click("nav_profile");
        QTRY_VERIFY(find("profileName")->isVisible());
        // Sent from the profile tab. The search must regain focus and the tables must be shown
        // again.
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(find("tableSearch")->hasActiveFocus());
        QVERIFY(find("tableCard_4")->isVisible());
    }

    void searchWithoutMatchSaysSo()
    {
        showHome();
        QVERIFY(!find("noTables")->isVisible());
        // Focus is forced here because this test does not rely on the typing redirect checked in
        // typingOnTheTablesTabSearches.
        find("tableSearch")->forceActiveFocus();
        typeText(m_window, "zz");
        QTRY_VERIFY(find("noTables")->isVisible());
        QCOMPARE(text("noTables"), QStringLiteral("Aucune table."));
    }

    void refusedTakeAwayStaysHome()
    {
        // Set before showHome, so the home screen is built with the take-away card already hidden.
        m_controller->update(
            {.waiter = WaiterProfile::fromJson(QJsonObject{{"role", "manager"}, {"can_take_away", false}})});
        showHome();
        QVERIFY(!find("takeAwayCard")->isVisible());
        // Asked by other means, the take-away is refused with its message.
        QMetaObject::invokeMethod(find("homePage"), "openOrder", Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, QStringLiteral("takeaway")));
        QTRY_VERIFY(opened("snackBar"));
        QCOMPARE(text("snackText"), QString::fromUtf8(HomeViewModel::kTakeAwayRefused));
        // Depth stays 1 because the refusal pushes no order page.
        QCOMPARE(stackDepth(), 1);
    }

    void orderFromTableToKitchen()
    {
        showHome();
        openTable("tableCard_7");
        // Table 7's name is the label and its code is the hint.
        QCOMPARE(text("placeLabel"), QStringLiteral("Table 7"));
        QCOMPARE(text("placeHint"), QStringLiteral("T7"));
        // With an empty cart the cart button is disabled and the badge is hidden.
        QVERIFY(!find("cartButton")->isEnabled());
        QVERIFY(!find("cartBadge")->isVisible());

        tapProduct(QStringLiteral("Eau minérale"));
        QTRY_COMPARE(text("cartBadgeText"), QStringLiteral("1"));
        QVERIFY(find("cartBadge")->isVisible());
        QCOMPARE(text("cartButton"), QStringLiteral("Panier (1)"));
        // One mineral water costs 8,00. The amount uses a decimal comma and a no-break space
        // before the currency.
        QCOMPARE(text("orderTotal"), QString::fromUtf8("8,00\u00a0MAD"));

        // A product with options goes through the options sheet.
        tapProduct(QStringLiteral("Café"));
        QTRY_VERIFY(opened("optionsSheet"));
        QCOMPARE(text("optionsTitle"), QStringLiteral("Café"));
        click("optionRow_7");
        click("optionsAdd");
        // The sheet keeps its rows while it slides away; the line is added once it is gone.
        QCOMPARE(text("optionsTitle"), QStringLiteral("Café"));
        QTRY_VERIFY(closed("optionsSheet"));
        QCOMPARE(text("cartButton"), QStringLiteral("Panier (2)"));
        // The café with option row 7 adds 11,50, so 8,00 + 11,50 = 19,50.
        QCOMPARE(text("orderTotal"), QString::fromUtf8("19,50\u00a0MAD"));

        click("cartButton");
        QTRY_VERIFY(opened("cartSheet"));
        QCOMPARE(text("cartHeader"), QStringLiteral("Récapitulatif (2)"));
        // + and - change the selected line (the first), Enter sends.
        QTest::keyClick(m_window, Qt::Key_Plus);
        QTRY_COMPARE(text("cartHeader"), QStringLiteral("Récapitulatif (3)"));
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Minus);
        QTRY_COMPARE(text("cartHeader"), QStringLiteral("Récapitulatif (2)"));
        // Worked through: + takes the water to 2 (27,50 with the café). Down then selects the café
        // line, and - removes it, leaving 2 × 8,00 = 16,00 on a single line. That is why the sent
        // order below carries one item.
        QCOMPARE(text("cartTotal"), QString::fromUtf8("16,00\u00a0MAD"));
        QCOMPARE(text("cartButton"), QStringLiteral("Panier (2)"));
        QTest::keyClick(m_window, Qt::Key_Return);
        // Return sends the cart. Exactly one createOrder call must be made, for table id 7.
        QTRY_COMPARE(m_api->calls().count(kCreateOrder), 1);
        QCOMPARE(m_api->lastArguments(kCreateOrder).value("table_id").toLongLong(), 7);
        QCOMPARE(m_api->lastArguments(kCreateOrder).value("items").toList().size(), 1);

        // The sent dialog; "Plus tard" returns to the home screen.
        QTRY_VERIFY(opened("sentDialog"));
        // The cart sheet must be closed once the sent dialog is up, so the dialog is not left on
        // top of a stale sheet.
        QTRY_VERIFY(closed("cartSheet"));
        QCOMPARE(text("sentReference"), QStringLiteral("CMD-0041"));
        QVERIFY(find("sentPrintLabels")->isVisible());
        QVERIFY(find("sentCheckout")->isVisible());
        click("sentLater");
        QTRY_COMPARE(stackDepth(), 1);
        // The home screen polls the floor plan once the order page closed.
        QTRY_VERIFY(m_api->calls().contains(QStringLiteral("tables")));
    }

    // Escape acts on the topmost layer first: the cart sheet, then the order page. Since the cart
    // is not empty, leaving asks first, and Escape on that dialog closes only the dialog.
    // Accepting leaves without sending anything.
    void escapeClosesTheTopSheetThenAsksToLeave()
    {
        showHome();
        openTable("tableCard_7");
        tapProduct(QStringLiteral("Eau minérale"));
        click("cartButton");
        QTRY_VERIFY(opened("cartSheet"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(closed("cartSheet"));
        QCOMPARE(stackDepth(), 2);

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(opened("leaveDialog"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(closed("leaveDialog"));
        QCOMPARE(stackDepth(), 2);

        click("backButton");
        QTRY_VERIFY(opened("leaveDialog"));
        click("leaveAccept");
        QTRY_COMPARE(stackDepth(), 1);
        QVERIFY(!m_api->calls().contains(kCreateOrder));
    }

    // This is the counterpart of the previous test. With nothing in the cart, Escape pops the page
    // straight away and no leave dialog opens.
    void emptyOrderLeavesAtOnce()
    {
        showHome();
        openTable("tableCard_7");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(stackDepth(), 1);
        QVERIFY(closed("leaveDialog"));
    }

    // A search with no match hides the category chips and shows noProducts, and clearing it
    // restores them. Category 20 holds three products in the fixture menu, and selecting it
    // unchecks the "all" chip.
    void searchAndCategoriesOnTheOrderScreen()
    {
        showHome();
        openTable("tableCard_7");
        QVERIFY(find("menuSelector")->isVisible());
        QVERIFY(find("categoryChips")->isVisible());
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(find("productSearch")->hasActiveFocus());
        typeText(m_window, "zzz");
        QTRY_VERIFY(find("noProducts")->isVisible());
        QVERIFY(!find("categoryChips")->isVisible());
        click("productSearchClear");
        QTRY_VERIFY(find("categoryChips")->isVisible());
        QVERIFY(!find("noProducts")->isVisible());
        QTRY_VERIFY(find("categoryChip_20"));
        click("categoryChip_20");
        QTRY_COMPARE(order()->products()->rowCount(), 3);
        QVERIFY(find("categoryChip_20")->property("checked").toBool());
        QVERIFY(!find("categoryChip_all")->property("checked").toBool());
    }

    // The category chips keep the same spacing between them in both reading directions, the
    // "all" chip ("Tout", "الكل") included.
    void categoryChipsAreEvenlySpaced_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("left to right") << "fr";
        QTest::newRow("right to left") << "ar";
    }
    void categoryChipsAreEvenlySpaced()
    {
        QFETCH(QString, locale);
        showHome(locale);
        openTable("tableCard_7");
        QTRY_VERIFY(find("categoryChip_20"));
        // Waits for polish so the chips have their final layout positions before they are
        // measured.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        // In right to left the chips run from right to left, so each gap is measured from the
        // previous chip's left edge. For example, a previous chip spanning x 100–140 and a next
        // one spanning 48–92 give a gap of 100 − 92 = 8.
        const bool rtl = locale == QLatin1String("ar");
        QList<QRectF> chips; // in reading order: "all", then the categories
        for (const char *name : {"categoryChip_all", "categoryChip_10", "categoryChip_20"}) {
            QQuickItem *chip = find(name);
            QVERIFY2(chip && chip->isVisible(), name);
            chips.append(chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height())));
        }
        QCOMPARE(find("categoryChip_all")->property("text").toString(), AppStrings::of(locale).all());
        QList<qreal> gaps;
        for (int i = 1; i < chips.size(); ++i)
            gaps.append(rtl ? chips.at(i - 1).left() - chips.at(i).right()
                            : chips.at(i).left() - chips.at(i - 1).right());
        QVERIFY2(gaps.first() > 0, qPrintable(QString::number(gaps.first())));
        // Three chips give two gaps: "all" to category 10, and category 10 to category 20. They
        // must be equal.
        QCOMPARE(gaps.first(), gaps.last());
        // The first chip starts at the row's start.
        QQuickItem *row = find("categoryChips");
        const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        // The reading start is the left edge in left to right and the right edge in right to left.
        QCOMPARE(rtl ? chips.first().right() : chips.first().left(), rtl ? rowRect.right() : rowRect.left());
    }

    // A product without a price is not added to the cart. Instead the snack bar shows kNoPrice,
    // and the cart button stays disabled.
    void productWithoutPriceShowsItsMessage()
    {
        showHome();
        openTable("tableCard_7");
        tapProduct(QStringLiteral("Plat du jour"));
        QTRY_VERIFY(opened("snackBar"));
        QCOMPARE(text("snackText"), QString::fromUtf8(OrderViewModel::kNoPrice));
        QVERIFY(!find("cartButton")->isEnabled());
    }

    void noMenuShowsOnlyTheMessage()
    {
        // An empty menu list is set before the home screen shows, so the order page opens with no
        // menu at all.
        m_controller->update({.menus = QList<WaiterMenu>()});
        showHome();
        openTable("tableCard_7");
        QVERIFY(find("noMenu")->isVisible());
        QCOMPARE(text("noMenu"), QStringLiteral("Panier vide."));
        QVERIFY(!find("productSearch")->isVisible());
        QVERIFY(!find("orderBottomBar")->isVisible());
    }

    // Three names times two picture modes give six rows. "Tajine " is 7 characters, so 72 repeats
    // make 504 characters, and left(500) trims them to exactly 500.
    void oddNamesKeepTheirTiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pictures");
        const QList<QPair<const char *, QString>> names{
            {"500 letters without a blank", QString(500, u'é')},
            {"500 letters in words", QStringLiteral("Tajine ").repeated(72).left(500)},
            {"right to left in a left-to-right page",
             QString::fromUtf8("طاجين الدجاج بالزيتون والليمون المصبر على الطريقة المراكشية الأصيلة")}};
        for (const auto &[row, name] : names) {
            QTest::addRow("%s, with pictures", row) << name << true;
            QTest::addRow("%s, without pictures", row) << name << false;
        }
    }

    void oddNamesKeepTheirTiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, pictures);
        // The category and its one item both carry the odd name. A price of 12 is expected to show
        // as "12,00 MAD".
        QJsonObject item{{"id", 1}, {"name", name}, {"price", 12}};
        if (pictures) // a picture that never loads (nothing listens there): the placeholder
            item.insert(QStringLiteral("image_url"), QStringLiteral("http://127.0.0.1:9/tile.png"));
        const QJsonArray items{item};
        const QJsonObject menu{{"id", 9},
                               {"categories", QJsonArray{QJsonObject{{"id", 90}, {"name", name}, {"items", items}}}}};
        m_controller->update({.menus = QList<WaiterMenu>{WaiterMenu::fromJson(menu)}, .showProductImages = pictures});
        showHome();
        openTable("tableCard_7");
        QTRY_VERIFY(find("productTile_0"));
        QQuickItem *tile = find("productTile_0");
        // The tile keeps the grid's fixed tileHeight whatever the length of the name.
        QCOMPARE(tile->height(), find("productGrid")->property("tileHeight").toReal());
        // The name takes at most its two lines, and the price stays inside the tile.
        QQuickItem *label =
            findItem(tile, pictures ? QStringLiteral("productLabel") : QStringLiteral("productRowLabel"));
        QQuickItem *price =
            findItem(tile, pictures ? QStringLiteral("productPrice") : QStringLiteral("productRowPrice"));
        QVERIFY(label && price);
        QVERIFY(label->property("lineCount").toInt() <= 2);
        const QRectF inside(0, 0, tile->width(), tile->height());
        QVERIFY(inside.contains(label->mapRectToItem(tile, label->boundingRect())));
        QVERIFY(inside.contains(price->mapRectToItem(tile, price->boundingRect())));
        QVERIFY(label->isVisible() && price->isVisible());
        QCOMPARE(price->property("text").toString(), QString::fromUtf8("12,00\u00a0MAD"));
        // tapProduct matches the full label in the model, so the name must reach the model
        // unchanged for the tap to find it.
        tapProduct(name);
        QTRY_COMPARE(text("cartButton"), QStringLiteral("Panier (1)"));
    }

    void paymentFromTheSentDialog()
    {
        showHome();
        // The take-away card opens the same order page without a table, labelled "À emporter".
        click("takeAwayCard");
        QTRY_COMPARE(stackDepth(), 2);
        QTRY_VERIFY(!find("homeStack")->property("busy").toBool());
        QTRY_COMPARE(text("placeLabel"), QStringLiteral("À emporter"));
        tapProduct(QStringLiteral("Eau minérale"));
        click("cartButton");
        QTRY_VERIFY(opened("cartSheet"));
        click("sendButton");
        QTRY_VERIFY(opened("sentDialog"));
        // The take-away order is sent with service_mode "takeaway".
        QCOMPARE(m_api->lastArguments(kCreateOrder).value("service_mode").toString(), QStringLiteral("takeaway"));
        click("sentCheckout");
        QTRY_VERIFY(opened("paymentSheet"));
        QCOMPARE(text("paymentTotal"), QString::fromUtf8("8,00\u00a0MAD"));
        QVERIFY(find("method_cash")->property("checked").toBool());
        // Cash is preselected, and no online payment option is offered here.
        QVERIFY(!find("method_online"));

        // Cash below the total is refused without a call.
        QQuickItem *received = find("receivedField")->property("input").value<QQuickItem *>();
        received->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeText(m_window, "5,5");
        // 5,5 is below the 8,00 total, so the change shows 0,00 rather than a negative amount.
        QTRY_COMPARE(text("changeAmount"), QString::fromUtf8("0,00\u00a0MAD"));
        click("confirmPaymentButton");
        QTRY_VERIFY(find("paymentError")->isVisible());
        QCOMPARE(text("paymentError"), QStringLiteral("Montant insuffisant."));
        QVERIFY(!m_api->calls().contains(kPayOrder));

        click("exactAmountButton");
        // The exact amount button writes the total with a decimal point, "8.00", unlike the
        // displayed amounts.
        QTRY_COMPARE(find("receivedField")->property("text").toString(), QStringLiteral("8.00"));
        click("method_card");
        // Card payment needs no received amount, so the field is hidden.
        QTRY_VERIFY(!find("receivedField")->isVisible());
        click("confirmPaymentButton");
        QTRY_COMPARE(m_api->calls().count(kPayOrder), 1);
        QCOMPARE(m_api->lastArguments(kPayOrder).value("payment_method").toString(), QStringLiteral("card"));
        // After payment the order page closes, and the home screen is back at depth 1.
        QTRY_COMPARE(stackDepth(), 1);
        // No receipt printer is set: the cashier is told with the confirmation.
        QTRY_COMPARE(text("snackText"),
                     QStringLiteral("Commande encaissée. Aucune imprimante de ticket de caisse configurée."));
    }

    // While the order page covers the home screen, the tables grid lets its cards go; back on
    // the home screen they are made again where the waiter left the grid.
    void tableGridComesBackAtItsPlace()
    {
        // Builds 100 tables with ids 100 to 199, so the grid is much taller than the window.
        QJsonArray tables;
        QList<WaiterTable> floor;
        for (int id = 100; id < 200; ++id) {
            tables.append(QJsonObject{
                {"id", id}, {"code", QStringLiteral("T%1").arg(id)}, {"name", QStringLiteral("Table %1").arg(id)}});
            floor.append(WaiterTable::fromJson(tables.last().toObject()));
        }
        // The same floor plan when the home screen polls it on coming back.
        m_api->answer(QStringLiteral("tables"), QJsonObject{{"tables", tables}});
        m_controller->update({.tables = floor});
        m_controller->update({.phase = AppPhase::Ready});
        QTRY_VERIFY(find("tableCard_100"));
        QQuickItem *grid = find("tableGrid");
        // The content must be at least 400 taller than the grid, so scrolling to row 60 actually
        // moves contentY.
        QTRY_VERIFY(grid->property("contentHeight").toReal() > grid->height() + 400);
        // Beginning (1) puts table 160 at the top, and table 100 then lies far enough above for
        // its card to be destroyed.
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, 60), Q_ARG(int, 1 /* GridView.Beginning */));
        QTRY_VERIFY(find("tableCard_160"));
        QTRY_VERIFY(!find("tableCard_100"));
        const qreal place = grid->property("contentY").toReal();
        QVERIFY(place > 0);

        openTable("tableCard_160");
        // While the order page covers the home screen, even the card that was just clicked is
        // released.
        QTRY_VERIFY(!find("tableCard_160"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(stackDepth(), 1);
        QTRY_VERIFY(find("tableCard_160"));
        // contentY must be exactly the value saved before the order page opened, not merely close
        // to it.
        QCOMPARE(grid->property("contentY").toReal(), place);
        QTRY_VERIFY(!find("tableCard_100"));
    }

    void profileTabSignsOut()
    {
        showHome();
        click("nav_profile");
        QTRY_VERIFY(find("profileName")->isVisible());
        // The fixture manager is named Salma, and the avatar shows her initial.
        QCOMPARE(text("profileName"), QStringLiteral("Salma"));
        QCOMPARE(text("profileAvatar"), QStringLiteral("S"));
        QVERIFY(find("changeTerminalEntry")->isVisible());
        QCOMPARE(findItem(find("languageEntry"), "languageEntryTrailing")->property("text").toString(),
                 QStringLiteral("FR"));
        // The tables tab keeps its search while hidden.
        click("nav_tables");
        // Typed on the tables tab, then the test switches away and back. The text must survive the
        // round trip.
        find("tableSearch")->forceActiveFocus();
        typeText(m_window, "t4");
        click("nav_profile");
        click("nav_tables");
        QTRY_COMPARE(find("tableSearch")->property("text").toString(), QStringLiteral("t4"));

        click("nav_profile");
        click("logoutButton");
        QTRY_VERIFY(opened("logoutDialog"));
        click("logoutCancel");
        QTRY_VERIFY(closed("logoutDialog"));
        // Cancelling leaves the controller in the Ready phase.
        QCOMPARE(m_controller->state().phase, AppPhase::Ready);
        click("logoutButton");
        QTRY_VERIFY(opened("logoutDialog"));
        click("logoutAccept");
        // Only accepting the logout dialog moves the controller to the Login phase, and the login
        // page replaces the home screen.
        QTRY_COMPARE(m_controller->state().phase, AppPhase::Login);
        QTRY_VERIFY(find("loginPage"));
    }

    void waiterWithoutSettingsHasNoChangeOfTerminal()
    {
        // A plain waiter profile hides the change of terminal entry, but still offers the language
        // entry.
        m_controller->update({.waiter = WaiterProfile::fromJson(QJsonObject{{"role", "waiter"}, {"name", "Youssef"}})});
        showHome();
        click("nav_profile");
        QTRY_VERIFY(find("logoutButton")->isVisible());
        QVERIFY(!find("changeTerminalEntry")->isVisible());
        QVERIFY(find("languageEntry")->isVisible());
    }

    void arabicIsRightToLeft()
    {
        showHome(QStringLiteral("ar"));
        // Arabic flips alignment, so the title's effective horizontal alignment becomes right.
        QTRY_COMPARE(find("homeTitle")->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        // The first card sits at the right end of the grid.
        QTRY_VERIFY(find("tableCard_4")->mapToScene(QPointF()).x() > m_window->width() / 2);
        QCOMPARE(text("statusText"), AppStrings::of("ar").online());
        openTable("tableCard_4");
        QCOMPARE(find("placeLabel")->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        // The back button also moves to the right half on the order page.
        QVERIFY(find("backButton")->mapToScene(QPointF()).x() > m_window->width() / 2);
    }

    void everyControlIsReachableWithTab()
    {
        showHome();
        openTable("tableCard_7");
        tapProduct(QStringLiteral("Eau minérale"));
        QStringList reached;
        // Forty Tab presses are enough to cycle through the order page. Focus can land on an
        // unnamed inner item, so each press walks up to the nearest named ancestor before
        // recording it.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            QQuickItem *focused = m_window->activeFocusItem();
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentItem();
            if (focused)
                reached.append(focused->objectName());
        }
        for (const char *name : {"backButton", "cartIconButton", "productSearch", "categoryChip_all", "cartButton"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(", ")));
        // At least one product tile must take focus. Their names carry the row number, so the
        // check matches on the prefix.
        QVERIFY2(reached.filter(QRegularExpression("^productTile_")).size() > 0, qPrintable(reached.join(", ")));
    }
};

TAVELO_TEST_MAIN(TestOrderPages)
#include "test_order_pages.moc"
