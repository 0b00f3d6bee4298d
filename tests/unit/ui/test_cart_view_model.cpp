/*
 * Tests CartViewModel, the sheet that shows and edits the cart held by an OrderViewModel and sends
 * it as an order. Each case builds a fresh ScreenFixture with the controller in the ready state
 * from orderdata and a fake API that answers createOrder with id 9 and reference CMD-0009. It then
 * starts an OrderViewModel, fills its cart through fillCart, and only after that opens the sheet,
 * because the sheet takes the order's lines when setOrder is called. Edits go through the sheet
 * and are checked on both the sheet and the order. Sends are held, released or failed on the fake
 * API to check the sending state, the closing and the dialog.
 */
#include "guarded_test_main.h"
#include "order_screen_data.h"
#include "run_sync.h"
#include "screen_fixture.h"
#include "ui/cart_view_model.h"
#include "ui/order_view_model.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kCreateOrder = QStringLiteral("createOrder");

// Reads the quantity through the list model's QuantityRole rather than from the CartLine values.
int quantityAt(CartViewModel &cart, int row)
{
    return cart.lines()->data(cart.lines()->index(row), CartLinesModel::QuantityRole).toInt();
}

} // namespace

class TestCartViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    // Points into m_fixture and is valid only until cleanup resets it.
    ScriptedController *m_controller = nullptr;
    FakeWaiterApi *m_api = nullptr;
    std::unique_ptr<OrderViewModel> m_order;
    std::unique_ptr<CartViewModel> m_cart;

    // The order screen's cart holds these lines (item id and quantity, options by id).
    void fillCart(const QList<std::tuple<qint64, int, QList<qint64>>> &lines, const QString &note = QString())
    {
        // Always the first menu, "Carte", so every item and option id a case passes refers to it.
        const WaiterMenu menu = orderdata::menus().first();
        QList<CartLine> cart;
        for (const auto &[itemId, quantity, optionIds] : lines) {
            CartLine line;
            for (const WaiterCategory &category : menu.categories) {
                for (const WaiterItem &item : category.items) {
                    // Item 13 is in two categories, so the last match wins. An id no item has
                    // leaves a default-built item.
                    if (item.id == itemId)
                        line.item = item;
                }
            }
            for (const qint64 id : optionIds)
                line.options.append(*menu.option(id));
            line.quantity = quantity;
            cart.append(line);
        }
        // Goes through the order view-model, as the screen does, so a sheet opened afterwards
        // starts from these lines.
        m_order->updateCart(cart, note);
    }
    void openSheet()
    {
        // A new sheet each time. setServices is called before setOrder here and in
        // sheetCopiesTheLines.
        m_cart = std::make_unique<CartViewModel>();
        m_cart->setServices(&m_fixture->services);
        m_cart->setOrder(m_order.get());
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_controller = &m_fixture->controller;
        m_api = &m_fixture->api;
        m_controller->update(orderdata::readyState());
        // Set before any case sends, so a send succeeds unless the case holds or fails
        // createOrder.
        m_api->answer(kCreateOrder, QJsonObject{{"id", 9}, {"reference", "CMD-0009"}});
        m_order = std::make_unique<OrderViewModel>();
        m_order->setServices(&m_fixture->services);
        m_order->start(7, QString());
    }
    void cleanup()
    {
        // Released in reverse order of creation: the sheet refers to the order, and both use the
        // fixture's services.
        m_cart.reset();
        m_order.reset();
        m_fixture.reset();
    }

    void showsTheCart()
    {
        fillCart({{12, 2, {7}}, {13, 1, {}}}, QStringLiteral("bien cuit"));
        openSheet();
        // The 3 is the sum of the quantities, 2 + 1, not the two rows.
        QCOMPARE(m_cart->headerText(), QStringLiteral("Récapitulatif (3)"));
        CartLinesModel *lines = m_cart->lines();
        QCOMPARE(lines->rowCount(), 2);
        QCOMPARE(lines->data(lines->index(0), CartLinesModel::LabelRole).toString(), QStringLiteral("Café"));
        QCOMPARE(lines->data(lines->index(0), CartLinesModel::OptionsRole).toString(), QStringLiteral("Lait"));
        // The unit price, whatever the quantity.
        QCOMPARE(lines->data(lines->index(0), CartLinesModel::UnitPriceRole).toString(),
                 QString::fromUtf8("11,50\u00a0MAD"));
        QCOMPARE(lines->data(lines->index(1), CartLinesModel::OptionsRole).toString(), QString());
        // 2 × (10 + 1.5) + 1 × 8 = 31.00. Amounts use a comma and a non-breaking space before the
        // currency, as in the unit price 11,50 above.
        QCOMPARE(m_cart->totalText(), QString::fromUtf8("31,00\u00a0MAD"));
        QCOMPARE(m_cart->note(), QStringLiteral("bien cuit"));
        QVERIFY(!m_cart->emptyVisible());
        QVERIFY(m_cart->sendEnabled());
        // A sheet that opens with lines selects the first row.
        QCOMPARE(m_cart->selectedRow(), 0);
    }

    void labelsInTheCurrentLanguage()
    {
        m_controller->update({.locale = QString("ar")});
        fillCart({{12, 1, {7, 3}}});
        openSheet();
        // Café and Lait have Arabic names and Sucre has none, so Sucre keeps its plain name; the
        // options are joined with a comma and a space.
        QCOMPARE(m_cart->lines()->data(m_cart->lines()->index(0), CartLinesModel::LabelRole).toString(),
                 QString::fromUtf8("قهوة"));
        QCOMPARE(m_cart->lines()->data(m_cart->lines()->index(0), CartLinesModel::OptionsRole).toString(),
                 QString::fromUtf8("حليب, Sucre"));
    }

    void quantityEdits_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("after"); // quantity of the first line afterwards
        // The last column is row 0's quantity afterwards. Minus on 1 and delete both remove row 0,
        // so the water line of quantity 1 moves up to row 0.
        QTest::newRow("minus on 3") << 3 << "minus" << 2 << 2;
        QTest::newRow("minus on 1 removes the line") << 1 << "minus" << 1 << 1;
        QTest::newRow("plus") << 3 << "plus" << 2 << 4;
        // At kMaxQuantity, plus changes nothing and emits nothing, and the row reports that it can
        // no longer increase.
        QTest::newRow("plus stops at the backend's limit")
            << CartLine::kMaxQuantity << "plus" << 2 << CartLine::kMaxQuantity;
        QTest::newRow("delete whatever the quantity") << 5 << "delete" << 1 << 1;
    }
    void quantityEdits()
    {
        QFETCH(int, quantity);
        QFETCH(QString, edit);
        QFETCH(int, rows);
        QFETCH(int, after);
        fillCart({{12, quantity, {}}, {13, 1, {}}});
        openSheet();
        // Created after the sheet opens, so it counts only the edit below.
        QSignalSpy changes(m_cart.get(), &CartViewModel::linesChanged);
        if (edit == "minus")
            m_cart->decrease(0);
        else if (edit == "plus")
            m_cart->increase(0);
        else
            m_cart->remove(0);

        QCOMPARE(m_cart->lines()->rowCount(), rows);
        QCOMPARE(quantityAt(*m_cart, 0), after);
        // Every edit is in the order screen's cart at once.
        QCOMPARE(m_order->cart(), m_cart->lines()->lines());
        // Each edit emits linesChanged once, except plus at the limit, which is a no-op.
        QCOMPARE(changes.count(), quantity == CartLine::kMaxQuantity ? 0 : 1);
        if (quantity == CartLine::kMaxQuantity)
            QVERIFY(!m_cart->lines()->data(m_cart->lines()->index(0), CartLinesModel::CanIncreaseRole).toBool());
    }

    void editsOutOfRangeChangeNothing()
    {
        fillCart({{13, 2, {}}});
        openSheet();
        // Row 5 and row 1 are past the only line and -1 is negative; none of the three calls
        // changes anything.
        m_cart->decrease(5);
        m_cart->increase(-1);
        m_cart->remove(1);
        QCOMPARE(quantityAt(*m_cart, 0), 2);
    }

    void keysChangeTheSelectedLine()
    {
        fillCart({{12, 1, {}}, {13, 2, {}}});
        openSheet();
        // Row 1 is the water line with quantity 2, so the increase makes 3.
        m_cart->selectRow(1);
        m_cart->increaseSelected();
        QCOMPARE(quantityAt(*m_cart, 1), 3);
        m_cart->selectRow(0);
        m_cart->decreaseSelected(); // removes the line of quantity 1
        QCOMPARE(m_cart->lines()->rowCount(), 1);
        // Once row 0 is gone the selection stays at 0, which is now the water line.
        QCOMPARE(m_cart->selectedRow(), 0);
        m_cart->selectRow(7);
        // A row past the end clears the selection to -1 instead of clamping to the last row.
        QCOMPARE(m_cart->selectedRow(), -1);
        m_cart->increaseSelected();
        // With nothing selected, increaseSelected changes nothing, so the water line still has 3.
        QCOMPARE(quantityAt(*m_cart, 0), 3);
    }

    void clearingEmptiesBothCarts()
    {
        fillCart({{12, 1, {}}, {13, 2, {}}});
        openSheet();
        m_cart->clear();
        QVERIFY(m_cart->emptyVisible());
        QVERIFY(!m_cart->sendEnabled());
        QCOMPARE(m_cart->headerText(), QStringLiteral("Récapitulatif (0)"));
        // Clearing reaches the order too: its cart button turns off and its item count drops to 0.
        QVERIFY(!m_order->cartEnabled());
        QCOMPARE(m_order->itemCount(), 0);
    }

    void noteIsHandedBackUntrimmedAndSentTrimmed()
    {
        fillCart({{13, 1, {}}});
        openSheet();
        // The note goes back to the order exactly as typed, spaces included.
        m_cart->setNote(QStringLiteral("  sans glace  "));
        QCOMPARE(m_order->note(), QStringLiteral("  sans glace  "));
        m_cart->setNote(QStringLiteral("   "));
        QCOMPARE(m_order->note(), QStringLiteral("   "));
        QSignalSpy closing(m_cart.get(), &CartViewModel::closeRequested);
        m_cart->send();
        QTRY_COMPARE(closing.count(), 1);
        // The note is trimmed only when sent, so spaces alone go out as an empty note.
        QCOMPARE(m_api->lastArguments(kCreateOrder).value("note").toString(), QString());
        // The sheet keeps the untrimmed text after the send.
        QCOMPARE(m_cart->note(), QStringLiteral("   "));
    }

    void sendTwiceSendsOnce()
    {
        fillCart({{13, 1, {}}});
        openSheet();
        // Holding createOrder keeps the first send pending until release.
        m_api->hold(kCreateOrder);
        QSignalSpy closing(m_cart.get(), &CartViewModel::closeRequested);
        m_cart->send();
        QTRY_COMPARE(m_api->calls().count(kCreateOrder), 1);
        QVERIFY(m_cart->sending());
        QVERIFY(!m_cart->sendEnabled());
        // A second send while one is pending makes no call; the count is still one after release.
        m_cart->send();
        // The lines stay usable during a send.
        m_cart->increase(0);
        // 1 + 1 = 2 items, so the order changed even while the send was pending.
        QCOMPARE(m_order->itemCount(), 2);
        m_api->release(kCreateOrder);
        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(m_api->calls().count(kCreateOrder), 1);
        QVERIFY(!m_cart->sending());
    }

    void successClosesAndHandsTheOrderOn()
    {
        // With this setting on, a successful send makes the order ask for its confirmation dialog.
        m_controller->update({.waiterShowOrderSentConfirmation = true});
        fillCart({{13, 1, {}}});
        openSheet();
        QSignalSpy dialog(m_order.get(), &OrderViewModel::orderSentDialogRequested);
        m_cart->send();
        QTRY_COMPARE(dialog.count(), 1);
        QVERIFY(m_cart->isClosed());
        // The reference comes from the createOrder answer set in init.
        QCOMPARE(m_order->sentReference(), QStringLiteral("CMD-0009"));
    }

    void failureKeepsTheSheet()
    {
        // A 422 refusal; its text reaches the user through the order view-model's message signal.
        m_api->fail(kCreateOrder, ApiException(QStringLiteral("Refusé."), QStringLiteral("refused"), 422));
        fillCart({{13, 2, {}}}, QStringLiteral("note"));
        openSheet();
        QSignalSpy closing(m_cart.get(), &CartViewModel::closeRequested);
        QSignalSpy messages(m_order.get(), &OrderViewModel::message);
        m_cart->send();
        // One message, and the sheet stays open with its lines, its note and sending enabled
        // again.
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(closing.count(), 0);
        QVERIFY(!m_cart->sending());
        QVERIFY(m_cart->sendEnabled());
        QCOMPARE(quantityAt(*m_cart, 0), 2);
        QCOMPARE(m_cart->note(), QStringLiteral("note"));
        QVERIFY(!m_cart->isClosed());
    }

    void sheetClosedDuringTheSendStops()
    {
        fillCart({{13, 1, {}}});
        openSheet();
        QSignalSpy dialog(m_order.get(), &OrderViewModel::orderSentDialogRequested);
        QSignalSpy orderClosing(m_order.get(), &OrderViewModel::closeRequested);
        QSignalSpy closing(m_cart.get(), &CartViewModel::closeRequested);
        m_api->hold(kCreateOrder);
        m_cart->send();
        QTRY_COMPARE(m_api->calls().count(kCreateOrder), 1);
        // Closed while the call is held; after release nothing closes and no dialog opens.
        m_cart->close();
        m_api->release(kCreateOrder);
        // A fixed wait, because the check is that nothing happens.
        QTest::qWait(20);
        QCOMPARE(closing.count(), 0);
        QCOMPARE(dialog.count(), 0);
        QCOMPARE(orderClosing.count(), 0);
    }

    void sheetCopiesTheLines()
    {
        fillCart({{13, 1, {}}});
        openSheet();
        // A second sheet opened on the same cart starts from the cart as it is now.
        m_cart->increase(0);
        // Opening copies the order's current lines, here the quantity of 2 from the increase
        // above.
        CartViewModel second;
        second.setServices(&m_fixture->services);
        second.setOrder(m_order.get());
        QCOMPARE(quantityAt(second, 0), 2);
        second.increase(0);
        // The second sheet's edit reaches the order, which now has 3 items, but not the first
        // sheet's copy, which still has 2.
        QCOMPARE(quantityAt(*m_cart, 0), 2);
        QCOMPARE(m_order->itemCount(), 3);
    }
};

TAVELO_TEST_MAIN(TestCartViewModel)
#include "test_cart_view_model.moc"
