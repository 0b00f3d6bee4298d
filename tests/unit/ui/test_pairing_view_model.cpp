/*
 * Tests the pairing screen's view model against a scripted backend whose start, status and claim
 * calls can be parked until the test lets them go. Each slot gets a fresh fixture from init, with
 * the controller already in the Pairing phase. It then drives the model through open, timer ticks
 * (elapse), retry and close. Checks cover the visible state, the calls the backend logged, the
 * session values stored and the app phase. HeldWaiterApi parks each held call's coroutine handle,
 * and release resumes them. cleanup releases all three operations, so no parked call outlives the
 * fixture.
 */
#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "ui/pairing_view_model.h"

#include <QJsonArray>
#include <QTest>

#include <coroutine>
#include <memory>

namespace {

using namespace std::chrono_literals;

// These strings key hold, release and waiting here, and also the base fake's answer, fail, calls
// and lastArguments, so they must match the names the fake records for these calls.
const QString kStatus = QStringLiteral("pairStatus");
const QString kClaim = QStringLiteral("pairClaim");
const QString kStart = QStringLiteral("pairStart");

// The scripted backend, able to hold back the answers of chosen operations until the test
// releases them (an answer is looked up only on release, so it can be scripted meanwhile).
class HeldWaiterApi : public FakeWaiterApi
{
public:
    using FakeWaiterApi::FakeWaiterApi;

    // Holding only affects calls made afterwards; calls already past their Hold run on, and
    // holding twice is the same as once because m_held is a set.
    void hold(const QString &operation) { m_held.insert(operation); }
    // Releasing an operation nobody waits on only clears the hold, which is why cleanup can
    // release all three unconditionally.
    void release(const QString &operation)
    {
        // The hold is cleared before resuming, so a call made while the waiters run (for instance
        // a claim that follows a released status) goes straight through instead of being parked
        // again.
        m_held.remove(operation);
        // take() empties the list before any waiter runs, so a waiter that appends a new parked
        // call cannot be resumed in this same loop.
        const auto waiters = m_waiting.take(operation);
        // Waiters resume in the order they suspended, each running synchronously until its next
        // suspension; tests can therefore check the model right after release without spinning an
        // event loop.
        for (const auto waiter : waiters)
            waiter.resume();
    }
    // An operation never held or already released reads as 0, because value() yields an empty
    // list.
    [[nodiscard]] int waiting(const QString &operation) const { return int(m_waiting.value(operation).size()); }

    // The base answer is fetched only after the Hold, so an answer or failure scripted between
    // hold and release is the one the caller gets.
    QCoro::Task<QJsonObject> pairStart() override
    {
        const Hold hold{this, kStart};
        co_await hold;
        const QJsonObject answer = co_await FakeWaiterApi::pairStart();
        co_return answer;
    }
    // pairingUuid is forwarded unchanged; tests read it back from lastArguments under "uuid".
    QCoro::Task<QJsonObject> pairStatus(QString pairingUuid) override
    {
        const Hold hold{this, kStatus};
        co_await hold;
        const QJsonObject answer = co_await FakeWaiterApi::pairStatus(pairingUuid);
        co_return answer;
    }
    QCoro::Task<QJsonObject> pairClaim(QString pairingUuid) override
    {
        const Hold hold{this, kClaim};
        co_await hold;
        const QJsonObject answer = co_await FakeWaiterApi::pairClaim(pairingUuid);
        co_return answer;
    }

private:
    // An awaitable that completes at once when its operation is not held; otherwise await_suspend
    // files the caller's handle under the operation for release to resume.
    struct Hold
    {
        // Raw pointer into the fixture that owns this api, so a parked Hold must be resumed before
        // the fixture is destroyed.
        HeldWaiterApi *api;
        QString operation;
        bool await_ready() const noexcept { return !api->m_held.contains(operation); }
        void await_suspend(std::coroutine_handle<> waiter) const { api->m_waiting[operation].append(waiter); }
        void await_resume() const noexcept { }
    };

    // Operations whose new calls are parked.
    QSet<QString> m_held;
    // Parked callers per operation, in suspension order.
    QHash<QString, QList<std::coroutine_handle<>>> m_waiting;
};

// For "ABC123" the uuid is "pairing-ABC123", the value tests later expect as the argument of
// status and claim calls.
QJsonObject startAnswer(const QString &code)
{
    return QJsonObject{{"uuid", "pairing-" + code}, {"code", code}};
}

QJsonObject status(const QString &value)
{
    return QJsonObject{{"status", value}};
}

// A complete claim: token, client name and terminal uuid, which a successful pairing stores under
// the matching SessionStore keys.
QJsonObject fullClaim()
{
    return QJsonObject{{"token", "terminal-token-1"},
                       {"client", QJsonObject{{"name", "Café Atlas"}}},
                       {"terminal", QJsonObject{{"uuid", "terminal-uuid-1"}}}};
}

} // namespace

class TestPairingViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<HeldWaiterApi>> m_fixture;
    // These point into m_fixture and are valid only between init and cleanup.
    HeldWaiterApi *m_api = nullptr;
    MemorySecureStore *m_store = nullptr;
    ScriptedController *m_controller = nullptr;
    std::unique_ptr<PairingViewModel> m_model;

    // Opens the screen with a first code "ABC123" shown and polling.
    void openWithCode()
    {
        m_api->answer(kStart, startAnswer("ABC123"));
        m_model->open();
        QVERIFY(m_model->codeVisible());
        // m_fixture->timer is set only once the model has created its poll timer, which in these
        // tests happens after a code arrives.
        QVERIFY(m_fixture->timer);
        QVERIFY(m_model->polling());
    }
    [[nodiscard]] int callCount(const QString &operation) const { return int(m_api->calls().count(operation)); }
    [[nodiscard]] AppPhase phase() const { return m_controller->state().phase; }
    // std::nullopt means the key was never written to the store.
    [[nodiscard]] std::optional<QString> stored(const char *key) const
    {
        return m_store->value(QString::fromLatin1(key));
    }

private slots:
    // The controller is put in the Pairing phase before the model exists, so the switch to Login
    // after a claim can be observed through phase().
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<HeldWaiterApi>>();
        m_api = &m_fixture->api;
        m_store = &m_fixture->store;
        m_controller = &m_fixture->controller;
        m_controller->update({.phase = AppPhase::Pairing});
        m_model = std::make_unique<PairingViewModel>();
        m_model->setServices(&m_fixture->services);
    }
    // Releasing first lets every parked call finish while the api, the store and the controller
    // still exist.
    void cleanup()
    {
        // Nothing stays suspended past the test.
        for (const QString &operation : {kStart, kStatus, kClaim})
            m_api->release(operation);
        // The model goes before the fixture because it was handed the fixture's services.
        m_model.reset();
        m_fixture.reset();
    }

    // Before open the model already reports loading with nothing to show; holding the start call
    // exposes the state between the request and its answer.
    void loadsUntilTheFirstCodeArrives()
    {
        QVERIFY(m_model->loading());
        QVERIFY(!m_model->codeVisible());
        QVERIFY(!m_model->retryEnabled());

        m_api->hold(kStart);
        m_api->answer(kStart, startAnswer("K7Q2XM"));
        m_model->open();
        QCOMPARE(m_api->waiting(kStart), 1);
        QVERIFY(m_model->loading());
        QVERIFY(!m_model->polling());

        // The code, retry button and polling appear as soon as the start answer arrives.
        m_api->release(kStart);
        QVERIFY(!m_model->loading());
        QVERIFY(m_model->codeVisible());
        QCOMPARE(m_model->code(), QStringLiteral("K7Q2XM"));
        QVERIFY(m_model->retryEnabled());
        QVERIFY(!m_model->errorVisible());
        QVERIFY(m_model->polling());
        // The poll timer runs at kPollPeriod, 3000 ms.
        QCOMPARE(m_fixture->timer->period(), 3000ms);
        QCOMPARE(PairingViewModel::kPollPeriod, 3000ms);
    }

    // A second open while a code is shown must not request another one.
    void opensOnlyOnce()
    {
        openWithCode();
        m_model->open();
        QCOMPARE(callCount(kStart), 1);
    }

    // The first waitingTicks ticks get waitingAnswer; anything other than "paired", including
    // "expired" and an answer without status, keeps polling. A zero count means the first tick
    // already sees "paired".
    void pollsUntilPairedThenClaims_data()
    {
        QTest::addColumn<QJsonObject>("waitingAnswer");
        QTest::addColumn<int>("waitingTicks");
        QTest::newRow("pending once") << status("pending") << 1;
        QTest::newRow("pending three times") << status("pending") << 3;
        QTest::newRow("other status") << status("expired") << 2;
        QTest::newRow("no status") << QJsonObject{} << 1;
        QTest::newRow("paired at the first tick") << QJsonObject{} << 0;
    }
    void pollsUntilPairedThenClaims()
    {
        QFETCH(QJsonObject, waitingAnswer);
        QFETCH(int, waitingTicks);
        openWithCode();

        m_api->answer(kStatus, waitingAnswer);
        // Each waiting tick asks the status once and never claims.
        for (int tick = 1; tick <= waitingTicks; ++tick) {
            m_fixture->timer->elapse();
            QCOMPARE(callCount(kStatus), tick);
            QCOMPARE(callCount(kClaim), 0);
            QVERIFY(m_model->polling());
            QCOMPARE(m_fixture->timer->period(), 3000ms);
        }
        // The timer was started once and not restarted per tick.
        QCOMPARE(m_fixture->timer->starts(), 1);
        QCOMPARE(phase(), AppPhase::Pairing);

        // The next tick finds "paired" and claims with the pairing uuid from the start answer.
        m_api->answer(kStatus, status("paired"));
        m_api->answer(kClaim, fullClaim());
        m_fixture->timer->elapse();
        QCOMPARE(callCount(kClaim), 1);
        QCOMPARE(m_api->lastArguments(kClaim).value("uuid").toString(), QStringLiteral("pairing-ABC123"));
        QVERIFY(!m_model->polling());
        // QTRY because the stored values appear asynchronously after the claim.
        QTRY_COMPARE(stored(SessionStore::kTerminalToken), std::optional<QString>("terminal-token-1"));
        QCOMPARE(stored(SessionStore::kClientName), std::optional<QString>("Café Atlas"));
        QCOMPARE(stored(SessionStore::kTerminalUuid), std::optional<QString>("terminal-uuid-1"));
        QCOMPARE(phase(), AppPhase::Login);

        // Nothing more is asked once the terminal is paired.
        m_fixture->timer->elapse();
        // The waiting ticks plus the one that found "paired": with 3 pending ticks, 4 status
        // calls, and the extra tick adds none.
        QCOMPARE(callCount(kStatus), waitingTicks + 1);
    }

    // Only an object carrying the field yields a value; a text, a list, null, a missing key or an
    // object without the field all store an empty value.
    void claimWithoutDetailsStillPairs_data()
    {
        QTest::addColumn<QJsonValue>("client");
        QTest::addColumn<QJsonValue>("terminal");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("terminalUuid");
        // Undefined marks a key that is left out of the claim, as opposed to one present with JSON
        // null.
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("both maps") << QJsonValue(QJsonObject{{"name", "Chez Nour"}})
                                   << QJsonValue(QJsonObject{{"uuid", "t-9"}}) << "Chez Nour"
                                   << "t-9";
        QTest::newRow("client is a text")
            << QJsonValue("Chez Nour") << QJsonValue(QJsonObject{{"uuid", "t-9"}}) << QString() << "t-9";
        QTest::newRow("terminal is a list") << QJsonValue(QJsonObject{{"name", "Chez Nour"}})
                                            << QJsonValue(QJsonArray{"t-9"}) << "Chez Nour" << QString();
        QTest::newRow("both null") << QJsonValue() << QJsonValue() << QString() << QString();
        QTest::newRow("both missing") << absent << absent << QString() << QString();
        QTest::newRow("maps without the fields")
            << QJsonValue(QJsonObject{}) << QJsonValue(QJsonObject{}) << QString() << QString();
    }
    void claimWithoutDetailsStillPairs()
    {
        QFETCH(QJsonValue, client);
        QFETCH(QJsonValue, terminal);
        QFETCH(QString, clientName);
        QFETCH(QString, terminalUuid);
        // Values of an earlier pairing must be replaced, also by "absent".
        m_store->setValue(SessionStore::kClientName, "Old client");
        m_store->setValue(SessionStore::kTerminalUuid, "old-uuid");
        openWithCode();

        // The token is always usable here, so pairing succeeds whatever client and terminal hold.
        QJsonObject claim{{"token", "tok"}};
        if (!client.isUndefined())
            claim.insert("client", client);
        if (!terminal.isUndefined())
            claim.insert("terminal", terminal);
        m_api->answer(kStatus, status("paired"));
        m_api->answer(kClaim, claim);
        m_fixture->timer->elapse();

        QTRY_COMPARE(phase(), AppPhase::Login);
        QCOMPARE(stored(SessionStore::kTerminalToken), std::optional<QString>("tok"));
        QCOMPARE(stored(SessionStore::kClientName).value_or(QString()), clientName);
        QCOMPARE(stored(SessionStore::kTerminalUuid).value_or(QString()), terminalUuid);
    }

    // A token counts only as a non-empty text; missing, empty, null and numeric tokens all leave
    // the terminal unpaired.
    void claimWithoutTokenKeepsPolling_data()
    {
        QTest::addColumn<QJsonObject>("claim");
        QTest::newRow("no token") << QJsonObject{{"client", QJsonObject{{"name", "Café Atlas"}}}};
        QTest::newRow("empty token") << QJsonObject{{"token", ""}};
        QTest::newRow("null token") << QJsonObject{{"token", QJsonValue()}};
        QTest::newRow("token not a text") << QJsonObject{{"token", 42}};
    }
    void claimWithoutTokenKeepsPolling()
    {
        QFETCH(QJsonObject, claim);
        openWithCode();
        m_api->answer(kStatus, status("paired"));
        m_api->answer(kClaim, claim);

        // The claim was made but its answer is ignored: polling continues, no error is shown and
        // no token is stored.
        m_fixture->timer->elapse();
        QCOMPARE(callCount(kClaim), 1);
        QVERIFY(m_model->polling());
        QVERIFY(!m_model->errorVisible());
        QVERIFY(!stored(SessionStore::kTerminalToken));

        // The next tick asks the status again and claims again.
        m_api->answer(kClaim, fullClaim());
        m_fixture->timer->elapse();
        QCOMPARE(callCount(kStatus), 2);
        QCOMPARE(callCount(kClaim), 2);
        QTRY_COMPARE(stored(SessionStore::kTerminalToken), std::optional<QString>("terminal-token-1"));
    }

    // A failure of the status call, or of the claim after a "paired" status, shows the exception's
    // message as is.
    void pollFailureStopsPollingUntilRetry_data()
    {
        QTest::addColumn<QString>("failingOperation");
        QTest::addColumn<QString>("message");
        QTest::newRow("status unreachable") << kStatus << QString::fromUtf8(ApiException::kUnreachableMessage);
        QTest::newRow("status rejected") << kStatus << "Demande d’association expirée.";
        QTest::newRow("claim rejected") << kClaim << "Terminal déjà associé.";
    }
    void pollFailureStopsPollingUntilRetry()
    {
        QFETCH(QString, failingOperation);
        QFETCH(QString, message);
        openWithCode();
        m_api->answer(kStatus, status("paired"));
        // In the claim row the status succeeds with "paired" so that the claim is reached and
        // fails; in the status rows the status itself fails.
        m_api->fail(failingOperation, ApiException(message, std::nullopt, 410));

        m_fixture->timer->elapse();
        QVERIFY(!m_model->polling());
        QVERIFY(m_model->errorVisible());
        QCOMPARE(m_model->error(), message);
        // The code stays on screen, and the retry button is available.
        QVERIFY(m_model->codeVisible());
        QCOMPARE(m_model->code(), QStringLiteral("ABC123"));
        QVERIFY(m_model->retryEnabled());
        QCOMPARE(phase(), AppPhase::Pairing);

        // After the failure a tick asks nothing more, although the fixture's timer object still
        // exists.
        const int statusCalls = callCount(kStatus);
        m_fixture->timer->elapse();
        QCOMPARE(callCount(kStatus), statusCalls);

        // The failed operation now gets a normal answer, so polling after retry can proceed.
        m_api->answer(kStart, startAnswer("NEW456"));
        m_api->answer(failingOperation, failingOperation == kStatus ? status("pending") : fullClaim());
        // Retry requests a new code, clears the error and starts polling again.
        m_model->retry();
        QCOMPARE(callCount(kStart), 2);
        QVERIFY(!m_model->errorVisible());
        QCOMPARE(m_model->code(), QStringLiteral("NEW456"));
        QVERIFY(m_model->polling());
        m_fixture->timer->elapse();
        QCOMPARE(callCount(kStatus), statusCalls + 1);
        // Polling now uses the new pairing's uuid, not the one of the failed code.
        QCOMPARE(m_api->lastArguments(kStatus).value("uuid").toString(), QStringLiteral("pairing-NEW456"));
    }

    // A failed first start leaves no code and no polling, but offers retry with the error shown.
    void startFailureShowsMessageAndAllowsRetry()
    {
        m_api->fail(kStart, ApiException(QString::fromUtf8(ApiException::kUnreachableMessage)));
        m_model->open();
        QVERIFY(!m_model->loading());
        QVERIFY(m_model->retryEnabled());
        QCOMPARE(m_model->error(), QString::fromUtf8(ApiException::kUnreachableMessage));
        QVERIFY(!m_model->codeVisible());
        QVERIFY(!m_model->polling());

        m_api->answer(kStart, startAnswer("ZX81AB"));
        m_model->retry();
        QVERIFY(!m_model->errorVisible());
        QCOMPARE(m_model->code(), QStringLiteral("ZX81AB"));
        QVERIFY(m_model->polling());
    }

    // While a retry is loading, the old code is hidden and retry is disabled, so the second retry
    // below issues no second start call.
    void failedRetryShowsTheEarlierCodeAgain()
    {
        openWithCode();
        m_api->hold(kStart);
        m_api->fail(kStart, ApiException(QStringLiteral("Service indisponible."), std::nullopt, 503));
        m_model->retry();
        // While the new code is on its way the old one is hidden and retry is disabled.
        QVERIFY(m_model->loading());
        QVERIFY(!m_model->codeVisible());
        QVERIFY(!m_model->retryEnabled());
        m_model->retry();
        QCOMPARE(m_api->waiting(kStart), 1);

        // When the retry fails, the earlier code and its polling come back.
        m_api->release(kStart);
        QCOMPARE(m_model->error(), QStringLiteral("Service indisponible."));
        QVERIFY(m_model->codeVisible());
        QCOMPARE(m_model->code(), QStringLiteral("ABC123"));
        // The earlier timer keeps polling for the earlier code.
        QVERIFY(m_model->polling());
        m_api->answer(kStatus, status("pending"));
        m_fixture->timer->elapse();
        QCOMPARE(m_api->lastArguments(kStatus).value("uuid").toString(), QStringLiteral("pairing-ABC123"));
    }

    // A tick does not wait for the previous tick's status call: two ticks with both calls parked
    // give two waiting callers.
    void ticksAreNotSerialised()
    {
        openWithCode();
        m_api->hold(kStatus);
        m_fixture->timer->elapse();
        m_fixture->timer->elapse();
        QCOMPARE(m_api->waiting(kStatus), 2);
        m_api->answer(kStatus, status("pending"));
        m_api->release(kStatus);
        QCOMPARE(callCount(kStatus), 2);
        QVERIFY(m_model->polling());
    }

    // The start answer or failure arrives after the model was closed or destroyed.
    void codeAfterCloseIsDropped_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("fails");
        QTest::newRow("closed, code") << false << false;
        QTest::newRow("closed, failure") << false << true;
        QTest::newRow("destroyed, code") << true << false;
        QTest::newRow("destroyed, failure") << true << true;
    }
    void codeAfterCloseIsDropped()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, fails);
        m_api->hold(kStart);
        m_model->open();
        // Destroying the model here means release resumes a start call whose model no longer
        // exists.
        if (destroy)
            m_model.reset();
        else
            m_model->close();
        if (fails)
            m_api->fail(kStart, ApiException(QStringLiteral("Refusé."), std::nullopt, 500));
        else
            m_api->answer(kStart, startAnswer("LATE01"));
        m_api->release(kStart);

        // A late answer creates no poll timer.
        QVERIFY(!m_fixture->timer);
        // A closed model keeps its pre-open look: still loading, nothing shown, no error.
        if (m_model) {
            QVERIFY(m_model->isClosed());
            QVERIFY(m_model->loading());
            QVERIFY(!m_model->codeVisible());
            QVERIFY(!m_model->errorVisible());
            QVERIFY(m_model->code().isEmpty());
        }
    }

    // A status or claim call is parked, then the model is closed or destroyed before it is
    // released.
    void pollAnswersAfterCloseAreDropped_data()
    {
        QTest::addColumn<QString>("heldOperation");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("fails");
        QTest::newRow("status, closed") << kStatus << false << false;
        QTest::newRow("status, destroyed") << kStatus << true << false;
        QTest::newRow("status failure, closed") << kStatus << false << true;
        QTest::newRow("claim, closed") << kClaim << false << false;
        QTest::newRow("claim, destroyed") << kClaim << true << false;
        QTest::newRow("claim failure, closed") << kClaim << false << true;
    }
    void pollAnswersAfterCloseAreDropped()
    {
        QFETCH(QString, heldOperation);
        QFETCH(bool, destroy);
        QFETCH(bool, fails);
        openWithCode();
        m_api->answer(kStatus, status("paired"));
        m_api->answer(kClaim, fullClaim());
        // The failure is scripted before the hold, so the parked call fails when released.
        if (fails)
            m_api->fail(heldOperation, ApiException(QStringLiteral("Refusé."), std::nullopt, 500));
        m_api->hold(heldOperation);
        m_fixture->timer->elapse();
        QCOMPARE(m_api->waiting(heldOperation), 1);

        if (destroy) {
            m_model.reset();
            QVERIFY(!m_fixture->timer);
        } else {
            m_model->close();
            QVERIFY(!m_model->polling());
        }
        m_api->release(heldOperation);

        // A status that arrives late does not lead to a claim, and no claim pairs the terminal.
        QCOMPARE(callCount(kClaim), heldOperation == kClaim ? 1 : 0);
        // Lets any queued follow-up work run, so the checks below would see a late pairing.
        QCoreApplication::processEvents();
        QCOMPARE(phase(), AppPhase::Pairing);
        QVERIFY(!stored(SessionStore::kTerminalToken));
        if (m_model)
            QVERIFY(!m_model->errorVisible());
    }

    // Close stops polling, and a retry after close requests no new code.
    void closingStopsPolling()
    {
        openWithCode();
        m_model->close();
        QVERIFY(!m_model->polling());
        m_fixture->timer->elapse();
        QCOMPARE(callCount(kStatus), 0);
        m_model->retry();
        QCOMPARE(callCount(kStart), 1);
    }

    // A model never given services does nothing on open or retry and stays loading; the fixture's
    // api, which it was never given, sees no call.
    void withoutServicesNothingIsAsked()
    {
        PairingViewModel model;
        model.open();
        model.retry();
        QVERIFY(model.loading());
        QVERIFY(m_api->calls().isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT test class is defined in this .cpp file.
TAVELO_TEST_GUILESS_MAIN(TestPairingViewModel)
#include "test_pairing_view_model.moc"
