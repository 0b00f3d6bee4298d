/*
 * Checks the controller's bootstrap life cycle on the harness's offline store, whose files some
 * cases write or break directly. Loading flushes the queue before storing the document, and
 * applying lays the signed-in staff member's queued orders over the tables. The cases also cover
 * an offline start from the stored JSON or its binary copy, a full refresh, the lighter floor-plan
 * poll and the synchronisation after reconnecting. Several cases hold a request with api().hold,
 * end the session in the meantime, then release the request to show the late answer changes
 * nothing. ready() reaches Ready by applying document() directly, without an API call.
 */
#include "guarded_test_main.h"
#include "controller_harness.h"
#include "coroutine_helpers.h"
#include "json_text.h"
#include "run_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kBootstrapUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);

ApiException bootstrapNoAnswer()
{
    return ApiException(kBootstrapUnreachable);
}

// The default document has tables 1 and 2, one menu, waiter 5 and the cart-leave confirmation on.
// The argument replaces only the tables array.
QJsonObject document(const char *tables = R"([{"id": 1, "name": "Salle"}, {"id": 2, "name": "Bar"}])")
{
    QJsonObject bootstrap = jsonObject(R"({"waiter": {"id": 5, "name": "Nadia"}, "client": {"name": "Riad"},
                                          "menus": [{"id": 10, "name": "Carte"}],
                                          "settings": {"waiter_confirm_cart_leave": true}})");
    bootstrap.insert("tables", QJsonDocument::fromJson(tables).array());
    return bootstrap;
}

// A queued order on table `tableId`, taken by staff member `waiterId`.
QJsonObject pendingOn(const QString &uuid, qint64 tableId, qint64 waiterId = 5)
{
    // local_id is -tableId*100, so an order on table 1 shows as open order -100 in openOrderIds.
    // items_count 2 is checked on the overlay.
    return QJsonObject{{"client_uuid", uuid},  {"waiter_id", waiterId}, {"local_id", -tableId * 100},
                       {"table_id", tableId},  {"items_count", 2},      {"reference", "R-" + uuid},
                       {"items", QJsonArray()}};
}

} // namespace

class TestBootstrapRefresh : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerHarness<>> m_h;

    const AppState &state() const { return m_h->state(); }
    ExposedController &controller() const { return m_h->controller; }
    FakeWaiterApi &api() const { return m_h->api; }
    void enqueue(const QJsonObject &entry) const { runSync(m_h->offline.enqueueOrder(entry)); }
    QList<QJsonObject> queue() const { return runSync(m_h->offline.pendingOrders()); }
    std::optional<QJsonObject> cachedDocument() const { return runSync(m_h->offline.loadBootstrap()); }
    // Applies the default document directly, online or not, so the case starts on Ready with no
    // API call recorded.
    void ready(bool online = true)
    {
        runSync(controller()._applyBootstrap(document(), online));
        QCOMPARE(state().phase, AppPhase::Ready);
    }
    // With both tokens stored, _init goes straight to the bootstrap request.
    void signedInTokens() const
    {
        m_h->store.setValue("waiter_terminal_token", "t");
        m_h->store.setValue("waiter_api_token", "a");
    }

private slots:
    void init() { m_h = std::make_unique<ControllerHarness<>>(); }
    void cleanup() { m_h.reset(); }

    // ---- Loading and applying ----

    void loadSendsTheQueueThenKeepsTheDocument()
    {
        ready(false);
        enqueue(pendingOn("a", 1));
        api().answer("createOrder", jsonObject(R"({"id": 501})"));
        api().answer("bootstrap", document());
        // _loadBootstrap sends the queued order (createOrder) before requesting the bootstrap,
        // then writes the document to the offline store.
        runSync(controller()._loadBootstrap());
        QCOMPARE(api().calls(), (QStringList{"createOrder", "bootstrap"}));
        QCOMPARE(cachedDocument(), std::optional<QJsonObject>(document()));
        QCOMPARE(state().phase, AppPhase::Ready);
        QVERIFY(state().online);
        // The sent order leaves the queue, so pendingCount falls to 0.
        QCOMPARE(state().pendingCount, 0);
        // The floor plan is the backend's: the order it now knows is no longer laid over it.
        QVERIFY(state().tables.at(0).openOrders.isEmpty());

        // Every successful load replaces the stored copy.
        const QJsonObject next = document(R"([{"id": 3, "name": "Patio"}])");
        api().answer("bootstrap", next);
        runSync(controller()._loadBootstrap());
        QCOMPARE(cachedDocument(), std::optional<QJsonObject>(next));
    }

    // In the flush row, createOrder fails with a 401, so the bootstrap is never requested.
    void failedLoadChangesNothing_data()
    {
        QTest::addColumn<int>("status");          // 0: no answer
        QTest::addColumn<bool>("bootstrapFails"); // else the flush fails
        QTest::newRow("bootstrap without answer") << 0 << true;
        QTest::newRow("bootstrap refused") << 500 << true;
        QTest::newRow("flush unauthorized") << 401 << false;
    }
    // A load that fails at either step throws the ApiException to the caller with its status.
    // AppState stays equal to what it was before, and the stored document is kept.
    void failedLoadChangesNothing()
    {
        QFETCH(int, status);
        QFETCH(bool, bootstrapFails);
        ready();
        runSync(m_h->offline.saveBootstrap(document()));
        enqueue(pendingOn("a", 1));
        const AppState before = state();
        const ApiException failure = status ? ApiException("Erreur.", QString("x"), status) : bootstrapNoAnswer();
        if (!bootstrapFails)
            api().fail("createOrder", failure);
        if (bootstrapFails)
            api().fail("bootstrap", failure);
        const auto error = runSyncExpecting<ApiException>(controller()._loadBootstrap());
        QVERIFY(error);
        QCOMPARE(error->statusCode(), status ? std::optional<int>(status) : std::nullopt);
        QCOMPARE(state(), before);
        QCOMPARE(cachedDocument(), std::optional<QJsonObject>(document()));
        QCOMPARE(api().calls().contains("bootstrap"), bootstrapFails);
    }

    void applyLaysTheQueueOverTheTables_data()
    {
        QTest::addColumn<bool>("profileBefore");
        QTest::addColumn<QList<qint64>>("salle");
        QTest::addColumn<QList<qint64>>("bar");
        // Only the orders of the staff member the document names, whoever was known before.
        QTest::newRow("signed in as staff member 5") << true << QList<qint64>{-100} << QList<qint64>{};
        QTest::newRow("no one signed in yet") << false << QList<qint64>{-100} << QList<qint64>{};
    }
    // The "other" entry is waiter 6's order on table 2. Table 2 stays empty and the pending count
    // is 1 either way; an order laid over a table also marks it occupied.
    void applyLaysTheQueueOverTheTables()
    {
        QFETCH(bool, profileBefore);
        QFETCH(QList<qint64>, salle);
        QFETCH(QList<qint64>, bar);
        if (profileBefore)
            ready();
        enqueue(pendingOn("mine", 1));
        enqueue(pendingOn("other", 2, 6));
        runSync(controller()._applyBootstrap(document(), false));
        QCOMPARE(openOrderIds(state().tables.at(0)), salle);
        QCOMPARE(openOrderIds(state().tables.at(1)), bar);
        QCOMPARE(state().tables.at(0).status, QStringLiteral("occupied"));
        QCOMPARE(state().tables.at(0).openOrders.first().itemsCount, 2);
        QCOMPARE(state().pendingCount, 1);
        QVERIFY(!state().online);
    }

    void cachedStart_data()
    {
        QTest::addColumn<QByteArray>("stored"); // "<none>": no file
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("error");
        QTest::newRow("a stored document") << QJsonDocument(document()).toJson() << int(AppPhase::Ready) << "";
        QTest::newRow("none") << QByteArray("<none>") << int(AppPhase::Login) << kBootstrapUnreachable;
        QTest::newRow("only blanks") << QByteArray(" \n ") << int(AppPhase::Login) << kBootstrapUnreachable;
        QTest::newRow("corrupt") << QByteArray(R"({"tables": [)") << int(AppPhase::Login) << kBootstrapUnreachable;
        QTest::newRow("not applicable") << QByteArray(R"({"tables": [{"id": "one"}]})") << int(AppPhase::Login)
                                        << kBootstrapUnreachable;
        QTest::newRow("menus not applicable") << QByteArray(R"({"menus": [{"id": 1, "categories": 5}]})")
                                              << int(AppPhase::Login) << kBootstrapUnreachable;
    }
    void cachedStart()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, phase);
        QFETCH(QString, error);
        signedInTokens();
        // The raw bytes are written directly at the store's own file path, after creating the
        // folder, so start-up has to parse whatever is there.
        if (stored != "<none>") {
            QDir().mkpath(m_h->offline.folder());
            QFile file(m_h->offline.filePath(OfflineStore::kBootstrapFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        api().fail("bootstrap", bootstrapNoAnswer());
        runSync(controller()._init());
        QCOMPARE(int(state().phase), phase);
        QVERIFY(!state().online);
        QCOMPARE(state().error.value_or(QString()), error);
        if (phase == int(AppPhase::Ready))
            QCOMPARE(state().tables.size(), 2);
    }

    // The first start from the stored document makes its binary copy; the next one, read from
    // the copy, shows the same.
    void cachedStartFromTheCopyShowsTheSame()
    {
        signedInTokens();
        QJsonObject stored = document();
        // Menus with Arabic names, a price and an option, so the copy has to carry nested labels
        // and not only the top level.
        stored.insert("menus",
                      QJsonDocument::fromJson(R"([{"id": 10, "name": "Carte", "names": {"ar": "القائمة"},
            "categories": [{"id": 3, "name": "Thés", "items": [{"id": 7, "name": "Thé", "names": {"fr": "Thé",
            "ar": "شاي"}, "price": 12.5, "option_ids": [1]}]}], "options": [{"id": 1, "name": "Menthe"}]}])")
                          .array());
        runSync(m_h->offline.saveBootstrap(stored));
        api().fail("bootstrap", bootstrapNoAnswer());
        runSync(controller()._init());
        QCOMPARE(state().phase, AppPhase::Ready);
        const AppState fromJson = state();
        // The first cached start writes the binary copy file next to the JSON.
        QVERIFY(QFile::exists(m_h->offline.filePath(OfflineStore::kBootstrapCopyFile)));

        // Resetting the phase, tables, menus and cart flag shows that the second start rebuilds
        // them from the copy.
        controller().update({.phase = AppPhase::Loading,
                             .tables = QList<WaiterTable>(),
                             .menus = QList<WaiterMenu>(),
                             .waiterConfirmCartLeave = false});
        QVERIFY(state().menus.isEmpty());
        runSync(controller()._init());
        QCOMPARE(state().phase, AppPhase::Ready);
        QCOMPARE(state().menus, fromJson.menus);
        QCOMPARE(state().menus.first().categories.first().items.first().label("ar"), QStringLiteral("شاي"));
        // The whole state must match, not only the menus.
        QVERIFY(state() == fromJson);
    }

    // A document received from the backend gets its copy at once: the first start without the
    // backend reads it instead of parsing the document.
    void onlineLoadMakesTheCopyAnOfflineStartReads()
    {
        signedInTokens();
        QJsonObject served = document();
        served.insert("menus",
                      QJsonDocument::fromJson(R"([{"id": 10, "name": "Carte", "categories": [{"id": 3,
            "name": "Thés", "items": [{"id": 7, "name": "Thé", "names": {"ar": "شاي"}, "price": 12.5}]}]}])")
                          .array());
        api().answer("bootstrap", served);
        runSync(controller()._init());
        QCOMPARE(state().phase, AppPhase::Ready);
        const AppState online = state();
        const QString copyPath = m_h->offline.filePath(OfflineStore::kBootstrapCopyFile);
        QVERIFY(QFile::exists(copyPath));

        QFile copy(copyPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QFileInfo json(m_h->offline.filePath(OfflineStore::kBootstrapFile));
        // BootstrapCopy::read takes the JSON file's size and modification time as its source.
        // Getting content back with the same menus as the online state shows the copy was written
        // for this JSON.
        const std::optional<BootstrapCopy::Content> content = BootstrapCopy::read(
            copy.readAll(), BootstrapCopy::Source{json.size(), json.lastModified().toMSecsSinceEpoch()});
        QVERIFY(content.has_value());
        QCOMPARE(content->menus, online.menus);

        api().fail("bootstrap", bootstrapNoAnswer());
        // Only the phase and menus are reset. A start with no answer must restore the menus from
        // the copy and stay offline.
        controller().update({.phase = AppPhase::Loading, .menus = QList<WaiterMenu>()});
        runSync(controller()._init());
        QCOMPARE(state().phase, AppPhase::Ready);
        QCOMPARE(state().menus, online.menus);
        QVERIFY(!state().online);
    }

    // A sign-out does not send the queue: the entry stays stored and no createOrder is made. Only
    // the displayed count resets.
    void signOutKeepsTheQueue()
    {
        ready();
        enqueue(pendingOn("a", 1));
        controller().update({.pendingCount = 1});
        runSync(controller().logout());
        QCOMPARE(queue(), QList<QJsonObject>{pendingOn("a", 1)});
        QCOMPARE(state().pendingCount, 0);
        QVERIFY(!api().calls().contains("createOrder"));
        QCOMPARE(state().phase, AppPhase::Login);
    }

    // ---- Full refresh ----

    void refreshOnlyWhenReadyAndIdle_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("busy");
        QTest::newRow("busy") << int(AppPhase::Ready) << true;
        QTest::newRow("login screen") << int(AppPhase::Login) << false;
    }
    // refresh does nothing, not even setting busy, unless the phase is Ready and busy is false.
    void refreshOnlyWhenReadyAndIdle()
    {
        QFETCH(int, phase);
        QFETCH(bool, busy);
        controller().update({.phase = AppPhase(phase), .busy = busy});
        const AppState before = state();
        runSync(controller().refresh());
        QVERIFY(api().calls().isEmpty());
        QCOMPARE(state(), before);
    }

    // refresh sets busy first, flushes the queue, reloads, then clears busy and the error.
    // busySeen records busy at each stateChanged, and its first value must be true.
    void refreshReloadsEverything()
    {
        ready(false);
        enqueue(pendingOn("a", 1));
        controller().update({.error = QString("old")});
        QList<bool> busySeen;
        connect(&controller(), &AppController::stateChanged, this,
                [this, &busySeen] { busySeen.append(state().busy); });
        api().answer("bootstrap", document(R"([{"id": 7, "name": "Patio"}])"));
        runSync(controller().refresh());
        QVERIFY(!busySeen.isEmpty());
        QVERIFY(busySeen.first());
        QVERIFY(!state().busy);
        QVERIFY(state().online);
        QVERIFY(!state().error);
        QCOMPARE(state().tables.first().name, QStringLiteral("Patio"));
        QCOMPARE(api().calls(), (QStringList{"createOrder", "bootstrap"}));
        QVERIFY(queue().isEmpty());
    }

    // Status -1 answers a document whose menus are a string. A 401 with terminal_unpaired goes to
    // Pairing, another 401 goes to Login, and every other row stays on Ready. online stays true
    // only for the malformed document and the unpaired terminal.
    void refreshFailures_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer, -1: malformed document
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("error");
        QTest::newRow("no answer") << 0 << "" << int(AppPhase::Ready) << false << kBootstrapUnreachable;
        QTest::newRow("server error") << 500 << "" << int(AppPhase::Ready) << false << "Erreur serveur.";
        QTest::newRow("terminal unpaired") << 401 << "terminal_unpaired" << int(AppPhase::Pairing) << true << "";
        QTest::newRow("staff rejected") << 401 << "token_expired" << int(AppPhase::Login) << false << "";
        QTest::newRow("malformed document")
            << -1 << "" << int(AppPhase::Ready) << true << QString::fromUtf8(AppController::kInvalidBootstrap);
    }
    void refreshFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, phase);
        QFETCH(bool, online);
        QFETCH(QString, error);
        ready();
        if (status == -1)
            api().answer("bootstrap", jsonObject(R"({"menus": "none"})"));
        else if (status == 0)
            api().fail("bootstrap", bootstrapNoAnswer());
        else
            api().fail("bootstrap", ApiException("Erreur serveur.", code, status));
        runSync(controller().refresh());
        QCOMPARE(int(state().phase), phase);
        QVERIFY(!state().busy);
        QCOMPARE(state().online, online);
        QCOMPARE(state().error.value_or(QString()), error);
        if (phase == int(AppPhase::Ready)) {
            // The previous floor plan and menus stay.
            QCOMPARE(state().tables.size(), 2);
            QCOMPARE(state().menus.size(), 1);
        }
    }

    // ---- Floor-plan poll ----

    void pollReplacesTablesAndSettings_data()
    {
        // Only JSON booleans replace the settings. Text "true" or missing settings keep the values
        // ready() applied: cart-leave confirmation true, order-sent confirmation false.
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("confirmCartLeave");
        QTest::addColumn<bool>("orderSentConfirmation");
        QTest::newRow("booleans taken") << jsonObject(R"({"waiter_confirm_cart_leave": false,
                                                          "waiter_show_order_sent_confirmation": true})")
                                        << false << true;
        QTest::newRow("text 'true' keeps the value") << jsonObject(R"({"waiter_confirm_cart_leave": "true",
                                                                       "waiter_show_order_sent_confirmation": "true"})")
                                                     << true << false;
        QTest::newRow("no settings") << QJsonObject() << true << false;
    }
    void pollReplacesTablesAndSettings()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, confirmCartLeave);
        QFETCH(bool, orderSentConfirmation);
        // The order is queued before ready(), so applying the document lays order -100 over table
        // 1.
        enqueue(pendingOn("a", 1));
        ready();
        QCOMPARE(openOrderIds(state().tables.at(0)), QList<qint64>{-100});
        controller().update({.busy = true, .error = QString("old")});
        QJsonObject answer = jsonObject(R"({"tables": [{"id": 1, "name": "Salle", "status": "free"}]})");
        answer.insert("settings", settings);
        api().answer("tables", answer);
        runSync(controller().refreshTables());
        // The backend's floor plan, without the overlay of the queue.
        QCOMPARE(state().tables.size(), 1);
        QCOMPARE(state().tables.first().status, QStringLiteral("free"));
        QVERIFY(state().tables.first().openOrders.isEmpty());
        QCOMPARE(state().waiterConfirmCartLeave, confirmCartLeave);
        QCOMPARE(state().waiterShowOrderSentConfirmation, orderSentConfirmation);
        QVERIFY(!state().busy);
        QVERIFY(!state().error);
        QVERIFY(state().online);
    }

    void pollFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("phase");
        QTest::newRow("no answer") << 0 << int(AppPhase::Ready);
        QTest::newRow("refused") << 503 << int(AppPhase::Ready);
        QTest::newRow("session closed") << 401 << int(AppPhase::Login);
    }
    // A failed poll always marks the terminal offline and clears busy. Only a 401 ends the
    // session, with the French session-closed notice; other failures keep the old error and the
    // tables.
    void pollFailures()
    {
        QFETCH(int, status);
        QFETCH(int, phase);
        ready();
        controller().update({.busy = true, .error = QString("kept")});
        // The refusals also carry the code session_closed, so only the status decides whether the
        // session ends.
        api().fail("tables", status ? ApiException("Erreur.", QString("session_closed"), status) : bootstrapNoAnswer());
        runSync(controller().refreshTables());
        QCOMPARE(int(state().phase), phase);
        QVERIFY(!state().online);
        QVERIFY(!state().busy);
        if (phase == int(AppPhase::Ready)) {
            QCOMPARE(state().error, std::optional<QString>("kept")); // a failed poll shows nothing
            QCOMPARE(state().tables.size(), 2);
        } else {
            QCOMPARE(state().notice, std::optional<QString>(AppStrings::of("fr").sessionClosed()));
        }
    }

    // Outside Ready the poll sends nothing and leaves online as it was.
    void pollOutsideTheHomeScreenDoesNothing()
    {
        controller().update({.phase = AppPhase::Login, .online = false});
        runSync(controller().refreshTables());
        QVERIFY(api().calls().isEmpty());
        QVERIFY(!state().online);
    }

    // Holding the bootstrap shows that refreshTables returns before the synchronisation it
    // started: online is already true while no signal has fired. After release, the
    // synchronisation sends the order and reloads, and the reload's two tables replace the poll's
    // empty list.
    void firstSuccessfulPollAfterOfflineSynchronises()
    {
        ready(false);
        enqueue(pendingOn("a", 1));
        api().answer("tables", jsonObject(R"({"tables": []})"));
        api().answer("createOrder", jsonObject(R"({"id": 9})"));
        api().answer("bootstrap", document());
        api().hold("bootstrap");
        QSignalSpy synchronised(&controller(), &AppController::reconnectionSynchronised);
        runSync(controller().refreshTables());
        // The poll does not wait for the synchronisation.
        QVERIFY(state().online);
        QCOMPARE(synchronised.count(), 0);

        api().release("bootstrap");
        runSync(yieldUntil([&synchronised] { return synchronised.count() == 1; }));
        QCOMPARE(api().calls(), (QStringList{"tables", "createOrder", "bootstrap"}));
        QVERIFY(queue().isEmpty());
        QCOMPARE(state().pendingCount, 0);
        QCOMPARE(state().tables.size(), 2); // the bootstrap's floor plan
    }

    // Already online, the poll made by afterOrderSent calls only the tables. createOrder fails, so
    // the queue survives and the manual flush can be counted: one createOrder and no bootstrap.
    void pollWhileOnlineDoesNotSynchronise()
    {
        ready(true);
        enqueue(pendingOn("a", 1));
        api().answer("tables", jsonObject(R"({"tables": []})"));
        api().fail("createOrder", bootstrapNoAnswer());
        runSync(controller().afterOrderSent());
        QCOMPARE(api().calls(), QStringList{"tables"});
        // A synchronisation started by the poll would have taken the flush turn before this one.
        runSync(controller()._flushPendingOrders());
        QCOMPARE(api().callsTo("createOrder").size(), 1);
        QVERIFY(!api().calls().contains("bootstrap"));
    }

    // A bootstrap that comes back after its session ended changes nothing: not the screen, not
    // the stored session, not the stored copy of the document.
    void lateBootstrapOfAnEndedSessionIsDropped_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("phase");
        QTest::newRow("sign-out") << "logout" << int(AppPhase::Login);
        QTest::newRow("change of terminal") << "changeTerminal" << int(AppPhase::Pairing);
        QTest::newRow("credentials rejected") << "unauthorized" << int(AppPhase::Login);
        QTest::newRow("session closed") << "closeSession" << int(AppPhase::Login);
    }
    // Ends the session in four ways while the synchronisation's bootstrap is held. After release
    // the state, the tokens, the late document's printer host and the cached document all stay as
    // the ending left them.
    void lateBootstrapOfAnEndedSessionIsDropped()
    {
        QFETCH(QString, ending);
        QFETCH(int, phase);
        ready(false);
        signedInTokens();
        QJsonObject late = document();
        late.insert("printer", jsonObject(R"({"host": "192.0.2.99", "port": 9100, "width": 576})"));
        api().answer("tables", jsonObject(R"({"tables": []})"));
        api().answer("bootstrap", late);
        api().hold("bootstrap");
        QSignalSpy synchronised(&controller(), &AppController::reconnectionSynchronised);
        // The first successful poll after a time offline starts the synchronisation unawaited.
        runSync(controller().refreshTables());
        runSync(yieldUntil([this] { return !api().callsTo("bootstrap").isEmpty(); }));

        if (ending == "logout")
            runSync(controller().logout());
        else if (ending == "changeTerminal")
            runSync(controller().changeTerminal());
        else if (ending == "unauthorized")
            runSync(controller()._handleUnauthorized(ApiException("Refusé.", QString("token_expired"), 401)));
        else
            runSync(controller().closeSession());
        QCOMPARE(int(state().phase), phase);
        const AppState signedOut = state();

        api().release("bootstrap");
        // reconnectionSynchronised fires for the dropped load too, so it marks the point where the
        // late answer has been handled.
        runSync(yieldUntil([&synchronised] { return synchronised.count() == 1; }));
        QCOMPARE(state(), signedOut);
        QVERIFY(!state().waiter);
        QVERIFY(!state().busy);
        QVERIFY(!m_h->store.value("waiter_api_token"));
        QVERIFY(!m_h->store.value("waiter_staff_name"));
        QVERIFY(m_h->store.value("server_printer_host").value_or(QString()) != QStringLiteral("192.0.2.99"));
        QVERIFY(cachedDocument() != std::optional<QJsonObject>(late));
    }

    // A refresh whose session is ended by the 401 handling of a poll leaves the login screen as
    // the handling set it.
    void refreshOvertakenByRejectedCredentialsIsDropped()
    {
        ready();
        signedInTokens();
        api().answer("bootstrap", document(R"([{"id": 7, "name": "Patio"}])"));
        api().hold("bootstrap");
        QCoro::Task<> refreshing = controller().refresh();
        runSync(yieldUntil([this] { return !api().callsTo("bootstrap").isEmpty(); }));
        // refresh set busy before awaiting the held bootstrap.
        QVERIFY(state().busy);
        // The poll's 401 ends the session while the refresh is still waiting.
        api().fail("tables", ApiException("Session fermée.", QString("session_closed"), 401));
        runSync(controller().refreshTables());
        QCOMPARE(state().phase, AppPhase::Login);
        const AppState rejected = state();

        api().release("bootstrap");
        runSync(std::move(refreshing));
        // After release, the refresh neither reapplies the document nor changes anything: the
        // state equals what the 401 handling set.
        QCOMPARE(state(), rejected);
        QVERIFY(!state().busy);
        QCOMPARE(state().notice, std::optional<QString>(AppStrings::of("fr").sessionClosed()));
        QVERIFY(!m_h->store.value("waiter_staff_name"));
    }

    // A file that cannot be written is reported in the terminal's language, not in the
    // file layer's technical English.
    void storageFailuresAreShownInTheTerminalsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("French") << "fr";
        QTest::newRow("Arabic") << "ar";
        QTest::newRow("Spanish") << "es";
    }
    void storageFailuresAreShownInTheTerminalsLanguage()
    {
        QFETCH(QString, locale);
        ready();
        controller().update({.locale = locale});
        // A folder where the stored copy of the document goes: it cannot be replaced.
        QVERIFY(QDir().mkpath(m_h->offline.filePath(OfflineStore::kBootstrapFile) + QStringLiteral("/inside")));
        api().answer("bootstrap", document());
        runSync(controller().refresh());
        // The failed save shows AppStrings' storageError for the current locale; busy is cleared
        // and the phase stays Ready.
        QCOMPARE(state().error, std::optional<QString>(AppStrings::of(locale).storageError()));
        QVERIFY(!state().busy);
        QCOMPARE(state().phase, AppPhase::Ready);
    }

    // The synchronisation ignores a 401 on createOrder and a bootstrap with no answer. It still
    // signals once, stays Ready, and the order stays queued.
    void synchronisationIgnoresFailures()
    {
        ready(false);
        enqueue(pendingOn("a", 1));
        api().fail("createOrder", ApiException("Non autorisé.", QString("token_expired"), 401));
        api().fail("bootstrap", bootstrapNoAnswer());
        QSignalSpy synchronised(&controller(), &AppController::reconnectionSynchronised);
        runSync(controller()._syncAfterReconnect());
        QCOMPARE(synchronised.count(), 1);
        // Loading flushes first, so the queue is offered twice.
        QCOMPARE(api().callsTo("createOrder").size(), 2);
        QCOMPARE(state().phase, AppPhase::Ready);
        QCOMPARE(queue().size(), 1);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestBootstrapRefresh)
#include "test_bootstrap_refresh.moc"
