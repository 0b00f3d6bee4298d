// Kills a process that queues and sends orders at random moments and checks, after every
// kill, that the queue file is still a valid queue holding every order whose queueing had
// completed. The test binary is its own child: started with kWriterFlag it becomes the writer.
#include "guarded_test_main.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "exposed_controller.h"
#include "http_recorder_server.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr auto kWriterFlag = "--queue-writer";
constexpr int kRounds = 40;
constexpr int kOrdersPerWriter = 200; // a writer that is never killed stops by itself
constexpr int kLatestKill = 25;       // a round's writer is killed after 1 to this many queued orders
constexpr int kRoundTimeoutMs = 20000;

// ---- The writer (child process) ----

// Queues orders as the order screen does while offline, reports each one once its queueing
// has returned, and every third order runs two overlapping flushes against the backend.
QCoro::Task<> queueAndSend(ExposedController &controller, int count)
{
    const QList<OrderRequestLine> items{{.itemId = 1, .quantity = 2}};
    const QString note = QStringLiteral("Sans sel");
    const QString printMode = QStringLiteral("local");
    const std::optional<QString> serviceMode = QStringLiteral("takeaway");
    const std::optional<qint64> noTable;
    for (int i = 0; i < count; ++i) {
        const WaiterOrder order = co_await controller.sendOrder(items, note, printMode, serviceMode, noTable);
        std::printf("queued %s\n", qPrintable(order.clientUuid.value_or(QString())));
        std::fflush(stdout);
        if (i % 3 == 2) {
            QCoro::Task<> first = controller._flushPendingOrders();
            QCoro::Task<> second = controller._flushPendingOrders();
            co_await first;
            co_await second;
        }
    }
    co_await controller._flushPendingOrders();
}

int runWriter(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 64;
    const QString documents = QString::fromLocal8Bit(argv[2]);
    const QString baseUrl = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();
    // Each writer signs its requests with a token of its own, so the backend can tell writers apart.
    const QString token = QString::fromLocal8Bit(argv[5]);

    MemorySecureStore store;
    store.setValue(QString::fromLatin1(SessionStore::kTerminalToken), QStringLiteral("terminal"));
    store.setValue(QString::fromLatin1(SessionStore::kApiToken), token);
    SessionStore session(store);
    WaiterApi api(AppConfig(baseUrl), session,
                  WaiterApi::Timeouts{std::chrono::milliseconds(3000), std::chrono::milliseconds(3000)});
    const FixedPaths paths(documents, documents);
    OfflineStore offline(paths);
    const SystemClock clock;
    ExposedController controller(session, api, offline, clock);
    // The orders are queued and sent for the staff member signed in.
    controller.update({.waiter = WaiterProfile::fromJson(QJsonObject{{"id", 5}, {"name", "Samir"}}), .online = false});
    try {
        runSync(queueAndSend(controller, count));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "writer failed: %s\n", error.what());
        return 1;
    }
    return 0;
}

// ---- The test (parent process) ----

// Spins the event loop until the condition holds; false when the time ran out first.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wakeUp;
    wakeUp.start(10);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The client uuids of a queue file read strictly, or an explanation of what is wrong with it.
// A file that does not exist yet is an empty queue.
struct QueueFile
{
    QSet<QString> uuids;
    QString defect;
};

QueueFile readQueueFile(const QString &path)
{
    QueueFile queue;
    QFile file(path);
    if (!file.exists())
        return queue;
    if (!file.open(QIODevice::ReadOnly)) {
        queue.defect = QStringLiteral("unreadable");
        return queue;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        queue.defect = QStringLiteral("not JSON: ") + error.errorString();
    else if (!document.isObject() || document.object().keys() != QStringList{"orders"}
             || !document.object().value("orders").isArray())
        queue.defect = QStringLiteral("not a queue object");
    const QJsonArray orders = document.object().value("orders").toArray();
    for (const QJsonValue &order : orders) {
        const QString uuid = order.toObject().value("client_uuid").toString();
        if (!order.isObject() || uuid.isEmpty() || queue.uuids.contains(uuid))
            queue.defect = QStringLiteral("an entry without object form or with a missing or repeated uuid");
        queue.uuids.insert(uuid);
    }
    return queue;
}

// The backend's side: like the real one it keeps one order per client uuid, and it counts
// how often each uuid was posted, and by which writer.
class RecordingBackend
{
public:
    RecordingBackend()
    {
        m_server.setResponder([this](const HttpRecorderServer::Request &request) { return answer(request); });
    }

    [[nodiscard]] QString baseUrl() const { return m_server.baseUrl(); }
    [[nodiscard]] QSet<QString> orderUuids() const { return QSet<QString>(m_orders.keyBegin(), m_orders.keyEnd()); }
    // Posts of a uuid the backend already held.
    [[nodiscard]] int repeatedPosts() const { return m_posts - static_cast<int>(m_orders.size()); }
    // Orders one writer posted more than once: only a crash may make an order go out again.
    [[nodiscard]] QStringList postedTwiceByOneWriter() const { return m_postedTwiceByOneWriter; }

private:
    HttpRecorderServer::Answer answer(const HttpRecorderServer::Request &request)
    {
        if (request.method != "POST" || request.path != QLatin1String("/api/v1/waiter/orders"))
            return HttpRecorderServer::Answer::json(404, R"({"message": "unexpected"})");
        const QString uuid = QJsonDocument::fromJson(request.body).object().value("client_uuid").toString();
        ++m_posts;
        const QString writer = QString::fromUtf8(request.header("Authorization").value_or(QByteArray()));
        const QString post = writer + QLatin1Char(' ') + uuid;
        if (m_writerPosts.contains(post))
            m_postedTwiceByOneWriter.append(post);
        m_writerPosts.insert(post);
        if (!m_orders.contains(uuid))
            m_orders.insert(uuid, m_orders.size() + 1);
        const QJsonObject order{{"id", m_orders.value(uuid)}, {"client_uuid", uuid}, {"status", "sent"}};
        return HttpRecorderServer::Answer::json(201, QJsonDocument(QJsonObject{{"order", order}}).toJson());
    }

    HttpRecorderServer m_server;
    QHash<QString, qint64> m_orders;
    int m_posts = 0;
    QSet<QString> m_writerPosts; // "<writer's credential> <uuid>"
    QStringList m_postedTwiceByOneWriter;
};

} // namespace

class TestOfflineQueueDurability : public QObject
{
    Q_OBJECT

    QTemporaryDir m_documents;
    RecordingBackend m_backend;
    QSet<QString> m_acknowledged; // orders whose queueing returned, as the writers reported them

    QString queuePath() const { return m_documents.filePath(QStringLiteral("waiter_offline/pending_orders.json")); }

    void startWriter(QProcess &writer, int orders, const QString &name) const
    {
        const QStringList arguments{QString::fromLatin1(kWriterFlag), m_documents.path(), m_backend.baseUrl(),
                                    QString::number(orders), QStringLiteral("writer-") + name};
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
    }

    // Takes the complete lines the writer has printed; returns how many orders they report.
    int collectReports(QProcess &writer)
    {
        int reported = 0;
        while (writer.canReadLine()) {
            const QString line = QString::fromUtf8(writer.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("queued ")))
                continue;
            m_acknowledged.insert(line.mid(7));
            ++reported;
        }
        return reported;
    }

    void checkQueueAfterKill(const QSet<QString> &sent, int round)
    {
        const QueueFile queue = readQueueFile(queuePath());
        QVERIFY2(queue.defect.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(queue.defect)));
        for (const QString &uuid : std::as_const(m_acknowledged)) {
            QVERIFY2(queue.uuids.contains(uuid) || sent.contains(uuid),
                     qPrintable(QStringLiteral("round %1: order %2 was queued, then lost").arg(round).arg(uuid)));
        }
    }

private slots:
    void initTestCase() { QVERIFY(m_documents.isValid()); }

    void killedWriterLosesNoQueuedOrder()
    {
        int kills = 0;
        for (int round = 0; round < kRounds; ++round) {
            QProcess writer;
            startWriter(writer, kOrdersPerWriter, QString::number(round));
            const int killAfter = QRandomGenerator::global()->bounded(1, kLatestKill + 1);
            int reported = 0;
            const bool reachedKillPoint = waitUntil(
                [&] {
                    reported += collectReports(writer);
                    return reported >= killAfter || writer.state() == QProcess::NotRunning;
                },
                kRoundTimeoutMs);
            QVERIFY2(reachedKillPoint, "the writer stopped making progress");
            QCOMPARE(writer.state(), QProcess::Running); // it was killed, not finished or crashed
            writer.kill();
            QVERIFY(waitUntil([&writer] { return writer.state() == QProcess::NotRunning; }, kRoundTimeoutMs));
            ++kills;
            // What it printed before dying was reported after its queueing had returned.
            collectReports(writer);
            checkQueueAfterKill(m_backend.orderUuids(), round);
            if (QTest::currentTestFailed())
                return;
        }

        // A last writer that is left alone sends everything that is queued.
        QProcess drain;
        startWriter(drain, 0, QStringLiteral("drain"));
        QVERIFY(waitUntil([&drain] { return drain.state() == QProcess::NotRunning; }, kRoundTimeoutMs));
        QCOMPARE(drain.exitStatus(), QProcess::NormalExit);
        QCOMPARE(drain.exitCode(), 0);
        const QueueFile queue = readQueueFile(queuePath());
        QVERIFY(queue.defect.isEmpty());
        QVERIFY(queue.uuids.isEmpty());

        const QSet<QString> onBackend = m_backend.orderUuids();
        QVERIFY(m_acknowledged.size() >= kRounds);
        QVERIFY(onBackend.contains(m_acknowledged));
        // Sent entries leave the file in batches, so a kill may make the orders of the batch it
        // interrupted go out again (the backend keeps each once); without a kill in between,
        // nothing is posted twice.
        QCOMPARE(m_backend.postedTwiceByOneWriter(), QStringList());
        qInfo("%d orders acknowledged, %d on the backend, %d posted again after %d kills", int(m_acknowledged.size()),
              int(onBackend.size()), m_backend.repeatedPosts(), kills);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], kWriterFlag) == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestOfflineQueueDurability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return testsupport::execGuarded(&test, argc, argv);
}

#include "test_offline_queue_durability.moc"
