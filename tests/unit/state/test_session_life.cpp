/*
 * Drives SessionLife through sign-in, sign-out, closing the session, changing or unpairing the
 * terminal, rejection and start-up, all over test doubles. The bootstrap hooks count their calls
 * and fail or succeed as each test sets them. The tests check that ends of session raise a
 * generation counter, so an older generation no longer counts as current. They also check that the
 * staff id follows the profile before the sign-in, that start-up picks a phase from the stored
 * tokens and the hooks, and that a sign-in answered after the terminal changed is dropped.
 */
#include "guarded_test_main.h"
#include "json_text.h"
#include "run_sync.h"
#include "state/session_life.h"
#include "state_helper_doubles.h"

#include <QTest>

#include <memory>

namespace {

// Builds a 401 rejection carrying the given error code. Rows that name an error code rather than
// an operation pass through here to handleUnauthorized.
ApiException sessionLifeRejection(const QString &code)
{
    return ApiException(QStringLiteral("Refusé."), code, 401);
}

// The session's life on test doubles; the hooks count their calls and do what a test chose.
struct SessionLifeHarness : StateHelperDoubles
{
    // Count how often each hook ran, so a test can see which path start-up or sign-in took.
    int bootstrapLoads = 0;
    int cachedLoads = 0;
    // When set, loadBootstrap throws this, as a failed or unanswered request would.
    std::optional<ApiException> bootstrapFailure;
    // What loadCachedBootstrap reports, that is, whether a stored copy was applied.
    bool cachedCopy = false;
    // The base class is built before this member, so owner, session and api already exist when
    // SessionLife takes them. The hooks read the fields above at call time, so a test may set them
    // after construction.
    SessionLife life{owner,
                     session,
                     api,
                     {.loadBootstrap = [this]() -> QCoro::Task<> {
                          ++bootstrapLoads;
                          if (bootstrapFailure)
                              throw *bootstrapFailure;
                          co_return;
                      },
                      .loadCachedBootstrap = [this]() -> QCoro::Task<bool> {
                          ++cachedLoads;
                          const bool applied = cachedCopy;
                          co_return applied;
                      }}};
};

} // namespace

class TestSessionLife : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionLifeHarness> m_h;

private slots:
    // Each test gets a fresh harness, so hook counters and stored tokens do not carry over from
    // one test to the next.
    void init() { m_h = std::make_unique<SessionLifeHarness>(); }
    void cleanup() { m_h.reset(); }

    // Every end of a session raises the generation, including either rejection code passed to
    // handleUnauthorized. Signing in and pairing do not.
    void endsOfSessionRaiseTheGeneration_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("raised");
        QTest::newRow("sign-out") << "logout" << true;
        QTest::newRow("close of the session") << "closeSession" << true;
        QTest::newRow("change of terminal") << "changeTerminal" << true;
        QTest::newRow("staff member rejected") << "token_expired" << true;
        QTest::newRow("terminal unpaired") << "terminal_unpaired" << true;
        QTest::newRow("sign-in") << "login" << false;
        QTest::newRow("pairing") << "terminalPaired" << false;
    }
    void endsOfSessionRaiseTheGeneration()
    {
        QFETCH(QString, operation);
        QFETCH(bool, raised);
        // A sign-in answer is prepared for every row, although only the "login" row uses it.
        m_h->api.answer("login", jsonObject(R"({"token": "t", "waiter": {"id": 7}})"));
        const quint64 before = m_h->life.generation();
        if (operation == "logout")
            runSync(m_h->life.logout());
        else if (operation == "closeSession")
            runSync(m_h->life.closeSession());
        else if (operation == "changeTerminal")
            runSync(m_h->life.changeTerminal());
        else if (operation == "login")
            runSync(m_h->life.login(QStringLiteral("1234"), std::nullopt, std::nullopt));
        else if (operation == "terminalPaired")
            runSync(m_h->life.terminalPaired(QStringLiteral("Atlas"), QStringLiteral("term"), std::nullopt));
        else
            runSync(m_h->life.handleUnauthorized(sessionLifeRejection(operation)));

        // Once the generation is raised, the generation read before the operation is no longer
        // current, and the reverse also holds.
        QCOMPARE(m_h->life.generation() > before, raised);
        QCOMPARE(m_h->life.isCurrent(before), !raised);
    }

    // The profile's id wins over the id from the sign-in. After signing in as 7, setting a profile
    // with id 9 makes staffId return 9.
    void staffMemberFollowsTheProfileThenTheSignIn()
    {
        m_h->api.answer("login", jsonObject(R"({"token": "t", "waiter": {"id": 7, "name": "Nadia"}})"));
        runSync(m_h->life.login(QStringLiteral("1234"), std::nullopt, std::nullopt));
        // No profile yet: the sign-in names the staff member, and the store keeps it.
        QCOMPARE(m_h->life.staffId(), std::optional<qint64>(7));
        QCOMPARE(runSync(m_h->session.staffId()), std::optional<qint64>(7));
        // A successful sign-in loads the bootstrap once.
        QCOMPARE(m_h->bootstrapLoads, 1);

        m_h->owner.current.waiter = WaiterProfile{.id = 9};
        QCOMPARE(m_h->life.staffId(), std::optional<qint64>(9));

        runSync(m_h->life.logout());
        // The state is reset by hand, so after sign-out both the live staff id and the stored one
        // are empty.
        m_h->owner.current = AppState{};
        QCOMPARE(m_h->life.staffId(), std::nullopt);
        QCOMPARE(runSync(m_h->session.staffId()), std::nullopt);
    }

    // adoptStaff reports whether the stored id changed. Adopting 4 returns true, adopting 4 again
    // returns false, and adopting 5 returns true.
    void adoptingAStaffMemberStoresOnlyAChange()
    {
        QVERIFY(runSync(m_h->life.adoptStaff(4)));
        QCOMPARE(runSync(m_h->session.staffId()), std::optional<qint64>(4));
        QVERIFY(!runSync(m_h->life.adoptStaff(4)));
        QVERIFY(runSync(m_h->life.adoptStaff(5)));
        QCOMPARE(m_h->life.staffId(), std::optional<qint64>(5));
    }

    void startUpChoosesThroughTheHooks_data()
    {
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("signedIn");
        // The failure status is -1 for no failure and 0 for an unreachable server; above 0, it is
        // a rejection with that status. In the 401 row, the stored copy is never tried, and the
        // session goes back to Login offline.
        QTest::addColumn<int>("failureStatus"); // -1: the document loads; 0: no answer
        QTest::addColumn<bool>("cachedCopy");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("bootstrapLoads");
        QTest::addColumn<int>("cachedLoads");
        QTest::addColumn<bool>("online");
        QTest::newRow("not paired") << false << false << -1 << false << int(AppPhase::Pairing) << 0 << 0 << true;
        QTest::newRow("nobody signed in") << true << false << -1 << false << int(AppPhase::Login) << 0 << 0 << true;
        QTest::newRow("document loads") << true << true << -1 << false << int(AppPhase::Loading) << 1 << 0 << true;
        QTest::newRow("no answer, stored copy")
            << true << true << 0 << true << int(AppPhase::Loading) << 1 << 1 << true;
        QTest::newRow("no answer, no copy") << true << true << 0 << false << int(AppPhase::Login) << 1 << 1 << false;
        QTest::newRow("credentials rejected") << true << true << 401 << true << int(AppPhase::Login) << 1 << 0 << false;
    }
    void startUpChoosesThroughTheHooks()
    {
        QFETCH(bool, paired);
        QFETCH(bool, signedIn);
        QFETCH(int, failureStatus);
        QFETCH(bool, cachedCopy);
        QFETCH(int, phase);
        QFETCH(int, bootstrapLoads);
        QFETCH(int, cachedLoads);
        QFETCH(bool, online);
        if (paired)
            runSync(m_h->session.setTerminalToken(QStringLiteral("term")));
        if (signedIn)
            runSync(m_h->session.setApiToken(QStringLiteral("api")));
        // An unreachable server is signalled only by the message, with no code or status.
        if (failureStatus == 0)
            m_h->bootstrapFailure = ApiException(QString::fromUtf8(ApiException::kUnreachableMessage));
        else if (failureStatus > 0)
            m_h->bootstrapFailure =
                ApiException(QStringLiteral("Refusé."), QStringLiteral("token_expired"), failureStatus);
        m_h->cachedCopy = cachedCopy;

        runSync(m_h->life.init());

        QCOMPARE(int(m_h->owner.state().phase), phase);
        QCOMPARE(m_h->bootstrapLoads, bootstrapLoads);
        QCOMPARE(m_h->cachedLoads, cachedLoads);
        QCOMPARE(m_h->owner.state().online, online);
        // An error is shown only when the server gave no answer and no stored copy could stand in.
        QCOMPARE(m_h->owner.state().error.has_value(), failureStatus == 0 && !cachedCopy);
    }

    void aSignInAnsweredAfterTheSessionEndedIsDropped()
    {
        m_h->api.answer("login", jsonObject(R"({"token": "late", "waiter": {"id": 7}})"));
        // The sign-in request stays pending until it is released, so the terminal change happens
        // while it is still waiting.
        m_h->api.hold("login");
        QCoro::Task<> signingIn = m_h->life.login(QStringLiteral("1234"), std::nullopt, std::nullopt);
        runSync(m_h->life.changeTerminal());
        m_h->api.release("login");
        runSync(std::move(signingIn));

        // The late answer is dropped. The terminal change leaves the session in Pairing, with no
        // token stored, no staff member and no bootstrap load.
        QCOMPARE(m_h->owner.state().phase, AppPhase::Pairing);
        QCOMPARE(runSync(m_h->session.apiToken()), std::nullopt);
        QCOMPARE(m_h->life.staffId(), std::nullopt);
        QCOMPARE(m_h->bootstrapLoads, 0);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestSessionLife)
#include "test_session_life.moc"
