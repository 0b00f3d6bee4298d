/*
 * Tests HomeViewModel, the screen after sign-in: its title and connection status, the permission
 * strip, the checks made before an order screen opens without a table, tab selection and the
 * polling of the floor plan. Each case gets a fresh ScreenFixture whose timer factory hands out
 * ManualIntervalTimer, so the twenty-second poll runs only when a case calls elapse. Its
 * FakeWaiterApi counts, holds or releases the tables and bootstrap calls. init puts the controller
 * in the ready phase and opens the screen before any case changes the state.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "ui/home_view_model.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Operation names as the fake API counts them: tables is the poll, and bootstrap is the full
// reload behind refresh and retry.
const QString kTables = QStringLiteral("tables");
const QString kBootstrap = QStringLiteral("bootstrap");

WaiterProfile profile(const QJsonObject &json)
{
    return WaiterProfile::fromJson(json);
}

} // namespace

class TestHomeViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    ScriptedController *m_controller = nullptr;
    FakeWaiterApi *m_api = nullptr;
    std::unique_ptr<HomeViewModel> m_home;

    // Calls to one operation since the fixture was built in init.
    [[nodiscard]] int callsTo(const QString &operation) const { return int(m_api->calls().count(operation)); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_controller = &m_fixture->controller;
        m_api = &m_fixture->api;
        // Only the phase is set; there is no waiter, restaurant or table until a case adds them.
        m_controller->update({.phase = AppPhase::Ready});
        m_home = std::make_unique<HomeViewModel>();
        m_home->setServices(&m_fixture->services);
        // Opening starts the poll timer, which the fixture's factory records as its timer.
        m_home->open();
    }
    void cleanup()
    {
        m_home.reset();
        m_fixture.reset();
    }

    // An error of the signed-in screens (a failed refresh, a session that could not be
    // closed) shows once, as a transient message; the same error again after another shows again.
    void errorsShowOnce()
    {
        QSignalSpy messages(m_home.get(), &ScreenViewModel::message);
        m_controller->update({.error = QStringLiteral("Connexion au serveur impossible.")});
        // Later state changes that keep the same error do not repeat the message.
        m_controller->update({.busy = true});
        m_controller->update({.busy = false});
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Connexion au serveur impossible."));
        // Clearing first is what makes the same text count as a new error.
        m_controller->update({.clearError = true});
        m_controller->update({.error = QStringLiteral("Connexion au serveur impossible.")});
        QCOMPARE(messages.size(), 2);
    }

    void titleAndStatus_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("restaurant"); // empty: none known
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");

        QTest::newRow("online") << "fr"
                                << "Café Atlas" << true << 0 << "Café Atlas"
                                << "En ligne";
        QTest::newRow("online with queued orders") << "fr"
                                                   << "Café Atlas" << true << 3 << "Café Atlas"
                                                   << "En ligne";
        QTest::newRow("offline, nothing queued") << "fr"
                                                 << "Café Atlas" << false << 0 << "Café Atlas"
                                                 << "Hors ligne";
        // The pending count shows only when offline and above zero: two queued gives "Hors ligne •
        // 2", while three queued online still shows "En ligne".
        QTest::newRow("offline, two queued") << "fr"
                                             << "Café Atlas" << false << 2 << "Café Atlas"
                                             << "Hors ligne • 2";
        // With no restaurant name the title falls back to the role word, "Serveur" in French.
        QTest::newRow("no restaurant") << "fr"
                                       << "" << true << 0 << "Serveur"
                                       << "En ligne";
        // The Arabic status is built from AppStrings rather than written out, so only the
        // separator and the count are checked here.
        QTest::newRow("arabic, offline") << "ar"
                                         << "" << false << 1 << QString::fromUtf8("النادل")
                                         << AppStrings::of("ar").offline() + QStringLiteral(" • 1");
    }
    void titleAndStatus()
    {
        QFETCH(QString, locale);
        QFETCH(QString, restaurant);
        QFETCH(bool, online);
        QFETCH(int, pending);
        QFETCH(QString, title);
        QFETCH(QString, status);
        // An empty restaurant column leaves the restaurant unset, as after init.
        if (!restaurant.isEmpty())
            m_controller->update({.restaurant = RestaurantInfo::fromJson(QJsonObject{{"name", restaurant}})});
        m_controller->update({.locale = locale, .online = online, .pendingCount = pending});

        QCOMPARE(m_home->title(), title);
        QCOMPARE(m_home->statusText(), status);
        QCOMPARE(m_home->online(), online);
        // The offline banner is the opposite of online in every row.
        QCOMPARE(m_home->offlineBannerVisible(), !online);
    }

    void permissionStripOnlyInforms_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("strip");
        QTest::newRow("may take orders") << true << QStringList{"take_orders"} << false;
        QTest::newRow("without take_orders") << true << QStringList{"print_labels"} << true;
        QTest::newRow("no permission at all") << true << QStringList() << true;
        // With nobody signed in there is no strip, even though take_orders is missing.
        QTest::newRow("nobody signed in") << false << QStringList() << false;
    }
    void permissionStripOnlyInforms()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, permissions);
        QFETCH(bool, strip);
        if (signedIn) {
            m_controller->update({.waiter = profile(QJsonObject{
                                      {"role", "waiter"}, {"permissions", QJsonArray::fromStringList(permissions)}})});
        }
        QCOMPARE(m_home->permissionStripVisible(), strip);
        // Tables still open for such a profile.
        QVERIFY(m_home->openOrder(QVariant(qint64(4)), QString()));
    }

    void openOrderWithoutTable_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("withoutTable");
        QTest::addColumn<bool>("takeAway");
        QTest::addColumn<QString>("serviceMode");
        QTest::addColumn<QString>("refusal"); // empty: the order screen opens

        // Refusal texts come from HomeViewModel's own constants, so the rows follow any change to
        // their wording.
        const QString refusedTakeAway = QString::fromUtf8(HomeViewModel::kTakeAwayRefused);
        const QString tableRequired = QString::fromUtf8(HomeViewModel::kTableRequired);
        // Mode "takeaway" needs can_take_away, and an empty mode needs can_order_without_table.
        // With nobody signed in, nothing is refused.
        QTest::newRow("take-away allowed") << true << false << true << "takeaway"
                                           << "";
        QTest::newRow("take-away refused") << true << true << false << "takeaway" << refusedTakeAway;
        QTest::newRow("dine-in without table allowed") << true << true << false << ""
                                                       << "";
        QTest::newRow("dine-in without table refused") << true << false << true << "" << tableRequired;
        // With both rights missing, take-away mode gives the take-away refusal, not the table one.
        QTest::newRow("neither") << true << false << false << "takeaway" << refusedTakeAway;
        QTest::newRow("nobody signed in") << false << false << false << "takeaway"
                                          << "";
    }
    void openOrderWithoutTable()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, withoutTable);
        QFETCH(bool, takeAway);
        QFETCH(QString, serviceMode);
        QFETCH(QString, refusal);
        if (signedIn) {
            m_controller->update(
                {.waiter = profile(QJsonObject{
                     {"role", "waiter"}, {"can_order_without_table", withoutTable}, {"can_take_away", takeAway}})});
        }
        QSignalSpy messages(m_home.get(), &HomeViewModel::message);

        // An empty QVariant stands for no table.
        const bool opens = m_home->openOrder(QVariant(), serviceMode);

        QCOMPARE(opens, refusal.isEmpty());
        // Each refusal also emits exactly one message carrying its text.
        QCOMPARE(messages.count(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty())
            QCOMPARE(messages.first().first().toString(), refusal);
        // A table always opens, whatever the profile may do without one.
        QVERIFY(m_home->openOrder(QVariant(qint64(7)), serviceMode));
    }

    void timerPollsTheFloorPlanEveryTwentySeconds()
    {
        // The factory filled this pointer while open() ran in init.
        QVERIFY(m_fixture->timer);
        QVERIFY(m_home->timerRunning());
        // 20000 ms, the twenty seconds of the case name.
        QCOMPARE(m_fixture->timer->period(), std::chrono::milliseconds(20000));
        // Nothing is loaded when the screen opens.
        QCOMPARE(callsTo(kTables), 0);
        QSignalSpy reloads(m_home.get(), &HomeViewModel::ordersReloadRequested);

        // Each tick loads the tables once; the orders tab is not selected yet, so no reload is
        // asked for.
        m_fixture->timer->elapse();
        QTRY_COMPARE(callsTo(kTables), 1);
        // The orders reload only while their tab is selected.
        QCOMPARE(reloads.count(), 0);

        m_home->selectTab(HomeViewModel::ProfileTab);
        m_fixture->timer->elapse();
        QTRY_COMPARE(callsTo(kTables), 2);
        QCOMPARE(reloads.count(), 0);

        m_home->selectTab(HomeViewModel::OrdersTab);
        QCOMPARE(reloads.count(), 1); // selecting the tab
        m_fixture->timer->elapse();
        QTRY_COMPARE(callsTo(kTables), 3);
        // Two reloads: one from selecting the orders tab and one from this tick.
        QTRY_COMPARE(reloads.count(), 2);
    }

    void returningToTheForegroundPolls_data()
    {
        QTest::addColumn<int>("applicationState");
        QTest::addColumn<int>("polls");
        // Only a return to the active state polls; every other state polls nothing.
        QTest::newRow("active") << int(Qt::ApplicationActive) << 1;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << 0;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << 0;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << 0;
    }
    void returningToTheForegroundPolls()
    {
        QFETCH(int, applicationState);
        QFETCH(int, polls);
        m_home->applicationStateChanged(Qt::ApplicationState(applicationState));
        // Gives a poll started by the change one turn to begin. For the other rows QTRY_COMPARE
        // passes at once on zero.
        QTest::qWait(0);
        QTRY_COMPARE(callsTo(kTables), polls);
    }

    void closingStopsEverything()
    {
        QSignalSpy reloads(m_home.get(), &HomeViewModel::ordersReloadRequested);
        m_home->close();
        QVERIFY(!m_home->timerRunning());
        // The manual timer ticks only while active, and close stopped it.
        m_fixture->timer->elapse();
        m_home->applicationStateChanged(Qt::ApplicationActive);
        m_home->orderScreenClosed();
        m_home->refresh();
        // A short fixed wait, because the check is for calls that never come.
        QTest::qWait(10);
        QCOMPARE(callsTo(kTables), 0);
        QCOMPARE(callsTo(kBootstrap), 0);
        QCOMPARE(reloads.count(), 0);
    }

    void aPollThatEndsAfterClosingIsDropped()
    {
        m_home->selectTab(HomeViewModel::OrdersTab);
        QSignalSpy reloads(m_home.get(), &HomeViewModel::ordersReloadRequested);
        // The tables call is still pending when the screen closes, so its late answer must not
        // lead to a reload.
        m_api->hold(kTables);
        m_fixture->timer->elapse();
        QTRY_COMPARE(callsTo(kTables), 1);
        m_home->close();
        m_api->release(kTables);
        QTest::qWait(10);
        QCOMPARE(reloads.count(), 0);
    }

    void refreshButtonReloadsThenOrders()
    {
        QSignalSpy reloads(m_home.get(), &HomeViewModel::ordersReloadRequested);
        // Holding bootstrap keeps the refresh busy until release.
        m_api->hold(kBootstrap);
        m_home->refresh();
        QTRY_COMPARE(callsTo(kBootstrap), 1);
        QVERIFY(m_home->refreshing());
        QVERIFY(!m_home->refreshEnabled()); // the state is busy
        m_home->refresh();                  // ignored while busy
        QCOMPARE(reloads.count(), 0);
        m_api->release(kBootstrap);
        QTRY_VERIFY(!m_home->refreshing());
        // Still one call: the refresh asked for while busy was dropped, not queued.
        QCOMPARE(callsTo(kBootstrap), 1);
        // Whatever the selected tab, the orders follow, silently.
        QCOMPARE(reloads.count(), 1);
        QVERIFY(m_home->refreshEnabled());
    }

    void retryReloadsEverything()
    {
        // Offline first, so the screen reporting online again after retry shows the bootstrap
        // answer reached the state.
        m_controller->update({.online = false});
        m_home->retry();
        QTRY_COMPARE(callsTo(kBootstrap), 1);
        QTRY_VERIFY(m_home->online());
    }

    void closingTheOrderScreenRefreshes()
    {
        QSignalSpy reloads(m_home.get(), &HomeViewModel::ordersReloadRequested);
        // The tables tab is still selected, yet closing the order screen both polls the tables and
        // asks the orders to reload.
        m_home->orderScreenClosed();
        QTRY_COMPARE(callsTo(kTables), 1);
        QTRY_COMPARE(reloads.count(), 1);
    }

    void selectingTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("reloads");
        // Tab 0 is tables, 1 orders and 2 profile; only the orders tab asks for a reload.
        QTest::newRow("tables") << 0 << 0 << 0;
        QTest::newRow("orders") << 1 << 1 << 1;
        QTest::newRow("profile") << 2 << 2 << 0;
        // An index out of range leaves the selection at 0 and asks for nothing.
        QTest::newRow("out of range") << 3 << 0 << 0;
        QTest::newRow("negative") << -1 << 0 << 0;
    }
    void selectingTabs()
    {
        QFETCH(int, tab);
        QFETCH(int, selected);
        QFETCH(int, reloads);
        QSignalSpy spy(m_home.get(), &HomeViewModel::ordersReloadRequested);
        m_home->selectTab(tab);
        QCOMPARE(m_home->selectedTab(), selected);
        QCOMPARE(spy.count(), reloads);
    }
};

TAVELO_TEST_MAIN(TestHomeViewModel)
#include "test_home_view_model.moc"
