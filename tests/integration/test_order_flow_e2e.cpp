// Taking an order end to end, as the screens do it: sign in by PIN, open a table, add items
// with options from two categories, send, pay in cash with change. The screens' view-models
// run against the reference backend and three virtual printers on 127.0.0.1; the kitchen,
// bar and till transcripts are read back. The same flow runs with a backend that gives no
// answer, and the queued order reaches the backend once, paid, after the reconnection.

#include "guarded_test_main.h"
#include "printed_tickets.h"
#include "terminal_with_printers.h"

#include "ui/cart_view_model.h"
#include "ui/home_view_model.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"
#include "ui/payment_view_model.h"

#include <functional>

using namespace e2e;

namespace {

using printedtickets::ticketLines;

bool flowWaitUntil(const std::function<bool()> &condition)
{
    return printedtickets::waitUntil(condition, kWaitMs);
}

constexpr qint64 kFlowTable = 3;

} // namespace

class TestOrderFlowE2e : public QObject
{
    Q_OBJECT

    PrintingShift m_shift;
    QString m_statusAfterSend; // the table's status once the order was sent, before the payment

    // Taps the tile with that label, and ticks these options in the sheet when it opens.
    static void addProduct(OrderViewModel &order, const QString &label, const QList<int> &optionRows = {})
    {
        ProductTilesModel *products = order.products();
        int row = -1;
        for (int i = 0; i < products->rowCount(); ++i) {
            if (products->data(products->index(i), ProductTilesModel::LabelRole).toString() == label)
                row = i;
        }
        QVERIFY2(row >= 0, qPrintable(label));
        QSignalSpy asked(&order, &OrderViewModel::optionsRequested);
        order.addProduct(row);
        QCOMPARE(asked.count(), optionRows.isEmpty() ? 0 : 1);
        for (const int option : optionRows)
            order.toggleOption(option);
        if (!optionRows.isEmpty())
            order.confirmOptions();
    }

    // The whole flow on the screens: home, table 3, two coffees with "Double" (bar) and a
    // tajine with fries (kitchen), send, pay cash with 120 received. Returns the sent order.
    WaiterOrder takeAndPayAnOrder()
    {
        ScreenServices &services = *m_shift.services;
        HomeViewModel home;
        home.setServices(&services);
        home.open();
        if (!home.openOrder(QVariant(kFlowTable), QString()))
            throw std::runtime_error("the table did not open");

        OrderViewModel order;
        order.setServices(&services);
        order.start(QVariant(kFlowTable), QString());
        order.selectCategory(10);
        addProduct(order, QStringLiteral("Café noir"), {0}); // Double
        addProduct(order, QStringLiteral("Café noir"), {0});
        order.selectCategory(12);
        addProduct(order, QStringLiteral("Tajine de poulet aux olives"), {0}); // Frites
        if (order.itemCount() != 3 || order.totalText() != QString::fromUtf8("109,00\u00a0MAD"))
            throw std::runtime_error("cart not as expected: " + order.totalText().toStdString());

        QSignalSpy dialog(&order, &OrderViewModel::orderSentDialogRequested);
        QSignalSpy paymentAsked(&order, &OrderViewModel::paymentRequested);
        QSignalSpy closing(&order, &OrderViewModel::closeRequested);
        {
            CartViewModel cart;
            cart.setServices(&services);
            cart.setOrder(&order);
            cart.setNote(QStringLiteral("Sans piment"));
            QSignalSpy cartClosing(&cart, &CartViewModel::closeRequested);
            cart.send();
            if (!flowWaitUntil([&] { return cartClosing.count() == 1; }))
                throw std::runtime_error("the order was not sent");
        }
        // The demo restaurant asks for the sent dialog; the staff member chooses to take the payment.
        if (!flowWaitUntil([&] { return dialog.count() == 1; }))
            throw std::runtime_error("no sent dialog");
        runSync(m_shift.terminal->controller().refreshTables(), kWaitMs);
        m_statusAfterSend = m_shift.terminal->table(kFlowTable).status;
        // A staff member takes longer than the tickets' flush.
        waitForFlushToEnd(kWaitMs);
        const WaiterOrder sent = *orderFrom(order.sentOrder());
        order.chooseAfterSend(QStringLiteral("pay"));
        if (paymentAsked.count() != 1)
            throw std::runtime_error("no payment sheet");

        PaymentViewModel payment;
        payment.setServices(&services);
        payment.setOrder(order.sentOrder());
        QObject::connect(&payment, &PaymentViewModel::finished, &order, &OrderViewModel::paymentFinished);
        payment.setReceived(QStringLiteral("120"));
        if (payment.changeText() != QString::fromUtf8("11,00\u00a0MAD"))
            throw std::runtime_error("change not as expected: " + payment.changeText().toStdString());
        payment.pay();
        if (!flowWaitUntil([&] { return closing.count() == 1; }))
            throw std::runtime_error("the order screen did not close: " + payment.error().toStdString());
        if (!closing.first().first().toBool())
            throw std::runtime_error("the order screen closed without a send");
        home.orderScreenClosed();
        return sent;
    }

    void expectTickets(const QString &reference)
    {
        QVERIFY(
            flowWaitUntil([this] { return m_shift.kitchen->jobs().size() == 1 && m_shift.bar->jobs().size() == 1; }));
        // Long names wrap on the ticket: the first line of each item is compared.
        const QStringList kitchenLines = ticketLines(m_shift.kitchen->jobs().first());
        QCOMPARE(kitchenLines.size(), 1);
        QVERIFY2(kitchenLines.first().startsWith("1x Tajine de poulet"), qPrintable(kitchenLines.first()));
        const QStringList barLines = ticketLines(m_shift.bar->jobs().first());
        QCOMPARE(barLines.size(), 1);
        QVERIFY2(barLines.first().startsWith("2x Caf") && barLines.first().endsWith(" noir"),
                 qPrintable(barLines.first()));
        QVERIFY2(m_shift.kitchen->jobs().first().transcript().contains(reference),
                 qPrintable(m_shift.kitchen->jobs().first().transcript()));
        QVERIFY(m_shift.kitchen->jobs().first().transcript().contains("Frites"));
        QVERIFY(m_shift.bar->jobs().first().transcript().contains("Double"));
        QVERIFY(!m_shift.bar->jobs().first().transcript().contains("Tajine"));

        QVERIFY(flowWaitUntil([this] { return m_shift.till->jobs().size() == 1; }));
        const QString receipt = m_shift.till->jobs().first().transcript();
        QVERIFY2(receipt.contains("TICKET CAISSE"), qPrintable(receipt));
        QVERIFY2(receipt.contains(reference), qPrintable(receipt));
        QVERIFY2(receipt.contains("109.00 MAD"), qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("Paiement : Espèces")), qPrintable(receipt));
        QCOMPARE(m_shift.kitchen->jobs().size(), 1);
        QCOMPARE(m_shift.bar->jobs().size(), 1);
    }

private slots:
    void init() { QVERIFY(m_shift.start(kManagerPin)); }
    void cleanup() { m_shift.stop(); }

    void onlineOrderIsPrintedAndPaid()
    {
        QCOMPARE(m_shift.terminal->table(kFlowTable).status, QStringLiteral("free"));

        const WaiterOrder sent = takeAndPayAnOrder();

        QVERIFY(sent.id > 0);
        QCOMPARE(m_statusAfterSend, QStringLiteral("occupied"));
        expectTickets(sent.reference);
        const QJsonObject stored = m_shift.admin->orderOf(sent.clientUuid.value_or(QString()));
        QCOMPARE(stored.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(stored.value("note").toString(), QStringLiteral("Sans piment"));
        QCOMPARE(stored.value("total").toDouble(), 109.0);
        // Paid: the table is free again on the terminal's floor plan.
        QTRY_COMPARE(m_shift.terminal->table(kFlowTable).status, QStringLiteral("free"));
        QVERIFY(m_shift.terminal->state().online);
    }

    void offlineOrderIsQueuedPrintedPaidAndSentOnce()
    {
        m_shift.admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", "/api/v1/waiter"}});

        const WaiterOrder sent = takeAndPayAnOrder();

        // Built locally, printed from the local order, paid locally.
        QVERIFY(sent.id < 0);
        // Laid over the floor plan while the backend gives no answer, freed by the payment.
        QCOMPARE(m_statusAfterSend, QStringLiteral("occupied"));
        QCOMPARE(m_shift.terminal->table(kFlowTable).status, QStringLiteral("free"));
        expectTickets(sent.reference);
        QVERIFY(!m_shift.terminal->state().online);
        const QList<QJsonObject> queued = m_shift.terminal->queue();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value("payment_method").toString(), QStringLiteral("cash"));
        const QString uuid = sent.clientUuid.value_or(QString());
        QCOMPARE(m_shift.admin->ordersOf(uuid), 0);

        // The backend answers again: the next poll sends the queued order, then its payment.
        // A poll of the screens still on its way may be that poll: listen before the fault ends.
        QSignalSpy synchronised(&m_shift.terminal->controller(), &AppController::reconnectionSynchronised);
        m_shift.admin->clearFault();
        runSync(m_shift.terminal->controller().refreshTables(), kWaitMs);
        QVERIFY(synchronised.count() > 0 || synchronised.wait(kWaitMs));
        QCOMPARE(m_shift.admin->ordersOf(uuid), 1);
        const QJsonObject stored = m_shift.admin->orderOf(uuid);
        QCOMPARE(stored.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(stored.value("total").toDouble(), 109.0);
        QVERIFY(m_shift.terminal->queue().isEmpty());
        QCOMPARE(m_shift.terminal->state().pendingCount, 0);
        QCOMPARE(m_shift.terminal->table(kFlowTable).status, QStringLiteral("free"));
        // Printed once: the flush does not print again.
        QCOMPARE(m_shift.kitchen->jobs().size(), 1);
        QCOMPARE(m_shift.till->jobs().size(), 1);
    }
};

TAVELO_TEST_MAIN(TestOrderFlowE2e)
#include "test_order_flow_e2e.moc"
