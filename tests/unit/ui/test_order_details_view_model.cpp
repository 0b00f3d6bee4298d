/*
 * Checks the order-details sheet's view-model on a fixture in the ready phase, online, with table
 * 4 known. An orders-list view-model is attached so list reloads show up as calls to the orders
 * operation, and spies record messages, close requests and table-picker requests. Each test opens
 * an order with show, drives confirm, chooseTable, paymentFinished or close, and checks the calls
 * sent and the signals emitted. A result that arrives after close is expected to be dropped.
 * cleanup removes the spies first, then the sheet, the lists and the fixture.
 */
#include "guarded_test_main.h"
#include "run_sync.h"
#include "screen_fixture.h"
#include "spy_texts.h"
#include "ui/order_details_view_model.h"
#include "ui/orders_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::runSync;

namespace {

// Operation names under which the fake API fails, holds and counts calls.
const QString kConfirm = QStringLiteral("confirmKioskOrder");
const QString kOrders = QStringLiteral("orders");

// Base kiosk order: id 31, total 25, unpaid, pickup number 12, a named terminal. Keys in extra
// replace the base ones, since QJsonObject::insert overwrites an existing key.
WaiterOrder kioskOrder(const QJsonObject &extra = {})
{
    QJsonObject json{{"id", 31},
                     {"reference", "K-31"},
                     {"total", 25},
                     {"channel", "kiosk"},
                     {"payment_status", "unpaid"},
                     {"pickup_number", 12},
                     {"kiosk_terminal", QJsonObject{{"name", "Borne 1"}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return WaiterOrder::fromJson(json);
}

} // namespace

class TestOrderDetailsViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // Target of the sheet's reloads; each reload appears as one orders call.
    std::unique_ptr<OrdersViewModel> m_lists;
    std::unique_ptr<OrderDetailsViewModel> m_vm;
    std::unique_ptr<QSignalSpy> m_messages;
    std::unique_ptr<QSignalSpy> m_closes;
    std::unique_ptr<QSignalSpy> m_pickers;

    // Replaces the signed-in waiter with a profile parsed from JSON text.
    void signIn(const QByteArray &json)
    {
        m_f->controller.update({.waiter = WaiterProfile::fromJson(QJsonDocument::fromJson(json).object())});
    }
    // true stands for a sheet opened from the kiosk box, which reloads the lists after confirming;
    // false for the main list, which does not.
    void show(const WaiterOrder &order, bool refreshAfterConfirmation)
    {
        m_vm->setOrder(order);
        m_vm->setRefreshAfterConfirmation(refreshAfterConfirmation);
    }
    [[nodiscard]] int callsTo(const QString &operation) const { return int(m_f->api.calls().count(operation)); }

private slots:
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        m_f->controller.update({.phase = AppPhase::Ready,
                                .tables = QList<WaiterTable>{WaiterTable::fromJson(
                                    QJsonObject{{"id", 4}, {"name", "Table 4"}, {"code", "T4"}})},
                                .online = true});
        m_lists = std::make_unique<OrdersViewModel>();
        m_lists->setServices(&m_f->services);
        m_vm = std::make_unique<OrderDetailsViewModel>();
        m_vm->setServices(&m_f->services);
        m_vm->setOrders(m_lists.get());
        m_messages = std::make_unique<QSignalSpy>(m_vm.get(), &ScreenViewModel::message);
        m_closes = std::make_unique<QSignalSpy>(m_vm.get(), &OrderDetailsViewModel::closeRequested);
        m_pickers = std::make_unique<QSignalSpy>(m_vm.get(), &OrderDetailsViewModel::tablePickerRequested);
    }
    // Spies go first, while the sheet they watch still exists; the sheet goes before the lists and
    // the fixture it holds pointers to.
    void cleanup()
    {
        m_pickers.reset();
        m_closes.reset();
        m_messages.reset();
        m_vm.reset();
        m_lists.reset();
        m_f.reset();
    }

    // The kiosk block reads in the terminal's language (kioskConfirmation checks the French).
    void kioskTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::newRow("English") << "en"
                                 << "Kiosk order · Borne 1 · Pickup #12"
                                 << "Awaiting confirmation"
                                 << "Choose the table and confirm";
        QTest::newRow("Spanish") << "es"
                                 << "Pedido del quiosco · Borne 1 · Recogida #12"
                                 << "Pendiente de confirmación"
                                 << "Elegir la mesa y confirmar";
        QTest::newRow("Arabic") << "ar"
                                << "طلب من الكشك · Borne 1 · الاستلام #12"
                                << "بانتظار التأكيد"
                                << "اختيار الطاولة والتأكيد";
    }
    void kioskTextsFollowTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QString, button);
        // The locale is set before the order is shown, and all three texts must already be in it.
        m_f->controller.update({.locale = locale});
        show(kioskOrder(QJsonObject{{"place_label", "Sur place"}}), true);
        QCOMPARE(m_vm->kioskTitle(), title);
        QCOMPARE(m_vm->kioskStatusText(), status);
        QCOMPARE(m_vm->confirmText(), button);
    }

    // The picker is asked for only when the place label reads "Sur place", even if the order
    // already names a table; there the button says confirm, yet the chosen table is still sent.
    void kioskConfirmation_data()
    {
        QTest::addColumn<QJsonObject>("place");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("asksForTable");
        QTest::newRow("on the spot, no table")
            << QJsonObject{{"place_label", "Sur place"}} << "Choisir la table et confirmer" << true;
        QTest::newRow("on the spot with a table name")
            << QJsonObject{{"place_label", "Sur place"}, {"table", QJsonObject{{"name", "T9"}}}}
            << "Confirmer la commande" << true;
        QTest::newRow("take-away") << QJsonObject{{"place_label", QString::fromUtf8("À emporter")}}
                                   << "Confirmer la commande" << false;
        QTest::newRow("no place label") << QJsonObject{} << "Confirmer la commande" << false;
    }
    void kioskConfirmation()
    {
        QFETCH(QJsonObject, place);
        QFETCH(QString, button);
        QFETCH(bool, asksForTable);
        show(kioskOrder(place), true);
        QCOMPARE(m_vm->kioskTitle(), QStringLiteral("Commande borne · Borne 1 · Retrait #12"));
        QCOMPARE(m_vm->kioskStatusText(), QStringLiteral("En attente de confirmation"));
        QCOMPARE(m_vm->confirmText(), button);

        // Either emits tablePickerRequested and waits for chooseTable, or sends the confirmation
        // at once.
        m_vm->confirm();
        QCOMPARE(m_pickers->count(), asksForTable ? 1 : 0);
        if (asksForTable) {
            // The picker closed without a choice confirms nothing.
            QTest::qWait(20);
            // A short wait shows that no confirmation went out while the picker was open.
            QCOMPARE(callsTo(kConfirm), 0);
            // The sheet lists the controller's tables as maps, so the one set in init appears with
            // code T4.
            QCOMPARE(m_vm->tables().first().toMap().value("code").toString(), QStringLiteral("T4"));
            m_vm->chooseTable(4);
        }
        // The confirmation resolves later, so the test waits for the close request.
        QTRY_COMPARE(m_closes->count(), 1);
        QCOMPARE(callsTo(kConfirm), 1);
        QCOMPARE(m_f->api.lastArguments(kConfirm).value("order_id").toLongLong(), 31);
        // table_id is present only when the picker supplied it, and then equals the chosen 4.
        QCOMPARE(m_f->api.lastArguments(kConfirm).contains("table_id"), asksForTable);
        if (asksForTable)
            QCOMPARE(m_f->api.lastArguments(kConfirm).value("table_id").toLongLong(), 4);
        // Opened from the kiosk box: the lists are reloaded before the sheet closes.
        QCOMPARE(callsTo(kOrders), 1);
        QCOMPARE(spyTexts(*m_messages), QStringList{"Commande borne confirmée."});
    }

    // With refresh off, a successful confirmation closes the sheet without a single orders call.
    void confirmationFromTheMainListLeavesTheLists()
    {
        show(kioskOrder(), false);
        m_vm->confirm();
        QTRY_COMPARE(m_closes->count(), 1);
        QCOMPARE(callsTo(kOrders), 0);
    }

    // 409 shows the already-confirmed text whatever message came with it and reloads the lists
    // once; 422 shows the backend's own message without a reload.
    void confirmationFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("backendMessage");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("reloads");
        QTest::newRow("confirmed twice") << 409 << "Conflict" << OrderDetailsViewModel::kAlreadyConfirmed << 1;
        QTest::newRow("confirmed twice, no reason") << 409 << QString::fromUtf8(ApiException::kUnreachableMessage)
                                                    << OrderDetailsViewModel::kAlreadyConfirmed << 1;
        QTest::newRow("refused") << 422 << "Table inconnue."
                                 << "Table inconnue." << 0;
        QTest::newRow("no answer") << 0 << QString::fromUtf8(ApiException::kUnreachableMessage)
                                   << QString::fromUtf8(ApiException::kUnreachableMessage) << 0;
    }
    void confirmationFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, backendMessage);
        QFETCH(QString, shown);
        QFETCH(int, reloads);
        // A status of 0 in the rows stands for a failure with no HTTP status.
        const std::optional<int> statusCode = status ? std::optional<int>(status) : std::nullopt;
        m_f->api.fail(kConfirm, ApiException(backendMessage, std::nullopt, statusCode));
        show(kioskOrder(), true);
        // _confirm is driven to completion with no table, so the checks below see the finished
        // outcome without waiting.
        runSync(m_vm->_confirm(std::nullopt));
        QCOMPARE(spyTexts(*m_messages), QStringList{shown});
        QCOMPARE(m_closes->count(), 0);
        // A failure neither closes the sheet nor leaves the confirming flag set.
        QVERIFY(!m_vm->confirming());
        QCOMPARE(callsTo(kOrders), reloads);
    }

    // The confirmation is held so the sheet can be closed while it is still running.
    void confirmationArrivingAfterTheSheetClosedIsDropped()
    {
        show(kioskOrder(), true);
        m_f->api.hold(kConfirm);
        m_vm->confirm();
        QVERIFY(m_vm->confirming());
        // A second tap while it runs sends nothing more.
        m_vm->confirm();
        // The second confirm while the first is held sends nothing.
        QCOMPARE(callsTo(kConfirm), 1);
        m_vm->close();
        m_f->api.release(kConfirm);
        // After release, 50 ms lets the late reply arrive; it must produce no message, no close
        // and no reload.
        QTest::qWait(50);
        QCOMPARE(m_messages->count(), 0);
        QCOMPARE(m_closes->count(), 0);
        QCOMPARE(callsTo(kOrders), 0);
    }

    // The pay button needs an unpaid order, an empty status counting as unpaid, and a signed-in
    // profile allowed to accept payment; with no profile it stays hidden.
    void payButton_data()
    {
        QTest::addColumn<QString>("paymentStatus");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("visible");
        QTest::newRow("unpaid, may take payments")
            << "unpaid" << QByteArray(R"({"role": "cashier", "can_accept_payment": true})") << true;
        QTest::newRow("empty status counts as unpaid")
            << "" << QByteArray(R"({"role": "cashier", "can_accept_payment": true})") << true;
        QTest::newRow("paid") << "paid" << QByteArray(R"({"role": "cashier", "can_accept_payment": true})") << false;
        QTest::newRow("may not take payments")
            << "unpaid" << QByteArray(R"({"role": "waiter", "can_accept_payment": false})") << false;
        QTest::newRow("nobody") << "unpaid" << QByteArray() << false;
    }
    void payButton()
    {
        QFETCH(QString, paymentStatus);
        QFETCH(QByteArray, profile);
        QFETCH(bool, visible);
        if (!profile.isEmpty())
            signIn(profile);
        show(kioskOrder({{"payment_status", paymentStatus}}), false);
        QCOMPARE(m_vm->payVisible(), visible);
        // The pay text is built whether or not the button shows, with the total in French format
        // and a non-breaking space before the currency.
        QCOMPARE(m_vm->payText(), QStringLiteral("Encaisser • 25,00\u00A0MAD"));
    }

    // paymentFinished(false) changes nothing; true reloads the lists, then closes with a message.
    void paymentDoneReloadsThenCloses()
    {
        show(kioskOrder(), false);
        m_vm->paymentFinished(false);
        QTest::qWait(20);
        QCOMPARE(callsTo(kOrders), 0);
        QCOMPARE(m_closes->count(), 0);

        m_vm->paymentFinished(true);
        QTRY_COMPARE(m_closes->count(), 1);
        QCOMPARE(callsTo(kOrders), 1);
        QCOMPARE(spyTexts(*m_messages), QStringList{"Commande encaissée."});
    }

    // The reload after payment is held and the sheet closed before it returns, so neither message
    // nor close request is emitted.
    void paymentDoneAfterTheSheetClosedIsDropped()
    {
        show(kioskOrder(), false);
        m_f->api.hold(kOrders);
        m_vm->paymentFinished(true);
        m_vm->close();
        m_f->api.release(kOrders);
        QTest::qWait(50);
        QCOMPARE(m_messages->count(), 0);
        QCOMPARE(m_closes->count(), 0);
    }

    // A paid table order with a waiter, a note and two items, seen by a manager allowed to print
    // labels.
    void content()
    {
        signIn(R"({"role": "manager", "permissions": ["print_labels"]})");
        const QJsonArray items{
            QJsonObject{
                {"name", "Tajine"}, {"quantity", 2}, {"line_total", 130}, {"options", QJsonArray{"Olives", "Citron"}}},
            QJsonObject{{"name", "Pain"}, {"quantity", 1}}};
        show(WaiterOrder::fromJson(QJsonObject{{"id", 8},
                                               {"reference", "CMD-8"},
                                               {"total", 130},
                                               {"payment_status", "paid"},
                                               {"table", QJsonObject{{"name", "T2"}}},
                                               {"waiter", QJsonObject{{"id", 3}, {"name", "Salma"}}},
                                               {"note", "Sans sel"},
                                               {"items", items}}),
             false);
        // Reference, table and waiter joined by " · ".
        QCOMPARE(m_vm->summaryText(), QStringLiteral("CMD-8 · T2 · Salma"));
        QVERIFY(m_vm->paid());
        QCOMPARE(m_vm->paymentText(), QStringLiteral("Encaissée"));
        QVERIFY(!m_vm->kiosk());
        QCOMPARE(m_vm->confirmText(), QString());
        const QVariantList lines = m_vm->lines();
        QCOMPARE(lines.size(), 2);
        // Options are joined with a comma and a space.
        QCOMPARE(lines.at(0).toMap().value("options").toString(), QStringLiteral("Olives, Citron"));
        QCOMPARE(lines.at(0).toMap().value("totalText").toString(), QStringLiteral("130,00\u00A0MAD"));
        // An item with no line total shows zero.
        QCOMPARE(lines.at(1).toMap().value("totalText").toString(), QStringLiteral("0,00\u00A0MAD"));
        QCOMPARE(m_vm->noteText(), QStringLiteral("Note pour la cuisine: Sans sel"));
        QCOMPARE(m_vm->totalText(), QStringLiteral("130,00\u00A0MAD"));
        QVERIFY(m_vm->printLabelsVisible());
        // A kiosk order already confirmed offers no confirmation.
        show(kioskOrder({{"confirmed_at", "2024-05-01T08:00:00Z"}, {"note", "   "}}), true);
        // A confirmation time gives the confirmed status, and a note of blanks shows no note line.
        QCOMPARE(m_vm->kioskStatusText(), QStringLiteral("Commande confirmée"));
        QCOMPARE(m_vm->noteText(), QString());
        m_vm->confirm();
        QTest::qWait(20);
        // An order already confirmed sends nothing when confirm is tapped.
        QCOMPARE(callsTo(kConfirm), 0);
    }
};

TAVELO_TEST_MAIN(TestOrderDetailsViewModel)
#include "test_order_details_view_model.moc"
