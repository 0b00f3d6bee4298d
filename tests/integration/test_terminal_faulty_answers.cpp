// The terminal's controller and its real backend client in front of a server on loopback that
// answers like a captive portal, a broken proxy or a redirecting host: nothing half-answered
// counts as done. An order is queued instead of being taken as sent, and a queued order stays.
#include "guarded_test_main.h"
#include "controller_harness.h"
#include "core/app_config.h"
#include "core/waiter_api.h"
#include "http_recorder_server.h"
#include "json_text.h"
#include "run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;
using Answer = HttpRecorderServer::Answer;
Q_DECLARE_METATYPE(HttpRecorderServer::Answer)

namespace {

// The shared objects of the program around a real WaiterApi aimed at the server.
struct FaultyTerminal
{
    explicit FaultyTerminal(const QString &baseUrl)
        : api(AppConfig(baseUrl), session, WaiterApi::Timeouts{3000ms, 3000ms})
    {
        store.setValue(QString::fromLatin1(SessionStore::kApiToken), QStringLiteral("staff"));
        // Orders are queued and sent for the staff member signed in.
        controller.update({.waiter = WaiterProfile::fromJson(jsonObject(R"({"id": 5, "name": "Samir"})"))});
    }

    QTemporaryDir documents;
    FixedPaths paths{documents.path(), documents.path()};
    MemorySecureStore store;
    SessionStore session{store};
    WaiterApi api;
    OfflineStore offline{paths};
    ManualClock clock;
    ExposedController controller{session, api, offline, clock};
};

QJsonObject queuedEntry()
{
    return jsonObject(R"({"client_uuid": "q-1", "waiter_id": 5, "local_id": -5, "reference": "SWAIT-1",
                          "table_id": 3, "service_mode": null, "note": "", "items": [{"item_id": 101, "quantity": 1}],
                          "preparation_print_mode": "local", "created_at": "2024-05-01T11:00:00.000Z",
                          "total": 12, "items_count": 1})");
}

} // namespace

class TestTerminalFaultyAnswers : public QObject
{
    Q_OBJECT

private slots:
    void halfAnswersAreNoAnswers_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("a captive portal's page")
            << Answer::text(200, "<html><body><form>Wi-Fi de l'hôtel</form></body></html>", "text/html");
        QTest::newRow("a cut answer") << Answer::json(201, "{\"order\": {\"id\": 77, \"refer");
        QTest::newRow("a binary answer") << Answer::text(200, QByteArray("\x1f\x8b\x08\x00", 4),
                                                         "application/octet-stream");
        QTest::newRow("a redirect elsewhere") << Answer::redirect(302, "http://127.0.0.1:9/login");
    }

    void halfAnswersAreNoAnswers()
    {
        QFETCH(Answer, answer);
        HttpRecorderServer server;
        server.setDefaultAnswer(answer);
        FaultyTerminal terminal(server.baseUrl());

        // Sent online: taken for no answer, so the order is queued under the uuid it was sent with.
        const QList<OrderRequestLine> items{{.itemId = 101, .quantity = 1}};
        const WaiterOrder order =
            runSync(terminal.controller.sendOrder(items, QString(), QStringLiteral("local"), std::nullopt, 3));
        QVERIFY(order.id < 0);
        QCOMPARE(order.status, QStringLiteral("pending"));
        const QList<QJsonObject> queue = runSync(terminal.offline.pendingOrders());
        QCOMPARE(queue.size(), 1);
        const QByteArray sentUuid =
            QJsonDocument::fromJson(server.lastRequest().body).object().value("client_uuid").toString().toUtf8();
        QCOMPARE(queue.first().value("client_uuid").toString().toUtf8(), sentUuid);
        QVERIFY(!terminal.controller.state().online);

        // Flushed: the entry stays for the next attempt.
        runSync(terminal.offline.enqueueOrder(queuedEntry()));
        runSync(terminal.controller._flushPendingOrders());
        QCOMPARE(runSync(terminal.offline.pendingOrders()).size(), 2);
        QCOMPARE(terminal.controller.state().pendingCount, 2);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestTerminalFaultyAnswers)
#include "test_terminal_faulty_answers.moc"
