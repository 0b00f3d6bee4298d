/*
 * Tests for OrdersViewModel, driven through a ScreenFixture that supplies a controller state, a
 * scripted fake waiter API, a clock and an offline store. Each slot gets a fresh fixture and view
 * model from init, with a QSignalSpy counting the view model's user-facing messages. Tests script
 * answers, holds, releases or failures on the "orders" and "kioskOrders" operations. They then
 * drive the view model either through runSync on its underscore-prefixed operations or through its
 * public methods that return at once. Finally they check its exposed state, the number of API
 * calls and the arguments sent.
 */
#include "guarded_test_main.h"
#include "run_sync.h"
#include "screen_fixture.h"
#include "ui/order_handle.h"
#include "ui/orders_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::runSync;

namespace {

// Operation name the fake API records each call under; the same key scripts its answers and counts
// its calls.
const QString kOrdersCall = QStringLiteral("orders");
const QString kKiosk = QStringLiteral("kioskOrders");

// Builds an order with defaults: reference CMD-<id>, total 10, one item, unpaid. Keys in extra are
// inserted afterwards, so they replace defaults of the same name; order(2, {{"total", 12.5}})
// gives CMD-2 with total 12.5 and the other defaults kept.
QJsonObject order(qint64 id, const QJsonObject &extra = {})
{
    QJsonObject json{{"id", id},
                     {"reference", QStringLiteral("CMD-%1").arg(id)},
                     {"total", 10},
                     {"items_count", 1},
                     {"payment_status", "unpaid"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// Order whose nested waiter object carries the id the filter uses and the name the selector shows.
QJsonObject byWaiter(qint64 id, qint64 waiterId, const QString &name)
{
    return order(id, {{"waiter", QJsonObject{{"id", waiterId}, {"name", name}}}});
}

// The name of each waiter selector entry, in the view model's order; the tests show the "all
// waiters" label first.
QStringList names(const OrdersViewModel &vm)
{
    QStringList result;
    for (const QVariant &entry : vm.waiterEntries())
        result.append(entry.toMap().value("name").toString());
    return result;
}

// References in list order, so tests can compare the shown orders as a single string list.
QStringList references(const QList<WaiterOrder> &orders)
{
    QStringList result;
    for (const WaiterOrder &item : orders)
        result.append(item.reference);
    return result;
}

} // namespace

// Each private slot runs between init and cleanup. Data-driven slots run once per row of their
// _data companion.
class TestOrdersViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_f;
    // Created after the fixture and given its services, so it must be destroyed before the
    // fixture.
    std::unique_ptr<OrdersViewModel> m_vm;
    // Counts emissions of the message signal, which tells whether a failure was reported to the
    // user.
    std::unique_ptr<QSignalSpy> m_messages;

    // Takes orders and may see everybody's: the tab opens on "me".
    static constexpr const char *kSeesEverybody =
        R"({"role": "waiter", "permissions": ["view_all_orders", "take_orders"]})";

    // Parses the JSON into a waiter profile and pushes it to the controller. Invalid JSON yields
    // an empty object, so the profile comes from no fields.
    void signIn(const QByteArray &json)
    {
        m_f->controller.update({.waiter = WaiterProfile::fromJson(QJsonDocument::fromJson(json).object())});
    }
    // Number of recorded calls to the named fake API operation since the fixture was created.
    [[nodiscard]] int callsTo(const QString &operation) const { return int(m_f->api.calls().count(operation)); }
    // Runs a load to completion; silent mirrors a timer reload, which must not report failures.
    void load(bool silent = false) { runSync(m_vm->_loadOrders(silent)); }

private slots:
    // The Ready phase and online state let loads reach the fake API instead of the offline cache.
    void init()
    {
        m_f = std::make_unique<ScreenFixture<>>();
        m_f->controller.update({.phase = AppPhase::Ready, .online = true});
        m_vm = std::make_unique<OrdersViewModel>();
        m_vm->setServices(&m_f->services);
        m_messages = std::make_unique<QSignalSpy>(m_vm.get(), &ScreenViewModel::message);
    }
    void cleanup()
    {
        // A load still on its way writes the order cache from a worker thread: let it end
        // before the store goes.
        QTRY_VERIFY(m_vm->isClosed() || !m_vm->loading());
        // Torn down in reverse order of creation: the spy watches the view model, and the view
        // model points into the fixture's services.
        m_messages.reset();
        m_vm.reset();
        m_f.reset();
    }

    void scopeSelectorFollowsThePermission_data()
    {
        // Each row gives the profile to sign in, whether everybody's orders may be seen, and
        // whether the tab starts on "all".
        QTest::addColumn<QByteArray>("profile"); // empty: nobody signed in
        QTest::addColumn<bool>("allOrders");
        QTest::addColumn<bool>("opensOnAll");
        // Taking no orders, a cashier has no orders of her own: the tab opens on everybody's.
        QTest::newRow("cashier without view_all_orders") << QByteArray(R"({"role": "cashier"})") << true << true;
        QTest::newRow("waiter with view_all_orders")
            << QByteArray(R"({"role": "waiter", "permissions": ["view_all_orders", "take_orders"]})") << true << false;
        QTest::newRow("waiter") << QByteArray(R"({"role": "waiter", "permissions": ["take_orders"]})") << false
                                << false;
        QTest::newRow("nobody") << QByteArray() << false << false;
    }
    void scopeSelectorFollowsThePermission()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, allOrders);
        QFETCH(bool, opensOnAll);
        // An empty profile leaves nobody signed in.
        if (!profile.isEmpty())
            signIn(profile);
        QCOMPARE(m_vm->canViewAllOrders(), allOrders);
        QCOMPARE(m_vm->scope(), opensOnAll ? QStringLiteral("all") : QStringLiteral("me"));
        // Always asks for "all", so the rows without the permission check that the request is
        // refused.
        runSync(m_vm->_changeScope(QStringLiteral("all")));
        // Everybody's orders are asked for only by a profile that may see them.
        QCOMPARE(m_vm->scope(), allOrders ? QStringLiteral("all") : QStringLiteral("me"));
        // A load happens only when the scope really changes. With the cashier row already on
        // "all", asking for it again makes 0 calls. With the waiter that has view_all_orders it
        // goes from "me" to "all": 1 call.
        QCOMPARE(callsTo(kOrdersCall), allOrders && !opensOnAll ? 1 : 0);
        if (callsTo(kOrdersCall) > 0)
            QCOMPARE(m_f->api.lastArguments(kOrdersCall).value("scope").toString(), QStringLiteral("all"));
    }

    // Order 2 has no waiter and adds no entry. Waiter 4 appears twice, so the later name "Amine
    // B." replaces "Amine" in its first place, giving the label, "Amine B.", "Nadia".
    void waiterFilterIsFilledFromEverybodysOrders()
    {
        signIn(kSeesEverybody);
        m_f->api.answer(
            kOrdersCall,
            QJsonArray{byWaiter(1, 4, "Amine"), order(2), byWaiter(3, 7, "Nadia"), byWaiter(4, 4, "Amine B.")});
        runSync(m_vm->_changeScope(QStringLiteral("all")));
        // In the order of their first orders; a later order renames, the place stays.
        QCOMPARE(names(*m_vm), (QStringList{"Tous les serveurs", "Amine B.", "Nadia"}));
        QCOMPARE(m_vm->waiterIndex(), 0);

        m_f->api.answer(kOrdersCall, QJsonArray{byWaiter(3, 7, "Nadia")});
        // Filtering by waiter 7 sends waiter_id. The answer holds only Nadia's order, yet the
        // selector keeps every known waiter; index 2 is Nadia's place after the label and "Amine
        // B.".
        runSync(m_vm->_changeWaiterFilter(7));
        QCOMPARE(m_f->api.lastArguments(kOrdersCall).value("waiter_id").toLongLong(), 7);
        QCOMPARE(names(*m_vm), (QStringList{"Tous les serveurs", "Amine B.", "Nadia"}));
        QCOMPARE(m_vm->waiterIndex(), 2);
        QCOMPARE(references(m_vm->orders()), QStringList{"CMD-3"});

        m_f->api.answer(kOrdersCall, QJsonArray{byWaiter(3, 7, "Nadia"), byWaiter(9, 5, "Omar")});
        // Clearing the filter drops waiter_id. The selector is rebuilt from the new unfiltered
        // answer, so Amine leaves and Omar joins. Three calls in all: the scope change and two
        // filter changes.
        runSync(m_vm->_changeWaiterFilter(std::nullopt));
        QVERIFY(!m_f->api.lastArguments(kOrdersCall).contains("waiter_id"));
        QCOMPARE(names(*m_vm), (QStringList{"Tous les serveurs", "Nadia", "Omar"}));
        QCOMPARE(callsTo(kOrdersCall), 3);
    }

    void scopeChangeEmptiesTheListAndDropsTheFilter()
    {
        signIn(kSeesEverybody);
        m_f->api.answer(kOrdersCall, QJsonArray{byWaiter(1, 4, "Amine")});
        runSync(m_vm->_changeScope(QStringLiteral("all")));
        runSync(m_vm->_changeWaiterFilter(4));
        // Keeps the next call pending so the state during the load can be checked.
        m_f->api.hold(kOrdersCall);
        // Returns before the load ends. The list is already emptied, progress shows, the empty
        // notice hides and the waiter filter is cleared.
        m_vm->changeScope(QStringLiteral("me"));
        QVERIFY(m_vm->orders().isEmpty());
        QVERIFY(m_vm->progressVisible());
        QVERIFY(!m_vm->emptyVisible());
        QCOMPARE(m_vm->waiterFilter(), std::nullopt);
        m_f->api.release(kOrdersCall);
        QTRY_VERIFY(!m_vm->loading());
        QCOMPARE(m_f->api.lastArguments(kOrdersCall).value("scope").toString(), QStringLiteral("me"));
        // The cleared filter is not sent with the "me" request.
        QVERIFY(!m_f->api.lastArguments(kOrdersCall).contains("waiter_id"));
        // The waiter names stay for when "all" is chosen again.
        QCOMPARE(names(*m_vm).size(), 2);
    }

    // Five kiosk orders with pickup numbers 41 to 45. Ids 102 and 104 are confirmed, so three
    // await confirmation. Three cards are shown by default and the remaining two are counted in
    // the more text.
    void kioskBox()
    {
        QJsonArray kiosk;
        for (int id = 1; id <= 5; ++id) {
            QJsonObject extra{{"channel", "kiosk"}, {"pickup_number", 40 + id}};
            if (id == 2 || id == 4)
                extra.insert("confirmed_at", "2024-05-01T08:00:00Z");
            kiosk.append(order(100 + id, extra));
        }
        m_f->api.answer(kKiosk, kiosk);
        load();
        QVERIFY(m_vm->kioskVisible());
        QCOMPARE(m_vm->kioskHeader(), QStringLiteral("Commandes borne · 3 à confirmer"));
        QCOMPARE(m_vm->kioskCount(), 5);
        const QVariantList cards = m_vm->kioskCards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.at(0).toMap().value("kioskBadge").toString(), QStringLiteral("BORNE #41"));
        // The first order has no confirmed_at and awaits confirmation; the second, id 102, is
        // confirmed.
        QCOMPARE(cards.at(0).toMap().value("awaitingConfirmation").toBool(), true);
        QCOMPARE(cards.at(1).toMap().value("awaitingConfirmation").toBool(), false);
        QCOMPARE(m_vm->kioskMoreText(), QStringLiteral("+ 2 autres commandes borne"));
        // Index 4 reaches the fifth kiosk order even though it has no card.
        QCOMPARE(orderFrom(m_vm->kioskOrderAt(4))->reference, QStringLiteral("CMD-105"));
        // A short window: fewer cards, the others counted below them.
        m_vm->setKioskCardsShown(OrdersViewModel::kioskCardsFitting(560));
        // 560 fits two cards and 400 fits one, leaving four counted below; 900 is capped back at
        // three cards.
        QCOMPARE(m_vm->kioskCards().size(), 2);
        m_vm->setKioskCardsShown(OrdersViewModel::kioskCardsFitting(400));
        QCOMPARE(m_vm->kioskCards().size(), 1);
        QCOMPARE(m_vm->kioskMoreText(), QStringLiteral("+ 4 autres commandes borne"));
        m_vm->setKioskCardsShown(OrdersViewModel::kioskCardsFitting(900));
        QCOMPARE(m_vm->kioskCards().size(), 3);

        // Without a pickup number the badge carries no number, and a single order leaves nothing
        // to count below the cards.
        m_f->api.answer(kKiosk, QJsonArray{order(7, {{"channel", "kiosk"}})});
        load();
        QCOMPARE(m_vm->kioskCards().first().toMap().value("kioskBadge").toString(), QStringLiteral("BORNE"));
        QCOMPARE(m_vm->kioskMoreText(), QString());

        // A kiosk list that fails only hides the box.
        m_f->api.fail(kKiosk, ApiException(QStringLiteral("Erreur"), std::nullopt, 500));
        load();
        QVERIFY(!m_vm->kioskVisible());
        // No message is emitted for the kiosk failure.
        QCOMPARE(m_messages->count(), 0);
    }

    // The kiosk box in the state's language; its counts agree with their number.
    void kioskBoxTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kioskOrders"); // the first has pickup number 41, the last is confirmed
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QStringList>("badges"); // numbered, without a number, awaiting a confirmation
        // In the order of the badges column: with pickup number 41, without a number, awaiting
        // confirmation.
        const QStringList french{"BORNE #41", "BORNE", QStringLiteral("À CONFIRMER")};
        const QStringList arabic{QStringLiteral("كشك #41"), QStringLiteral("كشك"), QStringLiteral("بانتظار التأكيد")};
        const QStringList english{"KIOSK #41", "KIOSK", "TO CONFIRM"};
        const QStringList spanish{"QUIOSCO #41", "QUIOSCO", "POR CONFIRMAR"};
        QTest::newRow("fr every order has its card")
            << "fr" << 3 << QStringLiteral("Commandes borne · 2 à confirmer") << "" << french;
        QTest::newRow("fr one more") << "fr" << 4 << QStringLiteral("Commandes borne · 3 à confirmer")
                                     << "+ 1 autre commande borne" << french;
        QTest::newRow("fr two more") << "fr" << 5 << QStringLiteral("Commandes borne · 4 à confirmer")
                                     << "+ 2 autres commandes borne" << french;
        QTest::newRow("en one more") << "en" << 4 << QStringLiteral("Kiosk orders · 3 to confirm")
                                     << "+ 1 more kiosk order" << english;
        QTest::newRow("en two more") << "en" << 5 << QStringLiteral("Kiosk orders · 4 to confirm")
                                     << "+ 2 more kiosk orders" << english;
        QTest::newRow("es one more") << "es" << 4 << QStringLiteral("Pedidos del quiosco · 3 por confirmar")
                                     << QStringLiteral("+ 1 pedido más del quiosco") << spanish;
        QTest::newRow("es two more") << "es" << 5 << QStringLiteral("Pedidos del quiosco · 4 por confirmar")
                                     << QStringLiteral("+ 2 pedidos más del quiosco") << spanish;
        QTest::newRow("ar one more") << "ar" << 4 << QStringLiteral("طلبات الكشك · 3 بانتظار التأكيد")
                                     << QStringLiteral("+ طلب آخر من الكشك") << arabic;
        QTest::newRow("ar two more") << "ar" << 5 << QStringLiteral("طلبات الكشك · 4 بانتظار التأكيد")
                                     << QStringLiteral("+ طلبان آخران من الكشك") << arabic;
        QTest::newRow("ar three more") << "ar" << 6 << QStringLiteral("طلبات الكشك · 5 بانتظار التأكيد")
                                       << QStringLiteral("+ 3 طلبات أخرى من الكشك") << arabic;
        QTest::newRow("ar eleven more") << "ar" << 14 << QStringLiteral("طلبات الكشك · 13 بانتظار التأكيد")
                                        << QStringLiteral("+ 11 طلبًا آخر من الكشك") << arabic;
    }
    void kioskBoxTexts()
    {
        QFETCH(QString, language);
        QFETCH(int, kioskOrders);
        QFETCH(QString, header);
        QFETCH(QString, more);
        QFETCH(QStringList, badges);
        m_f->controller.update({.locale = language});
        // The first order has pickup 41, the middle ones have none and the last is confirmed. So
        // kioskOrders - 1 await confirmation, and with three cards shown, kioskOrders - 3 are
        // counted below; for 4 orders that gives "3 à confirmer" and "+ 1 autre".
        QJsonArray kiosk{order(101, {{"channel", "kiosk"}, {"pickup_number", 41}})};
        for (int id = 2; id < kioskOrders; ++id)
            kiosk.append(order(100 + id, {{"channel", "kiosk"}}));
        kiosk.append(order(100 + kioskOrders, {{"channel", "kiosk"}, {"confirmed_at", "2024-05-01T08:00:00Z"}}));
        m_f->api.answer(kKiosk, kiosk);
        load();
        QCOMPARE(m_vm->kioskCount(), kioskOrders);
        QCOMPARE(m_vm->kioskHeader(), header);
        QCOMPARE(m_vm->kioskMoreText(), more);
        const QVariantList cards = m_vm->kioskCards();
        QCOMPARE(cards.at(0).toMap().value("kioskBadge").toString(), badges.at(0));
        // The second card's order has no pickup number in every row, since rows have at least
        // three orders.
        QCOMPARE(cards.at(1).toMap().value("kioskBadge").toString(), badges.at(1));
        QCOMPARE(cards.at(0).toMap().value("awaitingText").toString(), badges.at(2));
    }

    // Any payment status other than "paid", even an empty one, counts as still to collect. 12.5 +
    // 1234.5 = 1247 is formatted in French with a narrow no-break space between thousands and a
    // no-break space before the currency.
    void toCollectCountsEveryOrderNotPaid()
    {
        m_f->controller.update({.restaurant = RestaurantInfo::fromJson(QJsonObject{{"currency", "EUR"}})});
        m_f->api.answer(kOrdersCall,
                        QJsonArray{order(1, {{"payment_status", "paid"}, {"total", 100}}),
                                   order(2, {{"payment_status", "unpaid"}, {"total", 12.5}}),
                                   order(3, {{"payment_status", ""}, {"total", 1234.5}})});
        load();
        QVERIFY(m_vm->toCollectVisible());
        QCOMPARE(m_vm->toCollectText(), QStringLiteral("2 à encaisser"));
        QCOMPARE(m_vm->toCollectTotal(), QStringLiteral("1\u202F247,00\u00A0EUR"));
        const QVariantList cards = m_vm->orderCards();
        QCOMPARE(cards.at(0).toMap().value("unpaid").toBool(), false);
        QCOMPARE(cards.at(0).toMap().value("paymentText").toString(), QStringLiteral("Encaissée"));
        QCOMPARE(cards.at(2).toMap().value("unpaid").toBool(), true);
        QCOMPARE(cards.at(2).toMap().value("paymentText").toString(), QStringLiteral("Non encaissée"));

        // With only paid orders left, the to-collect line hides.
        m_f->api.answer(kOrdersCall, QJsonArray{order(1, {{"payment_status", "paid"}})});
        load();
        QVERIFY(!m_vm->toCollectVisible());
    }

    void card_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        // Time zone of the fixture's clock, used to show created_at as local time.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("table, waiter, UTC") << QJsonObject{{"table", QJsonObject{{"name", "T4"}}},
                                                           {"items_count", 3},
                                                           {"waiter", QJsonObject{{"id", 2}, {"name", "W"}}},
                                                           {"created_at", "2024-05-01T12:05:00Z"}}
                                            << "UTC"
                                            << "T4 · CMD-1"
                                            << "3 articles · Serveur: W · 12:05";
        // 08:05 UTC in UTC+02:00 is shown as 10:05. With no table or place label the title falls
        // back to take-away.
        QTest::newRow("UTC+2") << QJsonObject{{"created_at", "2024-05-01T08:05:00Z"}} << "UTC+02:00"
                               << QString::fromUtf8("À emporter · CMD-1") << "1 article · 10:05";
        // place_label wins over the table name. Without created_at the detail has no time part.
        QTest::newRow("place label first")
            << QJsonObject{{"place_label", "Sur place"}, {"table", QJsonObject{{"name", "T4"}}}} << "UTC"
            << "Sur place · CMD-1"
            << "1 article";
        // An unparsable created_at drops the time rather than showing the raw text.
        QTest::newRow("unreadable time") << QJsonObject{{"created_at", "hier midi"}} << "UTC"
                                         << QString::fromUtf8("À emporter · CMD-1") << "1 article";
        // Zero items still takes the singular French form.
        QTest::newRow("no item") << QJsonObject{{"items_count", 0}} << "UTC" << QString::fromUtf8("À emporter · CMD-1")
                                 << "0 article";
        // Right to left: each part is isolated, so a Latin name and the time keep their place.
        const AppStrings arabic = AppStrings::of("ar");
        QTest::newRow("arabic") << QJsonObject{{"locale", "ar"},
                                               {"waiter", QJsonObject{{"id", 2}, {"name", "W"}}},
                                               {"created_at", "2024-05-01T12:05:00Z"}}
                                << "UTC" << arabic.takeAway() + QStringLiteral(" · CMD-1")
                                << QStringLiteral("\u2068%1\u2069 · \u2068%2\u2069 · \u206812:05\u2069")
                                       .arg(QStringLiteral("منتج واحد"), arabic.waiter() + ": W");
    }
    void card()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, zone);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        m_f->clock.setZone(QTimeZone(zone.toUtf8()));
        // The locale is taken out of extra so it never reaches the order JSON; rows without it run
        // in French.
        m_f->controller.update({.locale = extra.take("locale").toString("fr")});
        // Leading and trailing spaces of the note are trimmed on the card.
        extra.insert("note", "  sans sel ");
        m_f->api.answer(kOrdersCall, QJsonArray{order(1, extra)});
        load();
        const QVariantMap card = m_vm->orderCards().first().toMap();
        QCOMPARE(card.value("title").toString(), title);
        QCOMPARE(card.value("detailText").toString(), detail);
        QCOMPARE(card.value("note").toString(), QStringLiteral("sans sel"));
        // The default total of 10 appears in MAD because this test sets no restaurant currency.
        QCOMPARE(card.value("totalText").toString(), QStringLiteral("10,00\u00A0MAD"));
    }

    // While one load is pending, the two later triggers neither start a call nor queue one. After
    // release only the first call is counted, and a refresh after the load has ended starts a
    // second call.
    void onlyOneLoadAtATime()
    {
        m_f->api.hold(kOrdersCall);
        m_vm->refresh();
        m_vm->reloadSilently();
        m_vm->refresh();
        QVERIFY(m_vm->loading());
        QCOMPARE(callsTo(kOrdersCall), 1);
        m_f->api.answer(kOrdersCall, QJsonArray{order(1)});
        m_f->api.release(kOrdersCall);
        QTRY_VERIFY(!m_vm->loading());
        QCOMPARE(callsTo(kOrdersCall), 1);
        QCOMPARE(references(m_vm->orders()), QStringList{"CMD-1"});
        m_vm->refresh();
        QTRY_COMPARE(callsTo(kOrdersCall), 2);
        QTRY_VERIFY(!m_vm->loading());
    }

    void failureKeepsTheListsAndSpeaksOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("pulled") << false;
        QTest::newRow("timer") << true;
    }
    // A failed reload keeps the order list and kiosk box from the previous load. A pulled load
    // reports the server's text once, while a timer load stays silent.
    void failureKeepsTheListsAndSpeaksOnlyWhenAsked()
    {
        QFETCH(bool, silent);
        m_f->api.answer(kOrdersCall, QJsonArray{order(1)});
        m_f->api.answer(kKiosk, QJsonArray{order(2, {{"channel", "kiosk"}})});
        load();
        m_f->api.fail(kOrdersCall, ApiException(QStringLiteral("Accès refusé."), std::nullopt, 403));
        load(silent);
        QVERIFY(!m_vm->loading());
        QCOMPARE(references(m_vm->orders()), QStringList{"CMD-1"});
        QCOMPARE(m_vm->kioskCount(), 1);
        QCOMPARE(m_messages->count(), silent ? 0 : 1);
        if (!silent)
            QCOMPARE(m_messages->first().first().toString(), QStringLiteral("Accès refusé."));
    }

    void listOfAnEarlierScopeIsNotShown()
    {
        signIn(kSeesEverybody);
        // Answers by the requested scope: "all" returns CMD-2 and anything else CMD-1. This shows
        // which request produced the list finally shown.
        m_f->api.respondWith(kOrdersCall, [](const QVariantMap &arguments) -> FakeWaiterApi::Answer {
            return QJsonArray{order(arguments.value("scope") == "all" ? 2 : 1)};
        });
        m_f->api.hold(kOrdersCall);
        m_vm->refresh();
        // Its own load is dropped: the running one is for "me".
        m_vm->changeScope(QStringLiteral("all"));
        QCOMPARE(callsTo(kOrdersCall), 1);
        m_f->api.release(kOrdersCall);
        // After the held "me" call ends, a second call for "all" follows, and the list shown is
        // its answer.
        QTRY_COMPARE(callsTo(kOrdersCall), 2);
        QTRY_VERIFY(!m_vm->loading());
        QCOMPARE(references(m_vm->orders()), QStringList{"CMD-2"});
        QCOMPARE(m_f->api.lastArguments(kOrdersCall).value("scope").toString(), QStringLiteral("all"));
    }

    // Closing while the load is held: the result must not reach the closed view model, and the
    // kiosk list is never requested.
    void resultAfterTheScreenClosedIsDropped()
    {
        m_f->api.answer(kOrdersCall, QJsonArray{order(1)});
        m_f->api.hold(kOrdersCall);
        m_vm->refresh();
        m_vm->close();
        m_f->api.release(kOrdersCall);
        // The controller still caches the list it received.
        QTRY_VERIFY(!runSync(m_f->offline.cachedOrders()).isEmpty());
        // Gives any late update time to land before checking that the list stayed empty.
        QTest::qWait(20);
        QVERIFY(m_vm->orders().isEmpty());
        QCOMPARE(callsTo(kKiosk), 0);
    }

    // The first load runs online and fills the cache. The second, offline, makes no API call and
    // shows the cached list. The kiosk box is hidden even though it was answered online.
    void offlineListsComeFromTheQueueAndTheCache()
    {
        m_f->api.answer(kOrdersCall, QJsonArray{order(5, {{"payment_status", "paid"}})});
        m_f->api.answer(kKiosk, QJsonArray{order(6, {{"channel", "kiosk"}})});
        load(); // caches the list
        m_f->controller.update({.online = false});
        load();
        QCOMPARE(callsTo(kOrdersCall), 1);
        QCOMPARE(references(m_vm->orders()), QStringList{"CMD-5"});
        QVERIFY(!m_vm->kioskVisible());
    }
};

TAVELO_TEST_MAIN(TestOrdersViewModel)
#include "test_orders_view_model.moc"
