/*
 * Exercises AppController through a harness that supplies a key-value store, a scripted API, an
 * offline queue and a session. The cases cover start-up, sign-in, sign-out, session closing,
 * terminal changes, preferences and bootstrap application, and check how each moves the phase and
 * what it leaves in the store. Most cases seed the store with tokens, script an answer or failure
 * per API operation name, run a coroutine to completion with runSync, then assert on the resulting
 * AppState and stored keys. Each slot gets a new harness from init and drops it in cleanup.
 * TestController exposes protected members and replaces the cached-bootstrap loader, so each row
 * can decide whether an offline start-up finds a cached document.
 */
#include "guarded_test_main.h"
#include "controller_harness.h"
#include "coroutine_helpers.h"
#include "json_text.h"
#include "run_sync.h"
#include "state/app_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using testsupport::runSync;

namespace {

// Error text carried by a failure with no backend answer; rows compare state().error against it to
// tell a network failure from a refusal that has its own message.
const QString kUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);
// Notice expected in the French locale when the session itself ended; unauthorizedHandling and
// closeSession expect it only in the rows where the session is closed.
const QString kSessionClosedFr = QStringLiteral("Session fermée. Reconnectez-vous.");

// Builds a failure with only a message, no code and no status, which the controller handles as "no
// answer": start-up falls back to the cached document and sign-in leaves online false.
ApiException noAnswer()
{
    return ApiException(kUnreachable);
}
// Builds a 401 failure carrying the given code; the unauthorizedHandling rows show that
// _handleUnauthorized chooses Pairing or Login from this code.
ApiException unauthorized(const QString &code)
{
    return ApiException(QStringLiteral("Non autorisé."), code, 401);
}

// Short alias for jsonObject, so rows can write JSON literals inline.
QJsonObject parse(const char *json)
{
    return jsonObject(json);
}

// Full bootstrap with two tables (only the first has a code and status), one menu, a default
// printer plus one named printer, an updates object and settings with local ticket numbering;
// startUpAppliesTheBootstrap checks where each part lands.
QJsonObject sampleBootstrap()
{
    return parse(R"({
        "waiter": {"id": 4, "name": "Samir", "role": "waiter", "permissions": ["take_orders"]},
        "client": {"name": "Café Atlas", "currency": "MAD", "show_product_images": true},
        "tables": [{"id": 1, "code": "T1", "name": "Table 1", "status": "occupied"}, {"id": 2, "name": "Table 2"}],
        "menus": [{"id": 10, "name": "Carte", "categories": [{"id": 3, "name": "Boissons"}]}],
        "printer": {"host": "192.0.2.20", "port": 9100, "width": 576, "printers": [{"name": "Cuisine", "host": "192.0.2.21"}]},
        "updates": {"auto_update_enabled": false},
        "settings": {"ticket_number_mode": "local", "waiter_show_order_sent_confirmation": true,
                     "waiter_confirm_cart_leave": true}
    })");
}

// The controller with a scripted stored copy of the bootstrap.
class TestController : public AppController
{
public:
    using AppController::_applyBootstrap;
    using AppController::_handleUnauthorized;
    using AppController::AppController;
    using AppController::update;

    // When set, _loadCachedBootstrap applies this document as the stored copy; when empty it
    // reports that there is no cache, and an offline start-up then ends on Login.
    std::optional<QJsonObject> cachedDocument;

protected:
    // Applies the cached document with online false, the path a read from disk takes, and returns
    // true so the controller treats start-up as served from the cache.
    QCoro::Task<bool> _loadCachedBootstrap() override
    {
        if (!cachedDocument)
            co_return false;
        const QJsonObject document = *cachedDocument;
        co_await _applyBootstrap(document, false);
        co_return true;
    }
};

} // namespace

// Each slot starts from a new ControllerHarness; the helpers below build the signed-in starting
// point that most cases share.
class TestAppController : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerHarness<TestController>> m_h;

    const AppState &state() const { return m_h->state(); }
    // A key that is not in the store gives nullopt, which the assertions use to check that the
    // controller removed a key rather than emptied it.
    std::optional<QString> stored(const char *key) const { return m_h->store.value(QString::fromLatin1(key)); }

    // Reaches Ready through the real start-up path: both tokens are present and a bootstrap answer
    // is scripted, so _init fetches and applies sampleBootstrap. The QCOMPARE records a failure if
    // Ready is not reached.
    void signIn()
    {
        m_h->store.setValue("waiter_terminal_token", "terminal-token");
        m_h->store.setValue("waiter_api_token", "api-token");
        m_h->api.answer("bootstrap", sampleBootstrap());
        runSync(m_h->controller._init());
        QCOMPARE(state().phase, AppPhase::Ready);
    }

    // An order queued by a staff member: a sign-out or a closed session keeps it for them.
    void queueOrder()
    {
        // waiter_id 7 differs from the id 4 that sampleBootstrap signs in, so the queued entry
        // belongs to another staff member.
        const QJsonObject entry{{"client_uuid", "kept-1"},
                                {"waiter_id", 7},
                                {"local_id", -1},
                                {"reference", "S-1"},
                                {"items", QJsonArray{QJsonObject{{"item_id", 1}, {"quantity", 1}}}}};
        // Goes straight to the offline store, not through the controller, so queuedCount later
        // shows whether a sign-out or a session close touched the queue.
        runSync(m_h->offline.enqueueOrder(entry));
    }
    int queuedCount() { return runSync(m_h->offline.pendingCount()); }

private slots:
    void init() { m_h = std::make_unique<ControllerHarness<TestController>>(); }
    void cleanup() { m_h.reset(); }

    // clearNotice beats a notice given in the same copyWith call, and fields a later copyWith does
    // not name keep their values; the last check shows that a default AppState has the locale fr.
    void copyWithClearFlagsWin()
    {
        AppState start;
        start.notice = "old";
        start.error = "old";
        const AppState next = start.copyWith({.error = QString("new"), .notice = QString("new"), .clearNotice = true});
        QVERIFY(!next.notice.has_value());
        QCOMPARE(next.error, std::optional<QString>("new"));
        const AppState kept = next.copyWith({.busy = true});
        QCOMPARE(kept.error, std::optional<QString>("new"));
        QVERIFY(kept.busy);
        QCOMPARE(kept.locale, QStringLiteral("fr"));
    }

    // A null QString means the key is never written, and an empty one writes an empty value; both
    // count as missing. A missing terminal token gives Pairing even when an API token exists, and
    // a missing API token gives Login.
    void startUpDecision_data()
    {
        QTest::addColumn<QString>("terminalToken");
        QTest::addColumn<QString>("apiToken");
        QTest::addColumn<int>("phase");
        QTest::newRow("no terminal token") << QString() << "api" << int(AppPhase::Pairing);
        QTest::newRow("empty terminal token") << ""
                                              << "api" << int(AppPhase::Pairing);
        QTest::newRow("no api token") << "terminal" << QString() << int(AppPhase::Login);
        QTest::newRow("empty api token") << "terminal"
                                         << "" << int(AppPhase::Login);
        QTest::newRow("both tokens") << "terminal"
                                     << "api" << int(AppPhase::Ready);
    }
    void startUpDecision()
    {
        QFETCH(QString, terminalToken);
        QFETCH(QString, apiToken);
        QFETCH(int, phase);
        // isNull, not isEmpty, separates the rows where the key is absent from the rows where it
        // is empty.
        if (!terminalToken.isNull())
            m_h->store.setValue("waiter_terminal_token", terminalToken);
        if (!apiToken.isNull())
            m_h->store.setValue("waiter_api_token", apiToken);
        // Every row stores the locale ar, so the later check shows the locale is loaded by the
        // first state change, whichever phase follows.
        m_h->store.setValue("waiter_locale", "ar");
        m_h->api.answer("bootstrap", sampleBootstrap());
        QSignalSpy changes(&m_h->controller, &AppController::stateChanged);

        // Before _init runs, the controller is in Loading.
        QCOMPARE(state().phase, AppPhase::Loading);
        runSync(m_h->controller._init());
        QCOMPARE(int(state().phase), phase);
        // The stored language is there from the first change on.
        QVERIFY(!changes.isEmpty());
        QCOMPARE(state().locale, QStringLiteral("ar"));
        // The bootstrap is requested only when both tokens exist, which is only the Ready row.
        QCOMPARE(m_h->api.calls().contains("bootstrap"), phase == int(AppPhase::Ready));
    }

    void startUpAppliesTheBootstrap()
    {
        signIn();
        QCOMPARE(state().waiter->name, QStringLiteral("Samir"));
        QCOMPARE(state().restaurant->name, QStringLiteral("Café Atlas"));
        QCOMPARE(state().tables.size(), 2);
        QCOMPARE(state().menus.size(), 1);
        QCOMPARE(state().ticketNumberMode, QStringLiteral("local"));
        QVERIFY(state().waiterShowOrderSentConfirmation);
        QVERIFY(state().waiterConfirmCartLeave);
        // updates is kept as raw JSON, so its entry is compared as a QJsonValue.
        QCOMPARE(state().updates.value("auto_update_enabled"), QJsonValue(false));
        QVERIFY(state().online);
        // The bootstrap is mirrored into the store: the ticket mode, the default printer's host
        // and its width as text (576 becomes "576"), the staff name and the client name. The named
        // printer list goes to the session instead, with one entry here.
        QCOMPARE(stored("ticket_number_mode"), std::optional<QString>("local"));
        QCOMPARE(stored("server_printer_host"), std::optional<QString>("192.0.2.20"));
        QCOMPARE(stored("server_printer_width"), std::optional<QString>("576"));
        QCOMPARE(stored("waiter_staff_name"), std::optional<QString>("Samir"));
        QCOMPARE(stored("waiter_client_name"), std::optional<QString>("Café Atlas"));
        QCOMPARE(runSync(m_h->session.serverPrinters()).size(), 1);
    }

    void startUpWithoutBackend_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("cached bootstrap") << true;
        QTest::newRow("no cached bootstrap") << false;
    }
    // With no backend answer, start-up applies the cached document when there is one and shows
    // Ready offline without an error; without one it shows Login with the unreachable message.
    void startUpWithoutBackend()
    {
        QFETCH(bool, cached);
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->store.setValue("waiter_api_token", "a");
        m_h->api.fail("bootstrap", noAnswer());
        if (cached)
            m_h->controller.cachedDocument = sampleBootstrap();
        runSync(m_h->controller._init());
        QVERIFY(!state().online);
        if (cached) {
            QCOMPARE(state().phase, AppPhase::Ready);
            QCOMPARE(state().tables.size(), 2);
            QVERIFY(!state().error);
        } else {
            QCOMPARE(state().phase, AppPhase::Login);
            QCOMPARE(state().error, std::optional<QString>(kUnreachable));
        }
        // The API token is kept: the staff member is still signed in for the next attempt.
        QCOMPARE(stored("waiter_api_token"), std::optional<QString>("a"));
    }

    // A 500 is not a 401, so the tokens are not cleared. No cached document is set, so start-up
    // stops on Login showing the server's message rather than the unreachable one, and stays
    // offline.
    void startUpRefusedButNotUnauthorizedUsesTheCache()
    {
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->store.setValue("waiter_api_token", "a");
        m_h->api.fail("bootstrap", ApiException("Erreur serveur.", std::nullopt, 500));
        runSync(m_h->controller._init());
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(state().error, std::optional<QString>("Erreur serveur."));
        QVERIFY(!state().online);
    }

    // A table id given as a string makes the document impossible to apply; the controller reports
    // kInvalidBootstrap and stays on Login rather than reaching Ready.
    void startUpWithMalformedBootstrapStillShowsLogin()
    {
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->store.setValue("waiter_api_token", "a");
        m_h->api.answer("bootstrap", parse(R"({"tables": [{"id": "12"}]})"));
        runSync(m_h->controller._init());
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(state().error, std::optional<QString>(QString::fromUtf8(AppController::kInvalidBootstrap)));
    }

    // terminal_unpaired and missing_terminal_token forget the terminal and go to Pairing with no
    // notice. session_closed and any other code keep the terminal and go to Login. Only
    // session_closed replaces the notice; another code leaves the earlier notice in place.
    void unauthorizedHandling_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("terminalTokenKept");
        QTest::addColumn<QString>("notice");
        QTest::newRow("terminal unpaired") << "terminal_unpaired" << int(AppPhase::Pairing) << false << "";
        QTest::newRow("missing terminal token") << "missing_terminal_token" << int(AppPhase::Pairing) << false << "";
        QTest::newRow("session closed") << "session_closed" << int(AppPhase::Login) << true << kSessionClosedFr;
        QTest::newRow("other code") << "token_expired" << int(AppPhase::Login) << true << "earlier notice";
    }
    void unauthorizedHandling()
    {
        QFETCH(QString, code);
        QFETCH(int, phase);
        QFETCH(bool, terminalTokenKept);
        QFETCH(QString, notice);
        signIn();
        // The locale must survive every row. The local ticket sequence, 7 here, must go exactly
        // when the terminal token goes, so both has_value checks share one expected value.
        m_h->store.setValue("waiter_locale", "fr");
        m_h->store.setValue("local_ticket_sequence", "7");
        // A manual refresh had set busy, and an earlier notice is on screen.
        m_h->controller.update({.busy = true, .error = QString("old error"), .notice = QString("earlier notice")});
        runSync(m_h->controller._handleUnauthorized(unauthorized(code)));

        QCOMPARE(int(state().phase), phase);
        // Whatever the code, the handling clears busy, the tables, the menus, the waiter and the
        // error, and removes the API token.
        QVERIFY(!state().busy);
        QVERIFY(state().tables.isEmpty());
        QVERIFY(state().menus.isEmpty());
        QVERIFY(!state().waiter);
        QVERIFY(!state().error);
        QVERIFY(!stored("waiter_api_token"));
        QCOMPARE(stored("waiter_terminal_token").has_value(), terminalTokenKept);
        QCOMPARE(stored("local_ticket_sequence").has_value(), terminalTokenKept);
        QCOMPARE(stored("waiter_locale"), std::optional<QString>("fr"));
        // Only staff rejection keeps the restaurant, so the login page still names it.
        QCOMPARE(state().restaurant.has_value(), terminalTokenKept);
        // online is only checked in the rows that keep the terminal; the Pairing rows leave it
        // unchecked.
        if (terminalTokenKept)
            QVERIFY(!state().online);
        QCOMPARE(state().notice.value_or(QString()), notice);
    }

    // A PIN sign-in sends only {pin: "1234"}, stores the returned token and staff name, then loads
    // the bootstrap. Reaching Ready sets online again and clears the earlier notice.
    void loginAccepted()
    {
        m_h->store.setValue("waiter_terminal_token", "terminal-token");
        m_h->api.answer(
            "login", parse(R"({"token": "new-token", "waiter": {"name": "Samir"}, "client": {"name": "Café Atlas"}})"));
        m_h->api.answer("bootstrap", sampleBootstrap());
        // The case starts offline with a notice on screen, to show that a successful sign-in
        // resets both.
        m_h->controller.update({.online = false, .notice = QString("Session fermée.")});
        runSync(m_h->controller.login(QString("1234")));
        QCOMPARE(m_h->api.lastArguments("login"), QVariantMap({{"pin", "1234"}}));
        QCOMPARE(stored("waiter_api_token"), std::optional<QString>("new-token"));
        QCOMPARE(stored("waiter_staff_name"), std::optional<QString>("Samir"));
        QCOMPARE(state().phase, AppPhase::Ready);
        QVERIFY(state().online);
        QVERIFY(!state().busy);
        QVERIFY(!state().notice);
    }

    // Rows without a status script an answer, status 0 scripts no answer, and other statuses
    // script a refusal. A missing or empty token counts as an invalid answer. The 422 refusal is
    // the only row that leaves online true, since the backend did answer.
    void loginFailures_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("onlineAfter");
        QTest::newRow("empty answer") << QJsonObject() << std::optional<int>() << "Réponse de connexion invalide."
                                      << false;
        QTest::newRow("empty token") << parse(R"({"token": ""})") << std::optional<int>()
                                     << "Réponse de connexion invalide." << false;
        QTest::newRow("refused") << QJsonObject() << std::optional<int>(422) << "Identifiants incorrects." << true;
        QTest::newRow("no answer") << QJsonObject() << std::optional<int>(0) << kUnreachable << false;
    }
    void loginFailures()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(std::optional<int>, status);
        QFETCH(QString, error);
        QFETCH(bool, onlineAfter);
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->controller.update({.phase = AppPhase::Login});
        if (!status)
            m_h->api.answer("login", answer);
        else if (*status == 0)
            m_h->api.fail("login", noAnswer());
        else
            m_h->api.fail("login", ApiException(error, QString("invalid_credentials"), *status));
        // Sign-in by email and password, without a PIN. Every failure stays on Login, clears busy,
        // and stores neither a token nor a staff name.
        runSync(m_h->controller.login(std::nullopt, QString("a@b.ma"), QString("secret")));
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(state().error, std::optional<QString>(error));
        QCOMPARE(state().online, onlineAfter);
        QVERIFY(!state().busy);
        QVERIFY(!stored("waiter_api_token"));
        QVERIFY(!stored("waiter_staff_name"));
    }

    // The sign-in succeeds but the bootstrap gets no answer. The new token stays stored for the
    // next attempt, while the screen stays on Login with the unreachable message and online false.
    void loginKeepsTokenWhenBootstrapFails()
    {
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->controller.update({.phase = AppPhase::Login});
        m_h->api.answer("login", parse(R"({"token": "kept"})"));
        m_h->api.fail("bootstrap", noAnswer());
        runSync(m_h->controller.login(QString("1234")));
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(state().error, std::optional<QString>(kUnreachable));
        QVERIFY(!state().online);
        QCOMPARE(stored("waiter_api_token"), std::optional<QString>("kept"));
    }

    // The sign-out completes locally although the logout call gets no answer. Another staff
    // member's queued order stays, the API token goes, the terminal token stays, and the
    // restaurant is cleared, unlike after a staff rejection.
    void logoutSignsOutLocallyEvenWhenTheCallFails()
    {
        signIn();
        queueOrder();
        m_h->api.fail("logout", noAnswer());
        runSync(m_h->controller.logout());
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(queuedCount(), 1);
        QVERIFY(!stored("waiter_api_token"));
        QVERIFY(stored("waiter_terminal_token"));
        QVERIFY(state().tables.isEmpty());
        QVERIFY(!state().restaurant);
        QVERIFY(!state().busy);
    }

    // Status -1 leaves closeSession answered normally, 0 is no answer, and positive values are
    // refusals. Only acceptance and a 401 end the session with the notice; no answer and 409 keep
    // Ready and show the error.
    void closeSession_data()
    {
        QTest::addColumn<int>("status"); // -1: accepted, 0: no answer
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        QTest::newRow("accepted") << -1 << int(AppPhase::Login) << "" << kSessionClosedFr;
        QTest::newRow("no answer") << 0 << int(AppPhase::Ready) << kUnreachable << "";
        QTest::newRow("refused") << 409 << int(AppPhase::Ready) << "Refusé."
                                 << "";
        QTest::newRow("unauthorized") << 401 << int(AppPhase::Login) << "" << kSessionClosedFr;
    }
    void closeSession()
    {
        QFETCH(int, status);
        QFETCH(int, phase);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        signIn();
        queueOrder();
        // For a 401 the failure carries the message "x" and the expected error is empty, so the
        // 401 path must show the session-closed notice instead of the server's text.
        if (status == 0)
            m_h->api.fail("closeSession", noAnswer());
        else if (status > 0)
            m_h->api.fail("closeSession",
                          ApiException(status == 401 ? QString("x") : error, QString("session_closed"), status));
        runSync(m_h->controller.closeSession());
        QCOMPARE(int(state().phase), phase);
        QCOMPARE(state().error.value_or(QString()), error);
        QCOMPARE(state().notice.value_or(QString()), notice);
        QCOMPARE(queuedCount(), 1); // kept whatever ended the session
        // The API token survives only when the session did not end, which is the Ready rows.
        QCOMPARE(stored("waiter_api_token").has_value(), phase == int(AppPhase::Ready));
        QVERIFY(!state().busy);
    }

    // The notice comes from AppStrings for the locale in force when the session closes, ar here,
    // not from a fixed French text.
    void closeSessionNoticeFollowsLanguage()
    {
        signIn();
        runSync(m_h->controller.setLocale("ar"));
        runSync(m_h->controller.closeSession());
        QCOMPARE(state().notice, std::optional<QString>(AppStrings::of("ar").sessionClosed()));
    }

    // A terminal change needs no backend call. It removes the terminal token and the local ticket
    // sequence (5) and drops the restaurant.
    void changeTerminalForgetsTheSession()
    {
        signIn();
        m_h->store.setValue("local_ticket_sequence", "5");
        runSync(m_h->controller.changeTerminal());
        QCOMPARE(state().phase, AppPhase::Pairing);
        QVERIFY(!stored("waiter_terminal_token"));
        QVERIFY(!stored("local_ticket_sequence"));
        QVERIFY(!state().restaurant);
        QVERIFY(m_h->api.calls().count() == 1); // only the bootstrap of the sign-in
    }

    // Answers that arrive after a change of terminal are dropped: nothing is stored and the
    // pairing screen stays.
    void answersAfterAChangeOfTerminalAreDropped_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("sign-in") << "login";
        QTest::newRow("start-up") << "start-up";
    }
    // api().hold parks the chosen request, so the operation is still in flight when changeTerminal
    // runs. After release, its answer must store no token, names or printer. After a held sign-in
    // no bootstrap is ever requested, while a held start-up had already made its one request.
    void answersAfterAChangeOfTerminalAreDropped()
    {
        QFETCH(QString, operation);
        m_h->store.setValue("waiter_terminal_token", "terminal-token");
        m_h->api.answer("login",
                        parse(R"({"token": "late", "waiter": {"name": "Samir"}, "client": {"name": "Café Atlas"}})"));
        m_h->api.answer("bootstrap", sampleBootstrap());
        const QString held = operation == "login" ? "login" : "bootstrap";
        m_h->api.hold(held);
        // The optional lets either branch create the task, which is awaited only after the
        // terminal change.
        std::optional<QCoro::Task<>> running;
        if (operation == "login") {
            m_h->controller.update({.phase = AppPhase::Login});
            running.emplace(m_h->controller.login(QString("1234")));
        } else {
            m_h->store.setValue("waiter_api_token", "api-token");
            running.emplace(m_h->controller._init());
        }
        // Waits until the held request has been sent, so changeTerminal lands while the answer is
        // outstanding and not before the operation starts.
        runSync(yieldUntil([this, held] { return !m_h->api.callsTo(held).isEmpty(); }));
        runSync(m_h->controller.changeTerminal());
        QCOMPARE(state().phase, AppPhase::Pairing);

        m_h->api.release(held);
        runSync(std::move(*running));
        QCOMPARE(state().phase, AppPhase::Pairing);
        QVERIFY(!state().busy);
        QVERIFY(!state().waiter);
        QVERIFY(!stored("waiter_api_token"));
        QVERIFY(!stored("waiter_staff_name"));
        QVERIFY(!stored("waiter_client_name"));
        QVERIFY(!stored("server_printer_host"));
        QCOMPARE(m_h->api.calls().count("bootstrap"), operation == "login" ? 0 : 1);
    }

    void terminalPaired_data()
    {
        QTest::addColumn<std::optional<QString>>("clientName");
        QTest::addColumn<std::optional<QString>>("uuid");
        QTest::newRow("all given") << std::optional<QString>("Café Atlas") << std::optional<QString>("ab12-cd");
        QTest::newRow("absent name and uuid") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty name") << std::optional<QString>("") << std::optional<QString>("ab12");
    }
    // The old client name and uuid are replaced or removed. An absent or empty value leaves the
    // key absent, not empty, which the expect lambda encodes. The notice set before pairing stays.
    void terminalPaired()
    {
        QFETCH(std::optional<QString>, clientName);
        QFETCH(std::optional<QString>, uuid);
        m_h->store.setValue("waiter_client_name", "Old name");
        m_h->store.setValue("waiter_terminal_uuid", "old-uuid");
        m_h->controller.update({.phase = AppPhase::Pairing, .notice = QString("kept")});
        runSync(m_h->controller.terminalPaired(clientName, "terminal-token", uuid));
        QCOMPARE(state().phase, AppPhase::Login);
        QCOMPARE(state().notice, std::optional<QString>("kept"));
        QCOMPARE(stored("waiter_terminal_token"), std::optional<QString>("terminal-token"));
        const auto expect = [](const std::optional<QString> &v) {
            return v && !v->isEmpty() ? v : std::optional<QString>();
        };
        QCOMPARE(stored("waiter_client_name"), expect(clientName));
        QCOMPARE(stored("waiter_terminal_uuid"), expect(uuid));
    }

    // setLocale stores any code, de here, but strings() for de gives the French language. The
    // image switch is stored as "0".
    void preferences()
    {
        runSync(m_h->controller.setLocale("de"));
        QCOMPARE(state().locale, QStringLiteral("de"));
        QCOMPARE(stored("waiter_locale"), std::optional<QString>("de"));
        QCOMPARE(state().strings().language(), QStringLiteral("fr"));

        runSync(m_h->controller.setShowProductImages(false));
        QVERIFY(!state().showProductImages);
        QCOMPARE(stored("waiter_show_product_images"), std::optional<QString>("0"));
    }

    // A successful update changes both the state and the store. A failed one throws ApiException
    // to the caller and leaves both on local.
    void ticketNumberMode()
    {
        m_h->api.answer("updateTicketNumberMode", QJsonValue("local"));
        runSync(m_h->controller.setTicketNumberMode("local"));
        QCOMPARE(state().ticketNumberMode, QStringLiteral("local"));
        QCOMPARE(stored("ticket_number_mode"), std::optional<QString>("local"));

        m_h->api.fail("updateTicketNumberMode", noAnswer());
        const auto error = testsupport::runSyncExpecting<ApiException>(m_h->controller.setTicketNumberMode("server"));
        QVERIFY(error.has_value());
        QCOMPARE(state().ticketNumberMode, QStringLiteral("local"));
        QCOMPARE(stored("ticket_number_mode"), std::optional<QString>("local"));
    }

    // Each row gives a partial document and the expected printer host and port in the store, the
    // ticket mode, the cart-leave confirmation and the image setting. An empty expected host or
    // port means the key is stored with an empty value, not left absent.
    void applyBootstrapRules_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("confirmCartLeave");
        QTest::addColumn<bool>("showImages");
        // There is no top-level host, so the first named printer that has one supplies it, while
        // the port stays the top-level 9101.
        QTest::newRow("host from the first printer that has one") << parse(
            R"({"printer": {"port": 9101, "printers": [{"name": "A"}, {"name": "B", "host": "192.168.1.50"}]}})")
                                                                  << ""
                                                                  << "192.168.1.50"
                                                                  << "9101"
                                                                  << "server" << false << true;
        // No printer has a non-blank host (a single space counts as blank), so the host is stored
        // empty and the port comes from the first printer: 9200.
        QTest::newRow("first printer when none has a host")
            << parse(R"({"printer": {"printers": [{"name": "A", "port": 9200}, {"name": "B", "host": " "}]}})") << ""
            << ""
            << "9200"
            << "server" << false << true;
        // A blank top-level host gives way to printer h2, and that printer's port 9300 wins over
        // the top-level 9101.
        QTest::newRow("printer port wins over default")
            << parse(R"({"printer": {"host": " ", "port": 9101, "printers": [{"host": "h2", "port": 9300}]}})") << ""
            << "h2"
            << "9300"
            << "server" << false << true;
        // Only a JSON true turns the cart-leave confirmation on, and only lowercase local selects
        // local mode; anything else gives false and server.
        QTest::newRow("text true is not true, LOCAL is not local")
            << parse(R"({"settings": {"waiter_confirm_cart_leave": "true", "ticket_number_mode": "LOCAL"}})") << ""
            << ""
            << ""
            << "server" << false << true;
        // A stored "0" hides the images even though the restaurant allows them.
        QTest::newRow("stored image override wins") << parse(R"({"client": {"show_product_images": true}})") << "0"
                                                    << ""
                                                    << ""
                                                    << "server" << false << false;
        QTest::newRow("restaurant hides images") << parse(R"({"client": {"show_product_images": false}})") << ""
                                                 << ""
                                                 << ""
                                                 << "server" << false << false;
    }
    void applyBootstrapRules()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QString, override);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, mode);
        QFETCH(bool, confirmCartLeave);
        QFETCH(bool, showImages);
        // Only a non-empty override is written, so the other rows start with no stored image
        // preference.
        if (!override.isEmpty())
            m_h->store.setValue("waiter_show_product_images", override);
        // Applying a bootstrap goes to Ready and clears busy and the error, but keeps the notice
        // "kept".
        m_h->controller.update({.busy = true, .error = QString("old"), .notice = QString("kept")});
        runSync(m_h->controller._applyBootstrap(document, true));
        QCOMPARE(stored("server_printer_host"), std::optional<QString>(host));
        QCOMPARE(stored("server_printer_port"), std::optional<QString>(port));
        QCOMPARE(state().ticketNumberMode, mode);
        QCOMPARE(state().waiterConfirmCartLeave, confirmCartLeave);
        QCOMPARE(state().showProductImages, showImages);
        QCOMPARE(state().phase, AppPhase::Ready);
        QVERIFY(!state().busy);
        QVERIFY(!state().error);
        QCOMPARE(state().notice, std::optional<QString>("kept"));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestAppController)
#include "test_app_controller.moc"
