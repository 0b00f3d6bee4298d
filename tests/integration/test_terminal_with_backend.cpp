// The terminal (controller, backend client, session and offline files) against the reference
// backend in-process: pairing, sign-in, orders sent online, credentials the backend rejects,
// order lists with their offline fallback, and kiosk orders.

#include "guarded_test_main.h"
#include "terminal_backend_fixture.h"

#include <QRegularExpression>

using namespace e2e;

namespace {

// The pattern accepts only the lowercase canonical 8-4-4-4-12 form, with version digit 4 and a
// variant digit of 8, 9, a or b. An uppercase or braced uuid from the terminal would therefore
// fail the check in orderSentOnline.
const QRegularExpression
    kUuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Keeps the orders' own sequence, so comparing two results checks the order of the ids as well as
// the ids themselves. An empty list gives an empty list.
QList<qint64> orderIdsOf(const QList<WaiterOrder> &orders)
{
    QList<qint64> ids;
    for (const WaiterOrder &order : orders)
        ids.append(order.id);
    return ids;
}

// The local ticket numbers of a paired terminal: "S", the first four digits of its uuid, "-", a counter.
QString localReference(const QJsonObject &claim, int number)
{
    const QString uuid = claim.value(QLatin1String("terminal")).toObject().value(QLatin1String("uuid")).toString();
    // The dashes are removed before the first four characters are taken and uppercased. For
    // example, a uuid starting "ab12cd34-" with number 1 gives "SAB12-1". A claim without a
    // terminal uuid yields an empty string here, which gives "S-1".
    return QStringLiteral("S%1-%2").arg(QString(uuid).remove(QLatin1Char('-')).left(4).toUpper()).arg(number);
}

// Gives an empty string when nobody is signed in. A failing comparison then reports a mismatch
// instead of dereferencing an empty optional.
QString waiterNameOf(const AppState &state)
{
    return state.waiter ? state.waiter->name : QString();
}

// Gives an empty string when the session holds no restaurant, which is what the tests expect after
// the terminal itself is rejected.
QString restaurantNameOf(const AppState &state)
{
    return state.restaurant ? state.restaurant->name : QString();
}

} // namespace

// Every test builds its own Terminal against a backend started fresh by init. The rows of one
// data-driven test therefore never share orders, tokens or faults.
class TestTerminalWithBackend : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before each test function and before each of its data rows, and runs
    // cleanup after each.
    void init();
    void cleanup();

    void pairingLeadsToTheSignIn();
    void signIn_data();
    void signIn();
    void refusedSignIn_data();
    void refusedSignIn();
    void startUpWithAStoredSession();
    void ticketNumbering_data();
    void ticketNumbering();
    void orderSentOnline_data();
    void orderSentOnline();
    void refusedSubmission_data();
    void refusedSubmission();
    void unauthorizedAnswers_data();
    void unauthorizedAnswers();
    void backendResetSendsStaffBackToSignIn();
    void closingTheSessionOnTheTerminal_data();
    void closingTheSessionOnTheTerminal();
    void orderListsFallBackToTheCache();
    void kioskOrdersAreListedAndConfirmed();
    void kioskOrdersOffline();

private:
    // m_backend is the in-process reference backend under test. m_admin talks to the same base url
    // to inject faults, count orders and call the admin endpoints.
    std::unique_ptr<ReferenceBackend> m_backend;
    std::unique_ptr<BackendAdmin> m_admin;
};

void TestTerminalWithBackend::init()
{
    // Starting a new backend here is what lets every row rely on the demo data, for example 14
    // tables, 2 menus and two kiosk orders, with no fault left over.
    m_backend = startBackend();
    m_admin = std::make_unique<BackendAdmin>(m_backend->baseUrl());
}

void TestTerminalWithBackend::cleanup()
{
    // The admin client is released before the backend it talks to, in the reverse order of their
    // creation.
    m_admin.reset();
    m_backend.reset();
}

// --- Pairing and sign-in ---------------------------------------------------------------------

void TestTerminalWithBackend::pairingLeadsToTheSignIn()
{
    // A new Terminal has nothing stored, so _init has no pairing to resume and must stop at the
    // pairing phase.
    Terminal terminal(m_backend->baseUrl());
    runSync(terminal.controller()._init(), kWaitMs);
    QCOMPARE(terminal.state().phase, AppPhase::Pairing);

    // The claim returned by the backend carries the terminal token and uuid that the session store
    // is expected to keep verbatim.
    const QJsonObject claim = terminal.pair(*m_admin);
    QCOMPARE(terminal.state().phase, AppPhase::Login);
    QCOMPARE(terminal.stored(SessionStore::kTerminalToken), claim.value(QLatin1String("token")).toString());
    QCOMPARE(terminal.stored(SessionStore::kTerminalUuid),
             claim.value(QLatin1String("terminal")).toObject().value(QLatin1String("uuid")).toString());
    QCOMPARE(terminal.stored(SessionStore::kClientName), kRestaurantName);
    // No staff token exists until someone signs in. Pairing alone must leave this key absent, not
    // empty.
    QVERIFY(!terminal.stored(SessionStore::kApiToken));

    // The next run of the program remembers the pairing and asks for staff credentials.
    terminal.restart();
    // On the restarted terminal, _init finds the stored pairing but no staff token, so it stops at
    // Login instead of Pairing.
    runSync(terminal.controller()._init(), kWaitMs);
    QCOMPARE(terminal.state().phase, AppPhase::Login);
}

void TestTerminalWithBackend::signIn_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<qint64>("waiterId");
    QTest::addColumn<QString>("waiterName");
    QTest::addColumn<QString>("role");

    // The ids 1 to 3 follow the demo staff. The e-mail row expects the same id 1 as the manager's
    // PIN row, which shows that both kinds of credential reach the same account.
    QTest::newRow("manager by PIN") << kManagerPin << ""
                                    << "" << qint64(1) << "Salma Bennani"
                                    << "manager";
    QTest::newRow("waiter by PIN") << kWaiterPin << ""
                                   << "" << qint64(2) << "Youssef Amrani"
                                   << "waiter";
    QTest::newRow("cashier by PIN") << kCashierPin << ""
                                    << "" << qint64(3) << "Nadia Tazi"
                                    << "cashier";
    QTest::newRow("manager by e-mail") << "" << kManagerEmail << kManagerPassword << qint64(1) << "Salma Bennani"
                                       << "manager";
}

void TestTerminalWithBackend::signIn()
{
    QFETCH(QString, pin);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(qint64, waiterId);
    QFETCH(QString, waiterName);
    QFETCH(QString, role);

    Terminal terminal(m_backend->baseUrl());
    terminal.pair(*m_admin);
    // textOrNone turns the empty columns into absent values, so each row sends only one kind of
    // credential.
    runSync(terminal.controller().login(textOrNone(pin), textOrNone(email), textOrNone(password)), kWaitMs);

    const AppState &state = terminal.state();
    QCOMPARE(state.phase, AppPhase::Ready);
    QVERIFY2(!state.error, qPrintable(state.error.value_or(QString())));
    QVERIFY(state.online);
    QVERIFY(!state.busy);
    QCOMPARE(state.pendingCount, 0);
    QVERIFY(state.waiter);
    QCOMPARE(state.waiter->id, waiterId);
    QCOMPARE(state.waiter->name, waiterName);
    QCOMPARE(state.waiter->role, role);
    QVERIFY(state.restaurant);
    QCOMPARE(state.restaurant->name, kRestaurantName);
    // The demo restaurant offers four payment methods, and all of them must survive the bootstrap.
    QCOMPARE(state.restaurant->paymentMethods.size(), 4);

    // The bootstrap document is applied: the floor plan, the menus and the shared settings.
    QCOMPARE(state.tables.size(), 14);
    // value(0) returns a default table when the list is empty, so a missing floor plan fails the
    // comparison instead of crashing the test.
    QCOMPARE(state.tables.value(0).name, QStringLiteral("Table 1"));
    // terminal.table looks a table up by its id. In the demo data, table 2 is occupied and table 7
    // is reserved.
    QCOMPARE(terminal.table(2).status, QStringLiteral("occupied"));
    QCOMPARE(terminal.table(7).status, QStringLiteral("reserved"));
    QCOMPARE(state.menus.size(), 2);
    QCOMPARE(state.menus.value(0).name, QStringLiteral("Carte du jour"));
    QVERIFY(state.waiterShowOrderSentConfirmation);
    QVERIFY(state.waiterConfirmCartLeave);
    // "server" is the demo default for ticket numbering. ticketNumbering switches it to "local".
    QCOMPARE(state.ticketNumberMode, QStringLiteral("server"));
    QVERIFY(!state.updates.isEmpty());

    // value_or turns a missing token into an empty string, so both a missing token and an empty
    // token fail here.
    QVERIFY(!terminal.stored(SessionStore::kApiToken).value_or(QString()).isEmpty());
    QCOMPARE(terminal.stored(SessionStore::kStaffName), waiterName);
    QCOMPARE(terminal.stored(SessionStore::kServerPrinterHost), QStringLiteral("127.0.0.1"));
    // A copy of the document is kept for starting without the backend.
    const std::optional<QJsonObject> cached = runSync(terminal.offline().loadBootstrap(), kWaitMs);
    QVERIFY(cached);
    QCOMPARE(cached->value(QLatin1String("waiter")).toObject().value(QLatin1String("name")).toString(), waiterName);
    QCOMPARE(cached->value(QLatin1String("tables")).toArray().size(), 14);
}

// With fault "none" the backend answers normally, so the refusal comes from the credentials alone.
// With "no_answer" the sign-in gets no answer, and the terminal reports kUnreachable and goes
// offline.
void TestTerminalWithBackend::refusedSignIn_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("online");

    QTest::newRow("wrong PIN") << "9999"
                               << ""
                               << ""
                               << "none"
                               << "Identifiants incorrects." << true;
    QTest::newRow("wrong password") << "" << kManagerEmail << "atlas"
                                    << "none"
                                    << "Identifiants incorrects." << true;
    QTest::newRow("no answer") << kManagerPin << ""
                               << ""
                               << "no_answer" << kUnreachable << false;
}

void TestTerminalWithBackend::refusedSignIn()
{
    QFETCH(QString, pin);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(bool, online);

    Terminal terminal(m_backend->baseUrl());
    terminal.pair(*m_admin);
    // The fault is set only after pairing, so pairing itself always succeeds. The "none" rows set
    // a fault that changes nothing.
    m_admin->setFault(QJsonObject{{"mode", fault}});
    runSync(terminal.controller().login(textOrNone(pin), textOrNone(email), textOrNone(password)), kWaitMs);

    const AppState &state = terminal.state();
    QCOMPARE(state.phase, AppPhase::Login);
    // state.error is optional, so this checks both that an error is present and that its text
    // matches the row exactly.
    QCOMPARE(state.error, error);
    QCOMPARE(state.online, online);
    QVERIFY(!state.busy);
    QVERIFY(!state.waiter);
    QVERIFY(!terminal.stored(SessionStore::kApiToken));

    // The right credentials, once the backend answers, still open the home screen.
    m_admin->clearFault();
    // The manager's PIN is used whatever the row was, showing that a failed attempt leaves no
    // state that blocks the next sign-in.
    terminal.signIn(kManagerPin);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
    QVERIFY(!terminal.state().error);
}

void TestTerminalWithBackend::startUpWithAStoredSession()
{
    Terminal terminal(m_backend->baseUrl());
    // The waiter's PIN is used so the name checked after each restart proves which stored session
    // was resumed.
    terminal.pairAndSignIn(*m_admin, kWaiterPin);

    // Backend reachable: the bootstrap is loaded again.
    terminal.restart();
    runSync(terminal.controller()._init(), kWaitMs);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
    QVERIFY(terminal.state().online);
    QCOMPARE(waiterNameOf(terminal.state()), QStringLiteral("Youssef Amrani"));

    // No answer: the kept copy opens the home screen offline.
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}});
    // With the backend silent, _init falls back to the bootstrap copy saved by the earlier
    // sign-in. The 14 tables and 2 menus match what signIn checked online.
    terminal.restart();
    runSync(terminal.controller()._init(), kWaitMs);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
    QVERIFY(!terminal.state().online);
    QCOMPARE(terminal.state().tables.size(), 14);
    QCOMPARE(terminal.state().menus.size(), 2);
    QCOMPARE(waiterNameOf(terminal.state()), QStringLiteral("Youssef Amrani"));

    // Still no answer: a refresh says so and keeps what is shown; a poll fails quietly.
    runSync(terminal.controller().refresh(), kWaitMs);
    // An explicit refresh surfaces the unreachable error but leaves the cached tables and menus in
    // place.
    QCOMPARE(terminal.state().error, kUnreachable);
    QVERIFY(!terminal.state().busy);
    QCOMPARE(terminal.state().tables.size(), 14);
    QCOMPARE(terminal.state().menus.size(), 2);
    // refreshTables is the background poll. It leaves the error as it was and only keeps the
    // terminal marked offline.
    runSync(terminal.controller().refreshTables(), kWaitMs);
    QVERIFY(!terminal.state().online);
    QCOMPARE(terminal.state().tables.size(), 14);

    // The first poll that gets an answer brings the terminal back online.
    m_admin->clearFault();
    // After clearFault the backend answers again, and this poll alone must clear both the offline
    // flag and the earlier unreachable error.
    QVERIFY(terminal.poll());
    QVERIFY(terminal.state().online);
    QVERIFY(!terminal.state().error);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
}

void TestTerminalWithBackend::ticketNumbering_data()
{
    QTest::addColumn<QString>("pin");
    // 0 means the backend accepts the change. Any other value is the HTTP status the refusal must
    // carry.
    QTest::addColumn<int>("status"); // 0: accepted

    QTest::newRow("manager") << kManagerPin << 0;
    // The waiter lacks the settings permission and gets 403. The test then requires both the state
    // and the stored mode to stay "server", so the terminal must not change its mode before the
    // backend agrees.
    QTest::newRow("waiter without the settings") << kWaiterPin << 403;
}

void TestTerminalWithBackend::ticketNumbering()
{
    QFETCH(QString, pin);
    QFETCH(int, status);

    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, pin);
    // runSyncExpecting returns the ApiException when the call fails and an empty value when it
    // succeeds, so both branches below test the same call.
    const auto refused =
        runSyncExpecting<ApiException>(terminal.controller().setTicketNumberMode(QStringLiteral("local")));
    if (status != 0) {
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), status);
        QCOMPARE(terminal.state().ticketNumberMode, QStringLiteral("server"));
        QCOMPARE(terminal.stored(SessionStore::kTicketNumberMode), QStringLiteral("server"));
        return;
    }
    QVERIFY(!refused);
    QCOMPARE(terminal.state().ticketNumberMode, QStringLiteral("local"));
    QCOMPARE(terminal.stored(SessionStore::kTicketNumberMode), QStringLiteral("local"));
    // The backend now prints the terminal's own number on the order, and says so in the bootstrap.
    const WaiterOrder order = terminal.send({item(101, 1)}, 3);
    // The backend stored the terminal's own local number as the order's printed reference.
    QCOMPARE(order.reference, localReferenceOf(order));
    runSync(terminal.controller().refresh(), kWaitMs);
    // The bootstrap fetched by refresh still says "local", so the backend kept the mode itself and
    // the terminal did not only remember it locally.
    QCOMPARE(terminal.state().ticketNumberMode, QStringLiteral("local"));
}

// --- Orders sent online ---------------------------------------------------------------------

void TestTerminalWithBackend::orderSentOnline_data()
{
    // The rows come from the shared fixture: item lines as JSON, a table id, a service mode, the
    // expected total and the expected item count.
    addPricedOrderRows();
}

void TestTerminalWithBackend::orderSentOnline()
{
    QFETCH(QByteArray, items);
    QFETCH(int, tableId);
    QFETCH(QString, serviceMode);
    QFETCH(double, total);
    QFETCH(int, itemsCount);

    Terminal terminal(m_backend->baseUrl());
    const QJsonObject claim = terminal.pair(*m_admin);
    terminal.signIn(kManagerPin);
    // The count is taken before sending so the check below proves that exactly one order was
    // added.
    const int before = m_admin->orderCount();

    // tableOrNone and textOrNone send no table or service mode for rows that give 0 or an empty
    // string.
    const WaiterOrder order = terminal.send(requestLines(items), tableOrNone(tableId), textOrNone(serviceMode),
                                            QStringLiteral("Sans glaçons"));
    QVERIFY(order.id > 0);
    QVERIFY2(kUuidV4.match(order.clientUuid.value_or(QString())).hasMatch(),
             qPrintable(order.clientUuid.value_or(QString())));
    // This is the first order of a freshly paired terminal, so its local counter is 1.
    QCOMPARE(order.localReference, localReference(claim, 1));
    QCOMPARE(order.total, total);
    QCOMPARE(order.itemsCount, itemsCount);
    QCOMPARE(order.paymentStatus, QStringLiteral("unpaid"));
    QCOMPARE(order.note, QStringLiteral("Sans glaçons"));

    // The backend holds it once, priced as it told the terminal.
    QCOMPARE(m_admin->orderCount(), before + 1);
    // ordersOf counts held orders by client uuid. A value of 1 rules out a duplicate from a
    // retried send.
    QCOMPARE(m_admin->ordersOf(uuidOf(order)), 1);
    const QJsonObject held = m_admin->orderOf(uuidOf(order));
    QCOMPARE(held.value(QLatin1String("id")).toInteger(), order.id);
    QCOMPARE(held.value(QLatin1String("total")).toDouble(), total);
    QCOMPARE(held.value(QLatin1String("local_reference")).toString(), localReferenceOf(order));
    // Waiter id 1 is the manager signed in with kManagerPin.
    QCOMPARE(held.value(QLatin1String("waiter")).toObject().value(QLatin1String("id")).toInteger(), 1);
    // Absent line totals count as zero, so a line missing its total makes the sum fall short of
    // the order total and fails the comparison.
    double linesTotal = 0;
    for (const OrderLine &line : order.items)
        linesTotal += line.lineTotal.value_or(0);
    QCOMPARE(linesTotal, total);

    // Nothing was queued; the floor plan shows the order after the home screen's refresh.
    QCOMPARE(terminal.state().pendingCount, 0);
    QVERIFY(terminal.queue().isEmpty());
    QVERIFY(terminal.state().online);
    // afterOrderSent is the refresh the home screen runs after sending. Only rows with a table can
    // check the floor plan.
    runSync(terminal.controller().afterOrderSent(), kWaitMs);
    if (tableId > 0) {
        QCOMPARE(terminal.table(tableId).status, QStringLiteral("occupied"));
        QVERIFY(openOrderIds(terminal.table(tableId)).contains(order.id));
    }
}

void TestTerminalWithBackend::refusedSubmission_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("tableId");
    QTest::addColumn<QString>("serviceMode");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");

    // There are three refusals: a permission refusal (403), a validation refusal for an unknown
    // item (422), and an HTML error page with status 500 injected only on the orders path.
    QTest::newRow("take-away by a waiter who serves tables only")
        << kWaiterPin << QByteArray(R"([{"item_id": 101, "quantity": 1}])") << 0 << "takeaway"
        << "none" << 403;
    QTest::newRow("unknown item") << kManagerPin << QByteArray(R"([{"item_id": 9999, "quantity": 1}])") << 3 << ""
                                  << "none" << 422;
    QTest::newRow("server error page") << kManagerPin << QByteArray(R"([{"item_id": 101, "quantity": 1}])") << 3 << ""
                                       << "html_500" << 500;
}

void TestTerminalWithBackend::refusedSubmission()
{
    QFETCH(QString, pin);
    QFETCH(QByteArray, items);
    QFETCH(int, tableId);
    QFETCH(QString, serviceMode);
    QFETCH(QString, fault);
    QFETCH(int, status);

    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, pin);
    const int before = m_admin->orderCount();
    // path_prefix confines the fault to the order endpoints, so the sign-in done just before it
    // and the terminal's other requests are unaffected.
    m_admin->setFault(QJsonObject{{"mode", fault}, {"path_prefix", kOrdersPath}});

    // The controller is called directly instead of through Terminal::send, so the exception
    // reaches the test instead of being absorbed.
    const auto refused = runSyncExpecting<ApiException>(terminal.controller().sendOrder(
        requestLines(items), QString(), QStringLiteral("local"), textOrNone(serviceMode), tableOrNone(tableId)));
    QVERIFY(refused);
    QCOMPARE(refused->statusCode(), status);
    // Even the HTML page must produce a non-empty message for the user.
    QVERIFY(!refused->message().isEmpty());

    // A refusal is shown, not queued: the terminal stays online with nothing pending.
    QVERIFY(terminal.state().online);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
    QCOMPARE(terminal.state().pendingCount, 0);
    QVERIFY(terminal.queue().isEmpty());
    // The unchanged count shows that the backend kept nothing from the refused request.
    QCOMPARE(m_admin->orderCount(), before);
}

// --- Credentials the backend rejects -------------------------------------------------------

void TestTerminalWithBackend::unauthorizedAnswers_data()
{
    QTest::addColumn<QString>("cause"); // "closed elsewhere", or the code of a 401 fault
    QTest::addColumn<QString>("operation");
    QTest::addColumn<AppPhase>("phase");
    QTest::addColumn<QString>("notice");

    const QString closed = QStringLiteral("closed elsewhere");
    // In every "closed elsewhere" row, the operation ends at Login with the closed notice. A 401
    // with "unauthenticated" also goes to Login, but without a notice. The terminal codes send the
    // terminal back to Pairing.
    QTest::newRow("session closed elsewhere, poll") << closed << "poll" << AppPhase::Login << kSessionClosedNotice;
    QTest::newRow("session closed elsewhere, refresh")
        << closed << "refresh" << AppPhase::Login << kSessionClosedNotice;
    QTest::newRow("session closed elsewhere, order list")
        << closed << "order list" << AppPhase::Login << kSessionClosedNotice;
    QTest::newRow("session closed elsewhere, order") << closed << "order" << AppPhase::Login << kSessionClosedNotice;
    QTest::newRow("session closed elsewhere, session close")
        << closed << "session close" << AppPhase::Login << kSessionClosedNotice;
    QTest::newRow("expired token, order list") << "unauthenticated"
                                               << "order list" << AppPhase::Login << "";
    QTest::newRow("terminal unpaired, poll") << "terminal_unpaired"
                                             << "poll" << AppPhase::Pairing << "";
    QTest::newRow("terminal unpaired, order") << "terminal_unpaired"
                                              << "order" << AppPhase::Pairing << "";
    QTest::newRow("terminal token missing, refresh") << "missing_terminal_token"
                                                     << "refresh" << AppPhase::Pairing << "";
}

void TestTerminalWithBackend::unauthorizedAnswers()
{
    QFETCH(QString, cause);
    QFETCH(QString, operation);
    QFETCH(AppPhase, phase);
    QFETCH(QString, notice);

    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kManagerPin);
    // The token is kept so the Login branch below can show that the pairing survived the 401.
    const std::optional<QString> terminalToken = terminal.stored(SessionStore::kTerminalToken);

    if (cause == QLatin1String("closed elsewhere")) {
        // The same manager closes the work session on another terminal: every token of hers ends.
        Terminal other(m_backend->baseUrl());
        // The second terminal is paired separately but signs in as the same manager. Closing the
        // session there ends the first terminal's staff token on the backend too.
        other.pairAndSignIn(*m_admin, kManagerPin);
        runSync(other.controller().closeSession(), kWaitMs);
        QCOMPARE(other.state().phase, AppPhase::Login);
        QCOMPARE(other.state().notice, kSessionClosedNotice);
    } else {
        // Without a path_prefix, every request answers 401 with the row's code.
        m_admin->setFault(QJsonObject{{"mode", "unauthorized"}, {"code", cause}});
    }

    // Only the order list and the order submission pass the 401 on to their caller. Poll, refresh
    // and session close absorb it, and only the state shows the result.
    std::optional<ApiException> reachedCaller;
    if (operation == QLatin1String("poll")) {
        QVERIFY(terminal.poll());
    } else if (operation == QLatin1String("refresh")) {
        runSync(terminal.controller().refresh(), kWaitMs);
    } else if (operation == QLatin1String("order list")) {
        reachedCaller = runSyncExpecting<ApiException>(terminal.controller().fetchOrders(QStringLiteral("me")));
        QVERIFY(reachedCaller);
    } else if (operation == QLatin1String("order")) {
        const QList<OrderRequestLine> items{item(101, 1)};
        reachedCaller = runSyncExpecting<ApiException>(
            terminal.controller().sendOrder(items, QString(), QStringLiteral("local"), std::nullopt, 3));
        QVERIFY(reachedCaller);
    } else {
        runSync(terminal.controller().closeSession(), kWaitMs);
    }
    if (reachedCaller)
        QCOMPARE(reachedCaller->statusCode(), 401);

    const AppState &state = terminal.state();
    QCOMPARE(state.phase, phase);
    QVERIFY(!state.busy);
    QVERIFY(!state.waiter);
    QVERIFY(!state.error);
    // The floor plan and the menus are cleared in both phases, so nothing from the rejected
    // session stays on screen.
    QVERIFY(state.tables.isEmpty());
    QVERIFY(state.menus.isEmpty());
    QCOMPARE(state.notice.value_or(QString()), notice);
    QVERIFY(!terminal.stored(SessionStore::kApiToken));
    // A rejected submission is not queued.
    QVERIFY(terminal.queue().isEmpty());

    // For the "closed elsewhere" rows, no fault was set, so clearing changes nothing there.
    m_admin->clearFault();
    if (phase == AppPhase::Login) {
        // Only the staff credentials went: the restaurant's name stays for the sign-in page.
        QVERIFY(!state.online);
        // The unchanged terminal token confirms that only the staff credentials were dropped.
        QCOMPARE(restaurantNameOf(state), kRestaurantName);
        QCOMPARE(terminal.stored(SessionStore::kTerminalToken), terminalToken);
        terminal.signIn(kManagerPin);
    } else {
        // The terminal itself is no longer accepted: the whole session went.
        QVERIFY(!state.restaurant);
        QVERIFY(!terminal.stored(SessionStore::kTerminalToken));
        QVERIFY(!terminal.stored(SessionStore::kTerminalUuid));
        // A fresh pairing is needed because the terminal token and uuid were removed.
        terminal.pair(*m_admin);
        QCOMPARE(terminal.state().phase, AppPhase::Login);
        terminal.signIn(kManagerPin);
    }
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
    QVERIFY(terminal.state().online);
}

void TestTerminalWithBackend::backendResetSendsStaffBackToSignIn()
{
    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kWaiterPin);
    // The reset forgets both the staff tokens and the terminal pairings on the backend.
    QCOMPARE(m_admin->call("POST", QStringLiteral("/admin/reset")).status, 200);

    // The reset forgot the staff token: the backend answers 401 "unauthenticated".
    QVERIFY(terminal.poll());
    QCOMPARE(terminal.state().phase, AppPhase::Login);
    QVERIFY(!terminal.state().notice);
    QCOMPARE(restaurantNameOf(terminal.state()), kRestaurantName);

    // It forgot the pairing too. Signing in is not guarded by the unauthorized handling: the
    // backend's reason is shown on the sign-in page, which offers to pair the terminal again.
    terminal.signIn(kWaiterPin);
    QCOMPARE(terminal.state().phase, AppPhase::Login);
    QCOMPARE(terminal.state().error, QStringLiteral("Ce terminal n’est plus associé. Associez-le à nouveau."));
    // The terminal token is still stored, because a failed sign-in does not go through the
    // unauthorized handling that would remove it.
    QVERIFY(terminal.stored(SessionStore::kTerminalToken));

    // changeTerminal drops the stored pairing and returns to Pairing, after which pairing and
    // signing in work again.
    runSync(terminal.controller().changeTerminal(), kWaitMs);
    QCOMPARE(terminal.state().phase, AppPhase::Pairing);
    QVERIFY(!terminal.stored(SessionStore::kTerminalToken));
    terminal.pair(*m_admin);
    terminal.signIn(kWaiterPin);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
}

void TestTerminalWithBackend::closingTheSessionOnTheTerminal_data()
{
    QTest::addColumn<bool>("closeSession"); // or sign out only

    QTest::newRow("session closed") << true;
    QTest::newRow("signed out") << false;
}

void TestTerminalWithBackend::closingTheSessionOnTheTerminal()
{
    QFETCH(bool, closeSession);

    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kManagerPin);
    const QString oldToken = terminal.stored(SessionStore::kApiToken).value_or(QString());
    // The fault is limited to the orders path, so the send gets no answer and the order is queued
    // while the session itself stays valid.
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPath}});
    const WaiterOrder queued = terminal.send({item(101, 1)}, 3);
    QCOMPARE(terminal.state().pendingCount, 1);
    // The fault is cleared first so that closeSession and logout actually reach the backend, which
    // then ends the token.
    m_admin->clearFault();

    if (closeSession)
        runSync(terminal.controller().closeSession(), kWaitMs);
    else
        runSync(terminal.controller().logout(), kWaitMs);
    QCOMPARE(terminal.state().phase, AppPhase::Login);
    QCOMPARE(terminal.state().notice.value_or(QString()), closeSession ? kSessionClosedNotice : QString());
    QVERIFY(!terminal.state().busy);
    QVERIFY(!terminal.state().restaurant);
    QVERIFY(!terminal.stored(SessionStore::kApiToken));
    QVERIFY(terminal.stored(SessionStore::kTerminalToken));
    // The queued order is kept for the person who took it, and sent once at their next sign-in.
    QCOMPARE(terminal.state().pendingCount, 0);
    // pendingCount drops to 0 while the queue still holds the order. The count therefore follows
    // the signed-in staff member rather than the length of the queue.
    QCOMPARE(terminal.queue().size(), 1);
    terminal.signIn(kManagerPin);
    QCOMPARE(terminal.state().phase, AppPhase::Ready);
    QVERIFY(terminal.queue().isEmpty());
    // One held order for the queued uuid shows that the queue was flushed exactly once at sign-in.
    QCOMPARE(m_admin->ordersOf(uuidOf(queued)), 1);

    // The backend ended the old token: with the reason when the work session was closed.
    MemorySecureStore store;
    // A standalone WaiterApi is built on an in-memory store that holds only the old staff token.
    // It bypasses the terminal to see how the backend now treats that token.
    store.setValue(QString::fromLatin1(SessionStore::kApiToken), oldToken);
    SessionStore session(store);
    WaiterApi api(AppConfig(m_backend->baseUrl()), session, kShortTimeouts);
    const auto refused = runSyncExpecting<ApiException>(api.tables());
    QVERIFY(refused);
    QCOMPARE(refused->statusCode(), 401);
    // The 401 code tells the two endings apart: "session_closed" after closeSession, and
    // "unauthenticated" after a plain logout.
    QCOMPARE(refused->code(), closeSession ? QStringLiteral("session_closed") : QStringLiteral("unauthenticated"));
}

// --- Order lists and kiosk orders ----------------------------------------------------------

void TestTerminalWithBackend::orderListsFallBackToTheCache()
{
    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kManagerPin);
    // Two of item 103 on table 3, sent online, give an order that the "me" scope must list.
    const WaiterOrder sent = terminal.send({item(103, 2)}, 3);

    const QList<WaiterOrder> mine = runSync(terminal.controller().fetchOrders(QStringLiteral("me")), kWaitMs);
    QVERIFY(orderIdsOf(mine).contains(sent.id));
    // The "me" scope must return only orders of the signed-in manager, whose id is 1.
    for (const WaiterOrder &order : mine)
        QCOMPARE(order.waiterId, qint64(1));
    const QList<WaiterOrder> all = runSync(terminal.controller().fetchOrders(QStringLiteral("all")), kWaitMs);
    // The demo data holds orders by other staff, so the "all" scope is strictly longer.
    QVERIFY(all.size() > mine.size());
    // The last list is kept for the offline fallback.
    const QList<QJsonObject> cached = runSync(terminal.offline().cachedOrders(), kWaitMs);
    // The cache holds the most recently fetched list, which is the "all" one here because it was
    // fetched last.
    QCOMPARE(cached.size(), all.size());

    // No answer to the list: the cached list, whatever the scope, and the state stays online.
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPath}});
    // Although "me" is asked for, the fallback returns the cached "all" list in the same order. A
    // list that gets no answer does not mark the terminal offline.
    const QList<WaiterOrder> fallback = runSync(terminal.controller().fetchOrders(QStringLiteral("me")), kWaitMs);
    QCOMPARE(orderIdsOf(fallback), orderIdsOf(all));
    QVERIFY(terminal.state().online);

    // Offline: the queued orders first, then the cached ones, without asking the backend.
    const WaiterOrder queued = terminal.send({item(112, 1)}, 4);
    // A negative id marks an order queued locally without a backend id. This send got no answer
    // and took the terminal offline.
    QVERIFY(queued.id < 0);
    QVERIFY(!terminal.state().online);
    // The single refuse_422 answer acts as a tripwire. times_left still being 1 afterwards proves
    // that fetchOrders made no request.
    m_admin->setFault(QJsonObject{{"mode", "refuse_422"}, {"path_prefix", kOrdersPath}, {"times", 1}});
    const QList<WaiterOrder> offline = runSync(terminal.controller().fetchOrders(QStringLiteral("all")), kWaitMs);
    QCOMPARE(m_admin->fault().value(QLatin1String("times_left")).toInt(), 1);
    // The result is one queued order followed by the whole cached list. The queued entry is built
    // locally as pending and unpaid, with the table name taken from the floor plan.
    QCOMPARE(offline.size(), all.size() + 1);
    QCOMPARE(offline.value(0).id, queued.id);
    QCOMPARE(offline.value(0).clientUuid, queued.clientUuid);
    QCOMPARE(offline.value(0).status, QStringLiteral("pending"));
    QCOMPARE(offline.value(0).paymentStatus, QStringLiteral("unpaid"));
    QCOMPARE(offline.value(0).tableName, QStringLiteral("Table 4"));
    QCOMPARE(offline.mid(1), all);

    m_admin->clearFault();
    // With the fault cleared, a poll gets an answer again, so the test ends with the terminal
    // online.
    QVERIFY(terminal.poll());
}

void TestTerminalWithBackend::kioskOrdersAreListedAndConfirmed()
{
    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kWaiterPin);
    // The kiosk order is injected through the admin endpoint with two of item 103 and pickup
    // number 42, and is not yet confirmed.
    const QJsonObject kioskOrder{{"items", QJsonArray{item(103, 2).toJson()}},
                                 {"kiosk_terminal", "Borne terrasse"},
                                 {"place_label", "Sur place"},
                                 {"pickup_number", 42}};
    const AdminAnswer added = m_admin->call("POST", QStringLiteral("/admin/kiosk-orders"), kioskOrder);
    QCOMPARE(added.status, 201);
    const qint64 kioskId = added.json.value(QLatin1String("order")).toObject().value(QLatin1String("id")).toInteger();

    const QList<WaiterOrder> listed = runSync(terminal.controller().fetchKioskOrders(), kWaitMs);
    // The fresh backend starts with the demo's two kiosk orders, so adding one gives three.
    QCOMPARE(listed.size(), 3); // the demo's two and the new one
    for (const WaiterOrder &order : listed)
        QVERIFY(order.isKiosk());
    const qsizetype index = orderIdsOf(listed).indexOf(kioskId);
    QVERIFY(index >= 0);
    const WaiterOrder waiting = listed.at(index);
    QCOMPARE(waiting.pickupNumber, 42);
    QCOMPARE(waiting.kioskTerminalName, QStringLiteral("Borne terrasse"));
    QCOMPARE(waiting.placeLabel, QStringLiteral("Sur place"));
    // Two of item 103 total 20.0, which matches the price at which the online order of that item
    // was taken.
    QCOMPARE(waiting.total, 20.0);
    QVERIFY(!waiting.confirmedAt);

    // A full copy of the state is taken, so the equality below shows that confirming changes
    // nothing in the terminal's state; the floor plan changes only after the next poll.
    const AppState before = terminal.state();
    const WaiterOrder confirmed = runSync(terminal.controller().confirmKioskOrder(kioskId, 4), kWaitMs);
    QCOMPARE(confirmed.id, kioskId);
    QVERIFY(confirmed.confirmedAt);
    QCOMPARE(confirmed.tableName, QStringLiteral("Table 4"));
    QCOMPARE(terminal.state(), before);

    // A second confirmation is refused and reaches the caller; the table now shows the order.
    const auto again = runSyncExpecting<ApiException>(terminal.controller().confirmKioskOrder(kioskId, 4));
    QVERIFY(again);
    QCOMPARE(again->statusCode(), 409);
    QCOMPARE(again->code(), QStringLiteral("already_confirmed"));
    // The poll reloads the floor plan, which now shows table 4 occupied with the kiosk order open.
    QVERIFY(terminal.poll());
    QCOMPARE(terminal.table(4).status, QStringLiteral("occupied"));
    QVERIFY(openOrderIds(terminal.table(4)).contains(kioskId));
}

void TestTerminalWithBackend::kioskOrdersOffline()
{
    Terminal terminal(m_backend->baseUrl());
    terminal.pairAndSignIn(*m_admin, kManagerPin);
    // The orders path gets no answer, so the send below queues the order and the terminal goes
    // offline.
    m_admin->setFault(QJsonObject{{"mode", "no_answer"}, {"path_prefix", kOrdersPath}});
    terminal.send({item(101, 1)}, 3);
    QVERIFY(!terminal.state().online);

    // Offline the list is empty, without a request.
    m_admin->setFault(
        QJsonObject{{"mode", "refuse_422"}, {"path_prefix", "/api/v1/waiter/orders/kiosk"}, {"times", 1}});
    QVERIFY(runSync(terminal.controller().fetchKioskOrders(), kWaitMs).isEmpty());
    QCOMPARE(m_admin->fault().value(QLatin1String("times_left")).toInt(), 1);

    // Online again, the request is made: its failure reaches the caller, then the list comes.
    QVERIFY(terminal.poll());
    QVERIFY(terminal.state().online);
    // The first request after coming back online consumes the single 422 and reports it. The next
    // request returns the demo's two kiosk orders.
    const auto refused = runSyncExpecting<ApiException>(terminal.controller().fetchKioskOrders());
    QVERIFY(refused);
    QCOMPARE(refused->statusCode(), 422);
    QCOMPARE(runSync(terminal.controller().fetchKioskOrders(), kWaitMs).size(), 2);
}

// The moc include below is needed because this .cpp file declares a Q_OBJECT class.
TAVELO_TEST_GUILESS_MAIN(TestTerminalWithBackend)
#include "test_terminal_with_backend.moc"
