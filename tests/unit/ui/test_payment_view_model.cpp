/*
 * Tests the payment sheet's view model on a fixture whose controller can script the payment of an
 * order still in the offline queue. openFor builds a fresh model for each target order; a test
 * then chooses a method, types a received amount and calls pay. Checks cover the texts shown, the
 * payOrder calls logged by the fake backend and the controller's queued-payment calls. They also
 * cover the finished and closeRequested signals and the receipt deliveries made by the printing
 * transport. Orders with a positive id are paid through payOrder, while the tests give orders
 * waiting in the offline queue negative ids and expect them to go through payPendingOrder.
 */
#include "guarded_test_main.h"
#include "../printing/flush_waiting.h"
#include "order_screen_data.h"
#include "run_sync.h"
#include "screen_fixture.h"
#include "ui/order_handle.h"
#include "ui/payment_view_model.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The name under which the fake backend logs, scripts, holds and fails payment calls.
const QString kPayOrder = QStringLiteral("payOrder");

// A controller whose payment of a queued order answers what the test scripts, as it does
// when a flush has already sent the paymentOrder (or throws the scripted failure).
class PendingPaymentController : public ExposedController
{
public:
    using ExposedController::ExposedController;

    // Every call is logged first, so tests can count attempts even when the scripted failure is
    // thrown; a failure wins over an outcome, and with neither the base controller records the
    // payment.
    QCoro::Task<PendingPaymentOutcome> payPendingOrder(WaiterOrder order, QString paymentMethod) override
    {
        calls.append({order.id, paymentMethod});
        // Thrown inside the coroutine, the failure reaches whoever awaits the task, as a failed
        // payment would.
        if (failure)
            throw *failure;
        if (outcome)
            co_return *outcome;
        const PendingPaymentOutcome recorded = co_await ExposedController::payPendingOrder(order, paymentMethod);
        co_return recorded;
    }

    std::optional<PendingPaymentOutcome> outcome; // nothing: the real recording
    // When set, thrown on every call before outcome is looked at.
    std::optional<ApiException> failure;
    // Order id and payment method of each call, in order.
    QList<QPair<qint64, QString>> calls;
};

// Built through fromJson so the order is parsed as real data would be; an empty tableName leaves
// out the table object, which placeText uses for its "neither" row.
WaiterOrder paymentOrder(qint64 id, double total, const QString &tableName = QStringLiteral("Table 7"))
{
    QJsonObject json{{"id", id}, {"reference", "CMD-0012"}, {"total", total}, {"client_uuid", "uuid-12"}};
    if (!tableName.isEmpty())
        json.insert("table", QJsonObject{{"name", tableName}});
    return WaiterOrder::fromJson(json);
}

} // namespace

class TestPaymentViewModel : public QObject
{
    Q_OBJECT

    using Fixture = ScreenFixture<FakeWaiterApi, PendingPaymentController>;
    std::unique_ptr<Fixture> m_fixture;
    PendingPaymentController *m_controller = nullptr;
    FakeWaiterApi *m_api = nullptr;
    std::unique_ptr<PaymentViewModel> m_payment;

    // Each call replaces the sheet; services must be set before the order, and the order arrives
    // wrapped in a QVariant, as from QML.
    void openFor(const WaiterOrder &target)
    {
        m_payment = std::make_unique<PaymentViewModel>();
        m_payment->setServices(&m_fixture->services);
        m_payment->setOrder(QVariant::fromValue(target));
    }
    // Counts payOrder calls logged by the fake backend.
    [[nodiscard]] int payments() const { return int(m_api->calls().count(kPayOrder)); }

private slots:
    // orderdata::readyState gives the controller a working state; single tests update parts of it.
    void init()
    {
        m_fixture = std::make_unique<Fixture>();
        m_controller = &m_fixture->controller;
        m_api = &m_fixture->api;
        m_controller->update(orderdata::readyState());
    }
    void cleanup()
    {
        m_payment.reset();
        m_fixture.reset();
    }

    // The received field starts at the total in point notation ("25.00"), while money texts use a
    // comma and a no-break space before the currency.
    void opensWithTheTotalAndTheFirstMethod()
    {
        openFor(paymentOrder(12, 25));
        QCOMPARE(m_payment->received(), QStringLiteral("25.00"));
        QCOMPARE(m_payment->method(), QStringLiteral("cash"));
        QVERIFY(m_payment->isCash());
        QCOMPARE(m_payment->changeText(), QString::fromUtf8("0,00\u00a0MAD"));
        QVERIFY(!m_payment->changeNegative());
        QCOMPARE(m_payment->totalText(), QString::fromUtf8("25,00\u00a0MAD"));
        QCOMPARE(m_payment->detailText(), QStringLiteral("CMD-0012 · Table 7"));
        QVERIFY(m_payment->confirmEnabled());
        QVERIFY(!m_payment->errorVisible());
    }

    // Wherever the sheet was opened from, a staff member who may not take payments takes none.
    void paymentNeedsTheRight()
    {
        // The staff member may not accept payments, so pay shows the missing-permission text and
        // no payment is sent.
        QJsonObject waiter{{"id", 2}, {"role", "waiter"}, {"can_accept_payment", false}};
        m_controller->update({.waiter = WaiterProfile::fromJson(waiter)});
        openFor(paymentOrder(12, 25));
        m_payment->pay();
        QCOMPARE(m_payment->error(), AppStrings::of("fr").permissionsMissing());
        // Not about the cash: another method leaves it shown.
        m_payment->selectMethod(QStringLiteral("card"));
        QCOMPARE(m_payment->error(), AppStrings::of("fr").permissionsMissing());
        // Gives an asynchronous payment time to be issued, had one been started.
        QTest::qWait(20);
        QCOMPARE(payments(), 0);
    }

    // A place label wins over the table name; with neither, the takeaway text is shown.
    void placeText_data()
    {
        QTest::addColumn<QString>("placeLabel");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("detail");
        QTest::newRow("place label") << "Sur place"
                                     << "Table 7"
                                     << "CMD-0012 · Sur place";
        QTest::newRow("table name") << ""
                                    << "Table 7"
                                    << "CMD-0012 · Table 7";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "CMD-0012 · À emporter";
    }
    void placeText()
    {
        QFETCH(QString, placeLabel);
        QFETCH(QString, tableName);
        QFETCH(QString, detail);
        WaiterOrder target = paymentOrder(12, 25, tableName);
        if (!placeLabel.isEmpty())
            target.placeLabel = placeLabel;
        openFor(target);
        QCOMPARE(m_payment->detailText(), detail);
    }

    // An empty byte array keeps the restaurant methods of orderdata; otherwise they are replaced.
    // "online" is never listed, and labels come from the locale: the card entry named "CB" is
    // still shown as "Carte".
    void methodsWithoutOnline_data()
    {
        QTest::addColumn<QByteArray>("methods");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("the restaurant's four")
            << QByteArray() << "fr" << QStringList{"Espèces", "Carte", "Ticket restaurant"};
        QTest::newRow("online and card") << QByteArray(R"([{"key": "online"}, {"key": "card", "name": "CB"}])") << "fr"
                                         << QStringList{"Carte"};
        QTest::newRow("arabic labels") << QByteArray() << "ar"
                                       << QStringList{AppStrings::of("ar").paymentCash(),
                                                      AppStrings::of("ar").paymentCard(),
                                                      QString::fromUtf8("تذكرة مطعم")};
        QTest::newRow("only online") << QByteArray(R"([{"key": "online"}])") << "fr" << QStringList();
        QTest::newRow("none") << QByteArray("[]") << "fr" << QStringList();
    }
    void methodsWithoutOnline()
    {
        QFETCH(QByteArray, methods);
        QFETCH(QString, locale);
        QFETCH(QStringList, labels);
        RestaurantInfo restaurant = orderdata::restaurant();
        if (!methods.isEmpty()) {
            // The JSON list replaces the restaurant's methods.
            restaurant.paymentMethods.clear();
            for (const QJsonValue value : QJsonDocument::fromJson(methods).array())
                restaurant.paymentMethods.append(PaymentMethodOption::fromJson(value.toObject()));
        }
        m_controller->update({.restaurant = restaurant, .locale = locale});
        openFor(paymentOrder(12, 25));
        QStringList shown;
        for (const QVariant &row : m_payment->methods())
            shown.append(row.toMap().value("label").toString());
        QCOMPARE(shown, labels);
        // With no method left, the empty notice shows and confirm is disabled.
        QCOMPARE(m_payment->noMethodsVisible(), labels.isEmpty());
        QCOMPARE(m_payment->confirmEnabled(), !labels.isEmpty());
        if (!labels.isEmpty())
            QVERIFY(m_payment->methods().first().toMap().value("selected").toBool());
        m_payment->pay(); // without a method nothing happens
        QTest::qWait(0);
        // One payment when a method was preselected, none otherwise.
        QCOMPARE(payments(), labels.isEmpty() ? 0 : 1);
    }

    // Comma and point are both decimal separators, and an unreadable number counts as 0. Other
    // characters are dropped: "-3O abc" keeps only "3", the letter O not being a digit. Change
    // never shows below zero, and negative marks a shortfall. For example 30,5 received on 25
    // gives 5,50; 0.30 received on 0.3 is not short.
    void cashReceivedAndChange_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("negative");
        QTest::newRow("comma") << 25.0 << "30,5"
                               << "30,5"
                               << "5,50 MAD" << false;
        QTest::newRow("point") << 25.0 << "30.25"
                               << "30.25"
                               << "5,25 MAD" << false;
        QTest::newRow("below the total") << 25.0 << "20"
                                         << "20"
                                         << "0,00 MAD" << true;
        QTest::newRow("exactly the total") << 25.0 << "25"
                                           << "25"
                                           << "0,00 MAD" << false;
        QTest::newRow("unreadable counts as 0") << 25.0 << "2,5,0"
                                                << "2,5,0"
                                                << "0,00 MAD" << true;
        QTest::newRow("letters and minus dropped") << 25.0 << "-3O abc"
                                                   << "3"
                                                   << "0,00 MAD" << true;
        QTest::newRow("empty") << 25.0 << ""
                               << ""
                               << "0,00 MAD" << true;
        QTest::newRow("cents add up") << 0.3 << "0.30"
                                      << "0.30"
                                      << "0,00 MAD" << false;
        QTest::newRow("free order") << 0.0 << ""
                                    << ""
                                    << "0,00 MAD" << false;
        QTest::newRow("large amount") << 1234.5 << "2000"
                                      << "2000" << QString::fromUtf8("765,50 MAD") << false;
    }
    void cashReceivedAndChange()
    {
        QFETCH(double, total);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, change);
        QFETCH(bool, negative);
        openFor(paymentOrder(12, total));
        m_payment->setReceived(typed);
        QCOMPARE(m_payment->received(), kept);
        // The expected texts are written with plain spaces and converted to the no-break space the
        // model uses.
        QCOMPARE(m_payment->changeText(), change.replace(u' ', QChar(0x00A0)));
        QCOMPARE(m_payment->changeNegative(), negative);

        // A shortfall blocks payment with "Montant insuffisant." and leaves paying false;
        // otherwise one payment is sent.
        m_payment->pay();
        QTest::qWait(0);
        if (negative) {
            QCOMPARE(m_payment->error(), QStringLiteral("Montant insuffisant."));
            QCOMPARE(payments(), 0);
            QVERIFY(!m_payment->paying());
        } else {
            QTRY_COMPARE(payments(), 1);
        }
    }

    // "Montant insuffisant." speaks of the cash received: it goes when another method is
    // chosen, and cash chosen again does not bring it back before the next attempt.
    void shortfallGoesWithTheCash_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("card") << "card";
        QTest::newRow("restaurant ticket") << "ticket_restaurant";
    }
    void shortfallGoesWithTheCash()
    {
        QFETCH(QString, method);
        openFor(paymentOrder(12, 25));
        m_payment->setReceived(QStringLiteral("10"));
        m_payment->pay();
        QCOMPARE(m_payment->error(), QStringLiteral("Montant insuffisant."));
        // The method change below must emit exactly one error change, the one that clears it.
        QSignalSpy errorChanges(m_payment.get(), &PaymentViewModel::errorChanged);
        m_payment->selectMethod(method);
        QCOMPARE(m_payment->method(), method);
        QVERIFY(!m_payment->errorVisible());
        QCOMPARE(m_payment->error(), QString());
        QCOMPARE(errorChanges.count(), 1);
        // Back on cash with the same short amount, the error stays hidden until the next attempt.
        m_payment->selectMethod(QStringLiteral("cash"));
        QVERIFY(!m_payment->errorVisible());
        // Still short: the next attempt says so again, and nothing is paid.
        m_payment->pay();
        QCOMPARE(m_payment->error(), QStringLiteral("Montant insuffisant."));
        QTest::qWait(0);
        QCOMPARE(payments(), 0);
    }

    // The typed amount is replaced by the total in point notation with two decimals: 17.5 gives
    // "17.50".
    void exactAmountFillsTheTotal()
    {
        openFor(paymentOrder(12, 17.5));
        m_payment->setReceived(QStringLiteral("3"));
        m_payment->exactAmount();
        QCOMPARE(m_payment->received(), QStringLiteral("17.50"));
        QVERIFY(!m_payment->changeNegative());
    }

    // With card, a received amount below the total does not block payment.
    void cardIgnoresTheReceivedAmount()
    {
        openFor(paymentOrder(12, 25));
        m_payment->selectMethod(QStringLiteral("card"));
        QVERIFY(!m_payment->isCash());
        m_payment->setReceived(QStringLiteral("1"));
        m_payment->pay();
        QTRY_COMPARE(payments(), 1);
        QCOMPARE(m_api->lastArguments(kPayOrder).value("payment_method").toString(), QStringLiteral("card"));
        // A key the restaurant does not offer changes nothing.
        m_payment->selectMethod(QStringLiteral("online"));
        QCOMPARE(m_payment->method(), QStringLiteral("card"));
    }

    // The receipt print mode is read from the session; with nothing stored, "local" is sent.
    void knownOrderIsPaidOnline_data()
    {
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QString>("sentMode");
        QTest::newRow("local") << "local"
                               << "local";
        QTest::newRow("agent") << "agent"
                               << "agent";
        QTest::newRow("nothing stored") << ""
                                        << "local";
    }
    void knownOrderIsPaidOnline()
    {
        QFETCH(QString, storedMode);
        QFETCH(QString, sentMode);
        if (!storedMode.isEmpty())
            runSync(m_fixture->session.setReceiptPrintMode(storedMode));
        openFor(paymentOrder(12, 25));
        QSignalSpy closing(m_payment.get(), &PaymentViewModel::closeRequested);
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        // A successful payment emits finished(true) and asks once to close the sheet.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(closing.count(), 1);
        const QVariantMap sent = m_api->lastArguments(kPayOrder);
        QCOMPARE(sent.value("order_id").toLongLong(), 12);
        QCOMPARE(sent.value("payment_method").toString(), QStringLiteral("cash"));
        QCOMPARE(sent.value("receipt_print_mode").toString(), sentMode);
        // An order with a known id never goes through the queued-payment path.
        QVERIFY(m_controller->calls.isEmpty());
        // The floor plan is polled before the answer.
        QVERIFY(m_api->calls().indexOf(QStringLiteral("tables")) > m_api->calls().indexOf(kPayOrder));
    }

    // Only the printer whose usage is "receipt" gets the receipt; the preparation printer on port
    // 9101 gets nothing.
    void receiptsPrintAfterThePayment()
    {
        runSync(m_fixture->session.setServerPrinters(
            {QJsonObject{{"name", "Caisse"}, {"host", "127.0.0.1"}, {"port", 9103}, {"usage", "receipt"}},
             QJsonObject{{"name", "Cuisine"}, {"host", "127.0.0.1"}, {"port", 9101}, {"is_preparation", true}}}));
        openFor(paymentOrder(12, 25));
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        QTRY_COMPARE(finished.count(), 1);
        // Deliveries are counted only once the print flush has ended.
        waitForFlushToEnd();
        QCOMPARE(m_fixture->transport->deliveries().size(), 1);
        QCOMPARE(m_fixture->transport->deliveries().first().address.port, 9103);
    }

    void queuedOrderIsRecordedLocally()
    {
        // The order waits in the offline queue under the client uuid the sheet pays.
        runSync(m_fixture->offline.enqueueOrder(
            QJsonObject{{"client_uuid", "uuid-12"},
                        {"local_id", qint64(-1714557600000000)},
                        {"items", QJsonArray{QJsonObject{{"item_id", 3}, {"quantity", 1}}}}}));
        // The id matches the local_id of the order just queued.
        openFor(paymentOrder(-1714557600000000, 25));
        m_payment->selectMethod(QStringLiteral("card"));
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        // The payment went through the controller with the chosen method, not through payOrder.
        QCOMPARE(m_controller->calls.size(), 1);
        QCOMPARE(m_controller->calls.first().second, QStringLiteral("card"));
        QCOMPARE(payments(), 0);
        // The queued order now carries the payment method.
        const std::optional<QJsonObject> queued = runSync(m_fixture->offline.pendingOrder(QStringLiteral("uuid-12")));
        QVERIFY(queued);
        QCOMPARE(queued->value("payment_method").toString(), QStringLiteral("card"));
    }

    // The scripted outcome carries server id 57, and the sheet then pays that id through payOrder.
    void queuedOrderAlreadySentIsPaidByItsServerId()
    {
        m_controller->outcome = PendingPaymentOutcome{false, 57};
        openFor(paymentOrder(-1714557600000000, 25));
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(m_controller->calls.size(), 1);
        QCOMPARE(payments(), 1);
        QCOMPARE(m_api->lastArguments(kPayOrder).value("order_id").toLongLong(), 57);
    }

    // An outcome without a server id leaves nothing to pay: the sheet shows paymentAlreadySent,
    // stays open and emits no finished.
    void queuedOrderSentWithoutKnownIdIsNotLost()
    {
        m_controller->outcome = PendingPaymentOutcome{false, std::nullopt};
        openFor(paymentOrder(-1714557600000000, 25));
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        QTRY_VERIFY(m_payment->errorVisible());
        QCOMPARE(m_payment->error(), AppStrings::of("fr").paymentAlreadySent());
        QVERIFY(!m_payment->paying());
        QCOMPARE(payments(), 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!m_payment->isClosed());
    }

    // A backend refusal or a queued-order failure shows its message; an empty message falls back
    // to a generic text.
    void failuresKeepTheSheet_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backend refuses") << false << "Paiement refusé."
                                         << "Paiement refusé.";
        QTest::newRow("no answer, no message") << false << ""
                                               << "L’encaissement n’a pas abouti.";
        QTest::newRow("queued order unknown") << true << "Commande hors ligne inconnue."
                                              << "Commande hors ligne inconnue.";
    }
    void failuresKeepTheSheet()
    {
        QFETCH(bool, queued);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // Queued orders fail in the controller, known ones in the backend with a 422.
        if (queued)
            m_controller->failure = ApiException(message);
        else
            m_api->fail(kPayOrder, ApiException(message, QStringLiteral("refused"), 422));
        openFor(paymentOrder(queued ? -5 : 12, 25));
        m_payment->selectMethod(QStringLiteral("ticket_restaurant"));
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        QTRY_COMPARE(m_payment->error(), shown);
        QVERIFY(!m_payment->paying());
        QCOMPARE(finished.count(), 0);
        // The error stays when the method changes, until the next attempt; that one uses the
        // method chosen then.
        m_payment->selectMethod(QStringLiteral("card"));
        QCOMPARE(m_payment->error(), shown);
        // Both paths now succeed, so the next attempt finishes and clears the error.
        m_api->answer(kPayOrder, QJsonObject());
        m_controller->failure.reset();
        m_controller->outcome = PendingPaymentOutcome{};
        m_payment->pay();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!m_payment->errorVisible());
    }

    // With payOrder parked, the sheet is paying and confirm is disabled, so the second pay sends
    // nothing; after release the sheet closes with one payment.
    void oneAttemptAtATime()
    {
        m_api->hold(kPayOrder);
        openFor(paymentOrder(12, 25));
        m_payment->pay();
        QTRY_COMPARE(payments(), 1);
        QVERIFY(m_payment->paying());
        QVERIFY(!m_payment->confirmEnabled());
        m_payment->pay();
        m_api->release(kPayOrder);
        QTRY_VERIFY(m_payment->isClosed());
        QCOMPARE(payments(), 1);
    }

    // Dismissing during a payment emits finished(false) at once; the late result then emits
    // nothing more and prints no receipt.
    void dismissedSheetDropsThePaymentsResult()
    {
        runSync(m_fixture->session.setServerPrinters(
            {QJsonObject{{"name", "Caisse"}, {"host", "127.0.0.1"}, {"port", 9103}, {"usage", "receipt"}}}));
        m_api->hold(kPayOrder);
        openFor(paymentOrder(12, 25));
        QSignalSpy finished(m_payment.get(), &PaymentViewModel::finished);
        m_payment->pay();
        QTRY_COMPARE(payments(), 1);
        m_payment->dismiss();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        m_api->release(kPayOrder);
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
        QVERIFY(m_fixture->transport->deliveries().isEmpty());
        // Dismissing twice answers once.
        m_payment->dismiss();
        QCOMPARE(finished.count(), 1);
    }

    // A value that is not an order leaves the order invalid and pay does nothing; a later valid
    // order is accepted, and orderFrom unwraps it.
    void orderArrivesThroughQml()
    {
        m_payment = std::make_unique<PaymentViewModel>();
        m_payment->setServices(&m_fixture->services);
        m_payment->setOrder(QVariant(QStringLiteral("not an order")));
        QVERIFY(!m_payment->order().isValid());
        m_payment->pay();
        QCOMPARE(payments(), 0);
        m_payment->setOrder(QVariant::fromValue(paymentOrder(12, 9)));
        QCOMPARE(orderFrom(m_payment->order())->id, 12);
    }
};

// The .moc include below is needed because the Q_OBJECT test class is defined in this .cpp file.
TAVELO_TEST_MAIN(TestPaymentViewModel)
#include "test_payment_view_model.moc"
