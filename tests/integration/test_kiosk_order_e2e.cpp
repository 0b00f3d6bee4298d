// A kiosk order end to end, as the orders tab handles it: the order placed at a kiosk appears
// in the kiosk box, is confirmed with a table from its details, then paid in cash from its
// details in the main list, and its receipt comes out of the till's virtual printer. The
// screens' view-models run against the reference backend on 127.0.0.1. A second confirmation
// of the same order, from a terminal that still shows it waiting, is refused with a clear text.
// (A printer switched off and the retry from the print queue page: test_printing_screens_e2e.)

#include "guarded_test_main.h"
#include "printed_tickets.h"
#include "spy_texts.h"
#include "terminal_with_printers.h"

#include "ui/order_details_view_model.h"
#include "ui/order_handle.h"
#include "ui/orders_view_model.h"
#include "ui/payment_view_model.h"

#include <functional>

using namespace e2e;

namespace {

constexpr int kPickupNumber = 77;
constexpr qint64 kTable = 4;

bool waitUntil(const std::function<bool()> &condition)
{
    return printedtickets::waitUntil(condition, kWaitMs);
}

// The index of the order with that pickup number in a list, or -1.
int indexOfPickup(const QList<WaiterOrder> &orders)
{
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).pickupNumber == kPickupNumber)
            return i;
    }
    return -1;
}

} // namespace

class TestKioskOrderE2e : public QObject
{
    Q_OBJECT

    PrintingShift m_shift;

    // The backend's record of the kiosk order.
    QJsonObject storedKioskOrder()
    {
        const QJsonArray list = m_shift.admin->orders().value(QLatin1String("orders")).toArray();
        for (const QJsonValue value : list) {
            if (value.toObject().value(QLatin1String("pickup_number")).toInt() == kPickupNumber)
                return value.toObject();
        }
        return {};
    }

private slots:
    void init() { QVERIFY(m_shift.start(kManagerPin)); }
    void cleanup() { m_shift.stop(); }

    void kioskOrderIsConfirmedWithATablePaidAndItsReceiptPrinted()
    {
        const AdminAnswer placed = m_shift.admin->call(
            "POST", QStringLiteral("/admin/kiosk-orders"),
            QJsonObject{
                {"kiosk_terminal", QString::fromUtf8("Borne entrée")},
                {"place_label", "Sur place"},
                {"pickup_number", kPickupNumber},
                {"items", QJsonArray{QJsonObject{{"item_id", 103}, {"quantity", 2}, {"options", QJsonArray{}}}}}});
        QCOMPARE(placed.status, 201);

        // The orders tab shows it in the kiosk box, waiting.
        OrdersViewModel lists;
        lists.setServices(m_shift.services.get());
        QSignalSpy listMessages(&lists, &ScreenViewModel::message);
        runSync(lists._loadOrders(), kWaitMs);
        const int kioskIndex = indexOfPickup(lists.kioskOrders());
        QVERIFY2(kioskIndex >= 0, qPrintable(lists.kioskHeader()));
        const WaiterOrder waiting = lists.kioskOrders().at(kioskIndex);
        QVERIFY(!waiting.confirmedAt);
        QVERIFY(lists.kioskHeader().startsWith(QStringLiteral("Commandes borne · ")));

        // Its details, opened from the kiosk box: the table is asked for, then the order is confirmed.
        {
            OrderDetailsViewModel details;
            details.setServices(m_shift.services.get());
            details.setOrders(&lists);
            details.setRefreshAfterConfirmation(true);
            details.setOrder(lists.kioskOrderAt(kioskIndex));
            QCOMPARE(details.confirmText(), QStringLiteral("Choisir la table et confirmer"));
            QSignalSpy picker(&details, &OrderDetailsViewModel::tablePickerRequested);
            QSignalSpy closing(&details, &OrderDetailsViewModel::closeRequested);
            QSignalSpy messages(&details, &ScreenViewModel::message);
            details.confirm();
            QCOMPARE(picker.count(), 1);
            QVERIFY(!details.tables().isEmpty());
            details.chooseTable(kTable);
            // Confirmed, then the lists reloaded, then the message and the closing.
            QVERIFY(waitUntil([&] { return !messages.isEmpty(); }));
            QCOMPARE(closing.count(), 1);
            QCOMPARE(spyTexts(messages), QStringList{"Commande borne confirmée."});
        }
        const QJsonObject confirmed = storedKioskOrder();
        QVERIFY(!confirmed.value("confirmed_at").isNull());
        QCOMPARE(confirmed.value("table").toObject().value("id").toInteger(), kTable);
        // The lists were reloaded by the confirmation: the order is among the staff member's own.
        const int mainIndex = indexOfPickup(lists.orders());
        QVERIFY(mainIndex >= 0);
        const WaiterOrder seated = lists.orders().at(mainIndex);
        QVERIFY(seated.confirmedAt);
        QCOMPARE(seated.paymentStatus, QStringLiteral("unpaid"));

        // Paid in cash from its details in the main list.
        waitForFlushToEnd(kWaitMs);
        {
            OrderDetailsViewModel details;
            details.setServices(m_shift.services.get());
            details.setOrders(&lists);
            details.setOrder(lists.orderAt(mainIndex));
            QVERIFY(details.payVisible());
            QSignalSpy closing(&details, &OrderDetailsViewModel::closeRequested);
            QSignalSpy messages(&details, &ScreenViewModel::message);
            PaymentViewModel payment;
            payment.setServices(m_shift.services.get());
            payment.setOrder(details.order());
            QObject::connect(&payment, &PaymentViewModel::finished, &details, &OrderDetailsViewModel::paymentFinished);
            payment.selectMethod(QStringLiteral("cash"));
            payment.exactAmount();
            payment.pay();
            QVERIFY2(waitUntil([&] { return closing.count() == 1; }), qPrintable(payment.error()));
            QCOMPARE(spyTexts(messages), QStringList{"Commande encaissée."});
        }
        QCOMPARE(storedKioskOrder().value("payment_status").toString(), QStringLiteral("paid"));
        const int paidIndex = indexOfPickup(lists.orders());
        QVERIFY(paidIndex >= 0);
        QCOMPARE(lists.orders().at(paidIndex).paymentStatus, QStringLiteral("paid"));

        // The receipt, at the till.
        QVERIFY(waitUntil([this] { return m_shift.till->jobs().size() == 1; }));
        const QString receipt = m_shift.till->jobs().first().transcript();
        QVERIFY2(receipt.contains("TICKET CAISSE"), qPrintable(receipt));
        QVERIFY2(receipt.contains(seated.reference), qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("Paiement : Espèces")), qPrintable(receipt));
        QCOMPARE(listMessages.count(), 0);

        // Another terminal still showing it waiting confirms it again: refused, said plainly.
        OrderDetailsViewModel stale;
        stale.setServices(m_shift.services.get());
        stale.setOrders(&lists);
        stale.setRefreshAfterConfirmation(true);
        stale.setOrder(waiting);
        QSignalSpy staleMessages(&stale, &ScreenViewModel::message);
        QSignalSpy staleClosing(&stale, &OrderDetailsViewModel::closeRequested);
        runSync(stale._confirm(kTable), kWaitMs);
        QCOMPARE(spyTexts(staleMessages), QStringList{QString::fromUtf8(OrderDetailsViewModel::kAlreadyConfirmed)});
        QCOMPARE(staleClosing.count(), 0);
        QCOMPARE(m_shift.till->jobs().size(), 1);
    }
};

TAVELO_TEST_MAIN(TestKioskOrderE2e)
#include "test_kiosk_order_e2e.moc"
