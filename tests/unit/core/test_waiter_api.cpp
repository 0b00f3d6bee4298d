/*
 * Checks the waiter HTTP client against loopback servers: which requests it builds, how it reads
 * answers, and how it fails. Before each test function, init creates a recording HTTP server, an
 * in-memory secure store holding both tokens, and a session store built over that store; cleanup
 * destroys them in reverse order. Most tests are data-driven: each row carries a lambda that calls
 * one client operation, runSync drives the coroutine to its end, and the request the server
 * recorded, or the value or exception that came back, is compared with the row. Small local
 * servers and a store whose reads always fail stage connection and keyring faults that the
 * recording server cannot produce.
 */
#include "guarded_test_main.h"
#include "core/api_exception.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "http_recorder_server.h"
#include "run_sync.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using testsupport::runSync;
using testsupport::runSyncExpecting;
using Answer = HttpRecorderServer::Answer;

// An operation under test, its result dropped (a plain lambda returning discardApiResult(...)).
using Call = std::function<QCoro::Task<>(WaiterApi &)>;
// An operation whose result is one JSON object.
using ObjectCall = std::function<QCoro::Task<QJsonObject>(WaiterApi &)>;
// Registers these types with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them as column values.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ObjectCall)
Q_DECLARE_METATYPE(HttpRecorderServer::Answer)

namespace {

// init stores this under the session store's terminal-token key; the sign-in row expects it as a
// Bearer credential.
constexpr auto kTerminalToken = "terminal-secret";
// init stores this under the API-token key; every authenticated operation except sign-in expects
// it as a Bearer credential.
constexpr auto kApiToken = "api-secret";
const QByteArray kApiAbsent = "<absent>";
// The first duration is the connect time-out and the second the receive time-out, as the tests
// that shorten one or the other show; 5000 ms for both keeps well-behaved exchanges from timing
// out.
const WaiterApi::Timeouts kRoomyTimeouts{5000ms, 5000ms};
// The message expected whenever no usable answer came back: transport faults, non-JSON or blank
// error bodies, redirects, and successes whose body is not a JSON object.
const QString kApiUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);
// One order line as the order screen builds it; QJsonObject writes its keys sorted.
const QByteArray kItemsText = R"([{"item_id":3,"options":[7,9],"quantity":2}])";

// Awaits the task and drops its value, so operations with different result types all fit the Call
// signature; an exception from the awaited task passes through to whoever awaits this one.
template <typename T>
QCoro::Task<> discardApiResult(QCoro::Task<T> task)
{
    // The task is moved in and awaited here, so its exception or completion surfaces at this
    // point.
    co_await std::move(task);
}

// One order line (item 3, quantity 2, options 7 and 9) that the client must serialise as exactly
// kItemsText.
QList<OrderRequestLine> sampleItems()
{
    return {{.itemId = 3, .quantity = 2, .optionIds = {7, 9}}};
}

// Lets data rows tell "not given" from "given but empty": QString() maps to std::nullopt, while
// QStringLiteral("") stays a value holding an empty text.
std::optional<QString> optionalText(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    return text;
}

// A negative id means "none" in data rows: -1 maps to std::nullopt, while 0 and every positive id
// are passed on.
std::optional<qint64> optionalId(qint64 id)
{
    if (id < 0)
        return std::nullopt;
    return id;
}

// Expected results are written as JSON text; text that is not a JSON object, "" for instance,
// yields an empty QJsonObject, so such rows compare against {}.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Returns the recorded header's value, or kApiAbsent when the request did not carry that header.
QByteArray headerOrAbsent(const HttpRecorderServer::Request &request, const QByteArray &name)
{
    return request.header(name).value_or(kApiAbsent);
}

// Builds the exact Authorization value expected for a token, for example "Bearer " followed by the
// token text.
QByteArray bearer(const char *token)
{
    return QByteArray("Bearer ") + token;
}

// Holds TCP connections open without ever reading them: a TLS client waits forever for the
// server's handshake, so its request is never sent.
class SilentServer : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port; no newConnection handler is connected, so accepted
    // connections wait in the pending queue and nothing is ever read from or written to them.
    SilentServer()
    {
        if (!listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on 127.0.0.1");
    }
};

// Answers the first request of each connection and keeps the connection open; when a second
// request arrives on it, closes the connection without answering (a backend or proxy dropping an
// idle kept-alive connection just as a request comes). Records the method of every request.
class KeepAliveDropServer : public QTcpServer
{
public:
    // Listens on a free loopback port and throws if it cannot, so a test never runs against a
    // server that is not there.
    KeepAliveDropServer()
    {
        if (!listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        // Drains every pending connection on each signal, because several can be queued before the
        // handler runs.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The buffer and the request count are per connection and held by shared_ptr, so
                // the readyRead lambda that captures them keeps them alive as long as the socket.
                auto buffer = std::make_shared<QByteArray>();
                auto served = std::make_shared<int>(0);
                // Each readyRead appends what arrived and returns early until one whole request
                // (head plus body) is buffered.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, served] {
                    *buffer += socket->readAll();
                    // The head ends at the first blank line; without it the request is still
                    // incomplete.
                    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = buffer->left(headEnd);
                    // A missing Content-Length gives an empty text, which converts to 0, so a
                    // request without a body counts as complete once its head is in.
                    const qsizetype length = headerValue(head, "content-length").toLongLong();
                    // Waits for the whole body: for example, a head ending at offset 100 with
                    // Content-Length 30 needs 134 bytes buffered (100 + 4 + 30).
                    if (buffer->size() < headEnd + 4 + length)
                        return;
                    // The method is the request line's text before its first space, for example
                    // "POST"; it is recorded before the decision below, so a dropped request is
                    // counted too.
                    m_requests.append(head.left(head.indexOf(' ')));
                    // Removes the consumed request so that a later request on the same connection
                    // starts at the front of the buffer.
                    buffer->remove(0, headEnd + 4 + length);
                    // Post-increment: the first request sees 0 and is answered; every later one on
                    // the same connection sees 1 or more and the connection is closed without a
                    // reply.
                    if ((*served)++ > 0) {
                        socket->disconnectFromHost();
                        return;
                    }
                    // A fixed 200 reply with a two-byte empty JSON object and no Connection:
                    // close, so the client keeps the connection open for reuse.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
                });
                // The socket deletes itself after disconnecting; the server stays its parent until
                // then.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // serverPort() is the port picked by listen(0), so the URL is valid only after construction
    // succeeds.
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // Methods of all requests, across all connections, in arrival order, the dropped ones
    // included.
    [[nodiscard]] const QList<QByteArray> &requests() const { return m_requests; }

private:
    // Matches the header name case-insensitively, so name must be given in lower case; splitting
    // on '\n' leaves a trailing '\r', which trimmed() removes, and an absent header gives an empty
    // text.
    static QByteArray headerValue(const QByteArray &head, const QByteArray &name)
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

    // Filled only by the readyRead handlers, one entry per complete request.
    QList<QByteArray> m_requests;
};

// The secure store of a locked keyring: every read fails.
class FailingSecureStore : public SecureStore
{
public:
    // The throw happens inside the coroutine body, so the failure surfaces when the returned task
    // is awaited; the co_return after it is never reached, but its presence is what makes this
    // function a coroutine.
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw SecureStoreException(QStringLiteral("keyring locked"));
        co_return std::nullopt;
    }
    // Writes and removes succeed and do nothing; only reads model the locked keyring.
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

} // namespace

// Each test function gets a fresh recording server and stores from init, so the recorded requests
// start empty and hold only what that test sent.
class TestWaiterApi : public QObject
{
    Q_OBJECT

    std::unique_ptr<HttpRecorderServer> m_server;
    // Preloaded by init with both tokens; tests change or remove entries directly to stage a
    // missing, empty or replaced credential.
    std::unique_ptr<MemorySecureStore> m_secure;
    // Built over m_secure, and every client made by makeApi reads tokens through it.
    std::unique_ptr<SessionStore> m_session;

    // A client on the given base URL sharing the test's session store; the default time-outs are
    // roomy enough that only deliberate faults fail.
    [[nodiscard]] std::unique_ptr<WaiterApi> makeApi(const QString &baseUrl,
                                                     WaiterApi::Timeouts timeouts = kRoomyTimeouts) const
    {
        return std::make_unique<WaiterApi>(AppConfig(baseUrl), *m_session, timeouts);
    }
    // The usual client, aimed at the recording server.
    [[nodiscard]] std::unique_ptr<WaiterApi> makeApi() const { return makeApi(m_server->baseUrl()); }
    // A client whose backend meets the fault: a refused port, or the server answering every
    // request (a re-sent one too) as scripted; the receive time-out is shortened to 300 ms.
    [[nodiscard]] std::unique_ptr<WaiterApi> makeFaultyApi(bool refused, const Answer &answer) const
    {
        // Set even when the port is refused; the recording server then receives nothing, which
        // failures checks by comparing requests().isEmpty() with refused.
        m_server->setDefaultAnswer(answer);
        const QString baseUrl =
            refused ? QStringLiteral("http://127.0.0.1:%1").arg(HttpRecorderServer::unusedPort()) : m_server->baseUrl();
        // Connect 5000 ms, receive 300 ms: a stalled or silent answer fails within a fraction of a
        // second rather than after several seconds.
        return makeApi(baseUrl, WaiterApi::Timeouts{5000ms, 300ms});
    }

private slots:
    // Runs before each test function and replaces whatever the previous one left behind.
    void init()
    {
        m_server = std::make_unique<HttpRecorderServer>();
        m_secure = std::make_unique<MemorySecureStore>();
        // Both tokens are present by default, so each operation's expected Authorization value is
        // known unless a test removes or changes a token.
        m_secure->setValue(QString::fromLatin1(SessionStore::kTerminalToken), QString::fromLatin1(kTerminalToken));
        m_secure->setValue(QString::fromLatin1(SessionStore::kApiToken), QString::fromLatin1(kApiToken));
        m_session = std::make_unique<SessionStore>(*m_secure);
    }
    void cleanup()
    {
        // Reverse of creation order: the session store goes before the secure store it was built
        // from, and the server goes last.
        m_session.reset();
        m_secure.reset();
        m_server.reset();
    }

    // One row per client operation: the exact method, path, query, Authorization value (or
    // kApiAbsent) and body bytes the server must receive.
    void operations_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("authorization");
        // Bodies are compared byte for byte, so the order in which the client writes keys is part
        // of what each row checks.
        QTest::addColumn<QByteArray>("body"); // empty: no body

        const QByteArray none = kApiAbsent;
        const QByteArray terminal = bearer(kTerminalToken);
        const QByteArray api = bearer(kApiToken);
        // The pairing start is unauthenticated; its body carries a non-ASCII name, so the row also
        // checks that the body is sent as UTF-8.
        QTest::newRow("pairStart") << Call([](WaiterApi &a) { return discardApiResult(a.pairStart()); })
                                   << QByteArray("POST") << "/api/v1/waiter/pair"
                                   << "" << none << QStringLiteral(R"({"name":"Téléphone serveur"})").toUtf8();
        // The pairing code appears as a path segment, and no Authorization header is sent.
        QTest::newRow("pairStatus") << Call([](WaiterApi &a) {
            return discardApiResult(a.pairStatus(QStringLiteral("c0ffee-12")));
        }) << QByteArray("GET") << "/api/v1/waiter/pair/c0ffee-12"
                                    << "" << none << QByteArray();
        QTest::newRow("pairClaim") << Call([](WaiterApi &a) {
            return discardApiResult(a.pairClaim(QStringLiteral("c0ffee-12")));
        }) << QByteArray("POST") << "/api/v1/waiter/pair/c0ffee-12/claim"
                                   << "" << none << QByteArray();
        // Sign-in is the only operation sent with the terminal token; the body lists pin first,
        // then email and password, as the client writes them.
        QTest::newRow("login") << Call([](WaiterApi &a) {
            return discardApiResult(
                a.login(QStringLiteral("ana@zinc.ma"), QStringLiteral("s3cret"), QStringLiteral("1234")));
        }) << QByteArray("POST")
                               << "/api/v1/waiter/login"
                               << "" << terminal
                               << QByteArray(R"({"pin":"1234","email":"ana@zinc.ma","password":"s3cret"})");
        // Logout and session close return no value, so the lambda returns their task as is.
        QTest::newRow("logout") << Call([](WaiterApi &a) { return a.logout(); }) << QByteArray("POST")
                                << "/api/v1/waiter/logout"
                                << "" << api << QByteArray();
        QTest::newRow("closeSession") << Call([](WaiterApi &a) { return a.closeSession(); }) << QByteArray("POST")
                                      << "/api/v1/waiter/session/close"
                                      << "" << api << QByteArray();
        QTest::newRow("bootstrap") << Call([](WaiterApi &a) { return discardApiResult(a.bootstrap()); })
                                   << QByteArray("GET") << "/api/v1/waiter/bootstrap"
                                   << "" << api << QByteArray();
        QTest::newRow("tables") << Call([](WaiterApi &a) { return discardApiResult(a.tables()); }) << QByteArray("GET")
                                << "/api/v1/waiter/tables"
                                << "" << api << QByteArray();
        // The waiter filter becomes a waiter_id query item after scope.
        QTest::newRow("orders of one waiter")
            << Call([](WaiterApi &a) { return discardApiResult(a.orders(QStringLiteral("all"), 7)); })
            << QByteArray("GET") << "/api/v1/waiter/orders"
            << "scope=all&waiter_id=7" << api << QByteArray();
        // Without a waiter id, only scope is sent; no empty waiter_id item appears.
        QTest::newRow("orders without waiter")
            << Call([](WaiterApi &a) { return discardApiResult(a.orders(QStringLiteral("me"), std::nullopt)); })
            << QByteArray("GET") << "/api/v1/waiter/orders"
            << "scope=me" << api << QByteArray();
        // The kiosk list always asks with pending=0, with no argument involved.
        QTest::newRow("kioskOrders") << Call([](WaiterApi &a) { return discardApiResult(a.kioskOrders()); })
                                     << QByteArray("GET") << "/api/v1/waiter/orders/kiosk"
                                     << "pending=0" << api << QByteArray();
        // The time carries a +02:00 offset and milliseconds; the body must hold the same instant
        // in UTC: 12:15:30.250+02:00 becomes 10:15:30.250Z.
        QTest::newRow("createOrder") << Call([](WaiterApi &a) {
            const QDateTime occurredAt =
                QDateTime::fromString(QStringLiteral("2024-05-01T12:15:30.250+02:00"), Qt::ISODateWithMs);
            return discardApiResult(a.createOrder(QStringLiteral("5f0c-uuid"), sampleItems(),
                                                  QStringLiteral("SAB12-42"), QStringLiteral("Sans sel"), occurredAt,
                                                  QStringLiteral("local"), QStringLiteral("dine_in"), 12));
        }) << QByteArray("POST") << "/api/v1/waiter/orders"
                                     << "" << api
                                     << QByteArray(
                                            R"({"client_uuid":"5f0c-uuid","table_id":12,"service_mode":"dine_in",)"
                                            R"("note":"Sans sel","items":)")
                + kItemsText
                + QByteArray(R"(,"local_reference":"SAB12-42","preparation_print_mode":"local",)"
                             R"("occurred_at":"2024-05-01T10:15:30.250Z"})");
        // An id beyond 32 bits shows that ids are written whole, in decimal.
        QTest::newRow("payOrder") << Call([](WaiterApi &a) {
            // 4100000123 is above 2147483647, the largest signed 32-bit value, so the path only
            // matches if the id keeps its full 64-bit value.
            return discardApiResult(a.payOrder(4100000123, QStringLiteral("card"), QStringLiteral("agent")));
        }) << QByteArray("POST") << "/api/v1/waiter/orders/4100000123/pay"
                                  << "" << api
                                  << QByteArray(R"({"payment_method":"card","receipt_print_mode":"agent"})");
        QTest::newRow("confirmKioskOrder")
            << Call([](WaiterApi &a) { return discardApiResult(a.confirmKioskOrder(41, 5)); }) << QByteArray("POST")
            << "/api/v1/waiter/orders/41/confirm"
            << "" << api << QByteArray(R"({"table_id":5})");
        // With arguments 41, 36 and "ar", the body gets language "ar" and arabic_font_size 36; the
        // call has no result, so its task is returned directly.
        QTest::newRow("printLabels") << Call([](WaiterApi &a) { return a.printLabels(41, 36, QStringLiteral("ar")); })
                                     << QByteArray("POST") << "/api/v1/waiter/orders/41/labels"
                                     << "" << api << QByteArray(R"({"language":"ar","arabic_font_size":36})");
        // The only PUT the client issues, with the mode as the single body key.
        QTest::newRow("updateTicketNumberMode")
            << Call([](WaiterApi &a) { return discardApiResult(a.updateTicketNumberMode(QStringLiteral("server"))); })
            << QByteArray("PUT") << "/api/v1/waiter/settings"
            << "" << api << QByteArray(R"({"ticket_number_mode":"server"})");
    }
    // Drives one operation against the recording server and checks the request line, every fixed
    // header, and the body.
    void operations()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, body);

        const auto api = makeApi();
        // runSync runs the coroutine to its end; the server's default answer is accepted by every
        // operation listed.
        runSync(call(*api));

        // Exactly one request: no retry, and no extra call such as a token refresh.
        QCOMPARE(m_server->requests().size(), 1);
        const HttpRecorderServer::Request &request = m_server->lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        // The query is compared fully encoded, and an empty text stands for no query at all.
        QCOMPARE(request.query.toString(QUrl::FullyEncoded), query);
        QCOMPARE(headerOrAbsent(request, "Authorization"), authorization);
        QCOMPARE(headerOrAbsent(request, "Accept"), QByteArray("application/json"));
        QCOMPARE(headerOrAbsent(request, "X-Terminal-Platform"), QByteArray("android"));
        QCOMPARE(headerOrAbsent(request, "X-App-Version"), AppConfig::versionText().toUtf8());
        // Only the prefix (product name, version, opening parenthesis) is fixed; what follows
        // inside the parentheses is not checked, and the actual value is printed on failure.
        QVERIFY2(headerOrAbsent(request, "User-Agent").startsWith("Tavelo/" + AppConfig::versionText().toUtf8() + " ("),
                 headerOrAbsent(request, "User-Agent").constData());
        QCOMPARE(headerOrAbsent(request, "Accept-Language"), QByteArray("fr"));
        QCOMPARE(request.body, body);
        // A Content-Type header is sent only with a body; requests without one must not carry it.
        QCOMPARE(headerOrAbsent(request, "Content-Type"), body.isEmpty() ? kApiAbsent : QByteArray("application/json"));
    }

    // Each row removes or empties one stored token and checks that the operation needing it sends
    // no Authorization header.
    void missingCredentialSendsNoAuthorization_data()
    {
        QTest::addColumn<QString>("storedKey");
        // A null text means the key is removed from the store; an empty text stores an empty
        // value.
        QTest::addColumn<QString>("storedValue"); // null: the key is removed
        QTest::addColumn<Call>("call");
        const Call bootstrap = [](WaiterApi &a) { return discardApiResult(a.bootstrap()); };
        const Call login = [](WaiterApi &a) {
            return discardApiResult(a.login(std::nullopt, std::nullopt, QStringLiteral("1234")));
        };
        QTest::newRow("no API token") << QString::fromLatin1(SessionStore::kApiToken) << QString() << bootstrap;
        QTest::newRow("empty API token") << QString::fromLatin1(SessionStore::kApiToken) << QStringLiteral("")
                                         << bootstrap;
        // The API token is still stored: sign-in must not fall back to it.
        QTest::newRow("no terminal token") << QString::fromLatin1(SessionStore::kTerminalToken) << QString() << login;
        QTest::newRow("empty terminal token")
            << QString::fromLatin1(SessionStore::kTerminalToken) << QStringLiteral("") << login;
    }
    // Applies the row's change to the shared store before the client is created, then sends one
    // request.
    void missingCredentialSendsNoAuthorization()
    {
        QFETCH(QString, storedKey);
        QFETCH(QString, storedValue);
        QFETCH(Call, call);
        // remove is a coroutine and must be run to completion, whereas setValue takes effect at
        // once.
        if (storedValue.isNull())
            runSync(m_secure->remove(storedKey));
        else
            m_secure->setValue(storedKey, storedValue);

        const auto api = makeApi();
        runSync(call(*api));
        // No header at all, rather than "Bearer " followed by nothing.
        QCOMPARE(headerOrAbsent(m_server->lastRequest(), "Authorization"), kApiAbsent);
    }

    // One client sends two requests with the stored token replaced between them; the second must
    // carry the new value, so the client must not keep a copy of the token.
    void tokensAreReadAtEveryRequest()
    {
        const auto api = makeApi();
        runSync(api->tables());
        m_secure->setValue(QString::fromLatin1(SessionStore::kApiToken), QStringLiteral("next-shift"));
        runSync(api->tables());

        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(headerOrAbsent(m_server->requests().at(0), "Authorization"), bearer(kApiToken));
        QCOMPARE(headerOrAbsent(m_server->requests().at(1), "Authorization"), QByteArray("Bearer next-shift"));
    }

    // Each row gives email, password and PIN as null (not given), empty, or a value, together with
    // the exact body expected.
    void loginBody_data()
    {
        QTest::addColumn<QString>("email"); // null: not given
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QByteArray>("body");
        const QString empty = QStringLiteral(""); // given, but empty (a null text means not given)
        // Empty email and password are left out just like absent ones; only the PIN remains.
        QTest::newRow("PIN only, empty e-mail and password")
            << empty << empty << "1234" << QByteArray(R"({"pin":"1234"})");
        QTest::newRow("e-mail and password, no PIN")
            << "ana@zinc.ma"
            << "pw" << QString() << QByteArray(R"({"email":"ana@zinc.ma","password":"pw"})");
        // An empty PIN is dropped as well, so the body holds only the credentials.
        QTest::newRow("empty PIN left out")
            << "ana@zinc.ma"
            << "pw" << empty << QByteArray(R"({"email":"ana@zinc.ma","password":"pw"})");
        // With nothing given, the body is an empty JSON object rather than no body.
        QTest::newRow("nothing given") << QString() << QString() << QString() << QByteArray("{}");
    }
    void loginBody()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, pin);
        QFETCH(QByteArray, body);
        const auto api = makeApi();
        runSync(api->login(optionalText(email), optionalText(password), optionalText(pin)));
        QCOMPARE(m_server->lastRequest().body, body);
    }

    // Rows vary the optional order fields; the expected bodies show the client's key order:
    // client_uuid, table_id, service_mode, note, items, local_reference, preparation_print_mode,
    // occurred_at.
    void createOrderBody_data()
    {
        QTest::addColumn<QString>("clientUuid");
        QTest::addColumn<QString>("localReference");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QDateTime>("occurredAt"); // invalid: not given
        QTest::addColumn<QString>("printMode");
        QTest::addColumn<QString>("serviceMode");
        QTest::addColumn<qint64>("tableId"); // -1: no table
        QTest::addColumn<QByteArray>("body");

        const QByteArray items = ",\"items\":" + kItemsText;
        // With every optional text empty, only table_id and items remain; table_id is always
        // written, as null when there is no table.
        QTest::newRow("nothing optional: table null")
            << ""
            << ""
            << "" << QDateTime() << ""
            << "" << qint64(-1) << QByteArray(R"({"table_id":null)") + items + '}';
        // Whitespace-only note and print mode count as empty and are left out, while table 12 is
        // written as a number.
        QTest::newRow("blank note and print mode left out")
            << ""
            << ""
            << " \t " << QDateTime() << "   "
            << "" << qint64(12) << QByteArray(R"({"table_id":12)") + items + '}';
        // " agent " is sent as "agent" and "  Sans sel " as "Sans sel": surrounding whitespace is
        // trimmed before writing.
        QTest::newRow("note and print mode trimmed")
            << ""
            << ""
            << "  Sans sel " << QDateTime() << " agent "
            << "" << qint64(12)
            << QByteArray(R"({"table_id":12,"note":"Sans sel")") + items + R"(,"preparation_print_mode":"agent"})";
        // Service mode is written when given, and table_id is still present as null.
        QTest::newRow("take-away without table")
            << ""
            << ""
            << "" << QDateTime() << ""
            << "takeaway" << qint64(-1) << QByteArray(R"({"table_id":null,"service_mode":"takeaway")") + items + '}';
        // The client uuid comes first in the body and the local reference after the items.
        QTest::newRow("uuid and reference")
            << "5f0c-uuid"
            << "SWAIT-1"
            << "" << QDateTime() << ""
            << "" << qint64(3)
            << QByteArray(R"({"client_uuid":"5f0c-uuid","table_id":3)") + items + R"(,"local_reference":"SWAIT-1"})";
        // The date changes too when converted to UTC.
        QTest::newRow("time converted to UTC")
            << ""
            << ""
            << "" << QDateTime::fromString(QStringLiteral("2024-12-31T23:30:00-02:00"), Qt::ISODate) << ""
            << "" << qint64(-1)
            << QByteArray(R"({"table_id":null)") + items + R"(,"occurred_at":"2025-01-01T01:30:00.000Z"})";
    }
    // Sends one order built from the row and compares the recorded body bytes.
    void createOrderBody()
    {
        QFETCH(QString, clientUuid);
        QFETCH(QString, localReference);
        QFETCH(QString, note);
        QFETCH(QDateTime, occurredAt);
        QFETCH(QString, printMode);
        QFETCH(QString, serviceMode);
        QFETCH(qint64, tableId);
        QFETCH(QByteArray, body);
        // An invalid QDateTime in the row means the time is not given at all.
        const std::optional<QDateTime> time = occurredAt.isValid() ? std::optional(occurredAt) : std::nullopt;

        const auto api = makeApi();
        runSync(api->createOrder(clientUuid, sampleItems(), localReference, note, time, printMode, serviceMode,
                                 optionalId(tableId)));
        QCOMPARE(m_server->lastRequest().body, body);
    }

    // Receipt print modes are trimmed, and dropped when blank or empty; the payment method is
    // always present.
    void payOrderReceiptMode_data()
    {
        QTest::addColumn<QString>("receiptPrintMode");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("trimmed") << "  local  "
                                 << QByteArray(R"({"payment_method":"cash","receipt_print_mode":"local"})");
        QTest::newRow("blank left out") << " \t" << QByteArray(R"({"payment_method":"cash"})");
        QTest::newRow("empty left out") << "" << QByteArray(R"({"payment_method":"cash"})");
    }
    void payOrderReceiptMode()
    {
        QFETCH(QString, receiptPrintMode);
        QFETCH(QByteArray, body);
        const auto api = makeApi();
        runSync(api->payOrder(8, QStringLiteral("cash"), receiptPrintMode));
        QCOMPARE(m_server->lastRequest().body, body);
    }

    // A kiosk order confirmed without a table still sends table_id, as an explicit null.
    void confirmKioskOrderWithoutTable()
    {
        const auto api = makeApi();
        runSync(api->confirmKioskOrder(41, std::nullopt));
        QCOMPARE(m_server->lastRequest().body, QByteArray(R"({"table_id":null})"));
    }

    // The result is the backend's ticket_number_mode when it is a text; otherwise it falls back to
    // the requested mode, except that any mode other than "local" falls back to "server", as the
    // "auto" row shows.
    void updateTicketNumberMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("local, empty object") << "local" << QByteArray("{}") << "local";
        QTest::newRow("server, empty object") << "server" << QByteArray("{}") << "server";
        QTest::newRow("other mode, empty object") << "auto" << QByteArray("{}") << "server";
        // An empty body is read as an empty object, so the requested mode comes back.
        QTest::newRow("local, empty body") << "local" << QByteArray() << "local";
        QTest::newRow("backend's mode wins") << "local" << QByteArray(R"({"ticket_number_mode":"server"})") << "server";
        // A non-text mode is ignored, so the request's "local" is returned.
        QTest::newRow("mode that is not a text") << "local" << QByteArray(R"({"ticket_number_mode":1})") << "local";
    }
    // Queues one answer for the next request and compares the mode that the client returns.
    void updateTicketNumberMode()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        // enqueue scripts only the next answer, here the only request this test sends.
        m_server->enqueue(Answer::json(200, answer));
        const auto api = makeApi();
        QCOMPARE(runSync(api->updateTicketNumberMode(mode)), result);
    }

    // Both list calls return the answer's "orders" array, or an empty array when that key is
    // missing or not an array.
    void ordersList_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("orders");
        QTest::newRow("orders") << false << QByteArray(R"({"orders":[{"id":1},{"id":2}]})")
                                << QByteArray(R"([{"id":1},{"id":2}])");
        QTest::newRow("orders absent") << false << QByteArray(R"({"count":0})") << QByteArray("[]");
        QTest::newRow("orders not a list") << false << QByteArray(R"({"orders":{"id":1}})") << QByteArray("[]");
        QTest::newRow("kiosk orders") << true << QByteArray(R"({"orders":[{"id":5}]})") << QByteArray(R"([{"id":5}])");
        QTest::newRow("kiosk orders absent") << true << QByteArray("{}") << QByteArray("[]");
    }
    // The same parsing is checked for the waiter's orders and for the kiosk orders.
    void ordersList()
    {
        QFETCH(bool, kiosk);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, orders);
        m_server->enqueue(Answer::json(200, answer));
        const auto api = makeApi();
        const QJsonArray list =
            kiosk ? runSync(api->kioskOrders()) : runSync(api->orders(QStringLiteral("me"), std::nullopt));
        QCOMPARE(list, QJsonDocument::fromJson(orders).array());
    }

    // bootstrap returns the whole answer object, while creating, paying and confirming return its
    // "order" member, or an empty object when that member is missing.
    void objectAnswers_data()
    {
        QTest::addColumn<ObjectCall>("call");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QByteArray>("result");

        const ObjectCall bootstrap = [](WaiterApi &a) { return a.bootstrap(); };
        const ObjectCall create = [](WaiterApi &a) {
            return a.createOrder(QString(), sampleItems(), QString(), QString(), std::nullopt, QString(), QString(), 4);
        };
        const ObjectCall pay = [](WaiterApi &a) { return a.payOrder(8, QStringLiteral("cash"), QString()); };
        const ObjectCall confirm = [](WaiterApi &a) { return a.confirmKioskOrder(8, 4); };
        const QByteArray withOrder = R"({"order":{"id":8,"status":"open"},"ok":true})";
        const QByteArray withoutOrder = R"({"ok":true})";

        QTest::newRow("whole answer") << bootstrap << Answer::json(200, R"({"menus":[],"restaurant":{"id":1}})")
                                      << QByteArray(R"({"menus":[],"restaurant":{"id":1}})");
        // An empty, whitespace-only or 204 body on a success counts as an empty object, not as a
        // failure.
        QTest::newRow("empty body") << bootstrap << Answer::json(200, "") << QByteArray("{}");
        QTest::newRow("blank body") << bootstrap << Answer::json(200, " \r\n") << QByteArray("{}");
        QTest::newRow("204 without body") << bootstrap << Answer::json(204, "") << QByteArray("{}");
        QTest::newRow("createOrder order")
            << create << Answer::json(201, withOrder) << QByteArray(R"({"id":8,"status":"open"})");
        QTest::newRow("createOrder no order") << create << Answer::json(201, withoutOrder) << QByteArray("{}");
        QTest::newRow("payOrder order") << pay << Answer::json(200, withOrder)
                                        << QByteArray(R"({"id":8,"status":"open"})");
        QTest::newRow("payOrder no order") << pay << Answer::json(200, withoutOrder) << QByteArray("{}");
        QTest::newRow("confirm order") << confirm << Answer::json(200, withOrder)
                                       << QByteArray(R"({"id":8,"status":"open"})");
        QTest::newRow("confirm no order") << confirm << Answer::json(200, withoutOrder) << QByteArray("{}");
    }
    // Queues the row's answer and compares the operation's object with the expected JSON.
    void objectAnswers()
    {
        QFETCH(ObjectCall, call);
        QFETCH(Answer, answer);
        QFETCH(QByteArray, result);
        m_server->enqueue(answer);
        const auto api = makeApi();
        QCOMPARE(runSync(call(*api)), objectOf(result));
    }

    // Each row scripts one fault for bootstrap and gives the expected status (-1 for none),
    // message and code (kApiAbsent for none).
    void failures_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("status"); // -1: no status
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("code");

        // A refused port never reaches the server; the default-constructed Answer is not used in
        // this case.
        QTest::newRow("refused port") << true << Answer() << -1 << kApiUnreachable << kApiAbsent;
        QTest::newRow("no answer") << false << Answer::noAnswer() << -1 << kApiUnreachable << kApiAbsent;
        // The status line arrives before the stall: still no answer.
        QTest::newRow("slow answer") << false << Answer::slowAnswer() << -1 << kApiUnreachable << kApiAbsent;
        QTest::newRow("closed at once") << false << Answer::closeAtOnce() << -1 << kApiUnreachable << kApiAbsent;
        // An error status keeps its number even when the body is not JSON, but the message falls
        // back to the unreachable text.
        QTest::newRow("500 HTML") << false
                                  << Answer::text(500, "<html><body><h1>Internal Server Error</h1></body></html>",
                                                  "text/html")
                                  << 500 << kApiUnreachable << kApiAbsent;
        // The JSON message is trimmed of surrounding spaces, and the code is taken as given.
        QTest::newRow("422 JSON")
            << false
            << Answer::json(422, QStringLiteral(R"({"message":"  Table déjà occupée ","code":"table_busy"})").toUtf8())
            << 422 << QStringLiteral("Table déjà occupée") << QByteArray("table_busy");
        QTest::newRow("401 session closed")
            << false << Answer::json(401, R"({"message":"Session terminée.","code":"session_closed"})") << 401
            << QStringLiteral("Session terminée.") << QByteArray("session_closed");
        // A blank message falls back to the unreachable text while the code is still reported.
        QTest::newRow("blank message") << false << Answer::json(409, R"({"message":"   ","code":"duplicate"})") << 409
                                       << kApiUnreachable << QByteArray("duplicate");
        QTest::newRow("404 empty body") << false << Answer::json(404, "") << 404 << kApiUnreachable << kApiAbsent;
        // A success whose body is not a JSON object is no answer: nothing counts as done.
        QTest::newRow("200 captive portal page")
            << false << Answer::text(200, "<html><body>Connectez-vous au Wi-Fi</body></html>", "text/html") << -1
            << kApiUnreachable << kApiAbsent;
        QTest::newRow("200 cut JSON") << false << Answer::json(200, R"({"order":{"id":4)") << -1 << kApiUnreachable
                                      << kApiAbsent;
        QTest::newRow("201 binary") << false
                                    << Answer::text(201, QByteArray("\x00\xff\x1f\x8b", 4), "application/octet-stream")
                                    << -1 << kApiUnreachable << kApiAbsent;
        // A JSON array or a JSON string on a success is no object, so it is treated as no answer
        // and carries no status.
        QTest::newRow("200 JSON list") << false << Answer::json(200, "[1,2]") << -1 << kApiUnreachable << kApiAbsent;
        QTest::newRow("200 JSON text") << false << Answer::json(200, R"("ok")") << -1 << kApiUnreachable << kApiAbsent;
        // A redirect is not followed, and is no answer either.
        QTest::newRow("302 redirect") << false << Answer::redirect(302, "http://127.0.0.1:9/elsewhere") << -1
                                      << kApiUnreachable << kApiAbsent;
        // A relative Location is not followed either.
        QTest::newRow("301 redirect") << false << Answer::redirect(301, "/api/v1/waiter/bootstrap2") << -1
                                      << kApiUnreachable << kApiAbsent;
        // A redirect status without a Location gets no status and its JSON message is not used.
        QTest::newRow("308 without location")
            << false << Answer::json(308, R"({"message":"Ailleurs."})") << -1 << kApiUnreachable << kApiAbsent;
    }
    // Runs bootstrap on a client meeting the row's fault and checks every part of the resulting
    // exception.
    void failures()
    {
        QFETCH(bool, refused);
        QFETCH(Answer, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QByteArray, code);

        const auto api = makeFaultyApi(refused, answer);
        // Waits up to 10000 ms, well above the 300 ms receive time-out, for the expected exception
        // type.
        const auto error = runSyncExpecting<ApiException>(api->bootstrap(), 10000);

        QVERIFY2(error.has_value(), "no ApiException");
        QCOMPARE(error->statusCode().value_or(-1), status);
        QCOMPARE(error->message(), message);
        // A missing code is mapped to kApiAbsent before comparing, so both cases share one column.
        QCOMPARE(error->code().value_or(QString::fromLatin1(kApiAbsent)).toUtf8(), code);
        // what() carries the same text as message().
        QCOMPARE(QString::fromStdString(error->what()), message);
        // The fault was met at the scripted server, not on the way to it.
        QCOMPARE(m_server->requests().isEmpty(), refused);
    }

    // Logout faces the same transport and backend faults as the failure tests.
    void logoutIgnoresBackendFailures_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("refused port") << true << Answer();
        QTest::newRow("no answer") << false << Answer::noAnswer();
        QTest::newRow("500 HTML") << false << Answer::text(500, "<html></html>", "text/html");
        QTest::newRow("401 session closed") << false << Answer::json(401, R"({"code":"session_closed"})");
    }
    // Logout must complete without an exception whatever the backend does.
    void logoutIgnoresBackendFailures()
    {
        QFETCH(bool, refused);
        QFETCH(Answer, answer);
        const auto api = makeFaultyApi(refused, answer);
        runSync(api->logout(), 10000);
        // The fault happened at the recording server unless the port was refused.
        QCOMPARE(m_server->requests().isEmpty(), refused);
    }

    // Only backend failures are converted or ignored; a failing secure store reaches the caller.
    void otherFailuresPassThrough_data()
    {
        // Three operations that each need a token read before sending anything.
        QTest::addColumn<Call>("call");
        QTest::newRow("logout") << Call([](WaiterApi &a) { return a.logout(); });
        QTest::newRow("bootstrap") << Call([](WaiterApi &a) { return discardApiResult(a.bootstrap()); });
        QTest::newRow("login") << Call(
            [](WaiterApi &a) { return discardApiResult(a.login(std::nullopt, std::nullopt, QStringLiteral("1"))); });
    }
    // Builds its own session store and client over a store whose reads throw, instead of the
    // shared ones.
    void otherFailuresPassThrough()
    {
        QFETCH(Call, call);
        FailingSecureStore lockedStore;
        SessionStore session(lockedStore);
        WaiterApi api(AppConfig(m_server->baseUrl()), session, kRoomyTimeouts);
        // The keyring error must arrive unchanged as SecureStoreException, not wrapped as an
        // ApiException.
        const auto error = runSyncExpecting<SecureStoreException>(call(api));
        QVERIFY2(error.has_value(), "the secure store's failure did not reach the caller");
        QCOMPARE(error->message(), QStringLiteral("keyring locked"));
        // The failing token read happens before any request is sent.
        QVERIFY(m_server->requests().isEmpty());
    }

    // Neither the credentials nor the request go to where a redirect points: the exchange fails
    // as "no answer" at the first server.
    void redirectsAreNotFollowed_data()
    {
        // Rows pair each redirect status with a POST with a body and with a GET.
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        const Call create = [](WaiterApi &a) {
            return discardApiResult(a.createOrder(QStringLiteral("u-1"), sampleItems(), QString(), QString(),
                                                  std::nullopt, QString(), QString(), 4));
        };
        const Call bootstrap = [](WaiterApi &a) { return discardApiResult(a.bootstrap()); };
        // Five statuses times two calls give ten rows.
        for (const int status : {301, 302, 303, 307, 308}) {
            QTest::addRow("POST, %d", status) << create << status;
            QTest::addRow("GET, %d", status) << bootstrap << status;
        }
    }
    // The recording server answers with a redirect to a second server; only the first may see a
    // request.
    void redirectsAreNotFollowed()
    {
        QFETCH(Call, call);
        QFETCH(int, status);
        // A second recording server stands as the redirect target, so any request that follows the
        // redirect would be recorded there.
        HttpRecorderServer elsewhere;
        // The Location is an absolute URL on the second server.
        m_server->setDefaultAnswer(Answer::redirect(status, elsewhere.baseUrl().toUtf8() + "/collect"));
        const auto api = makeApi();
        const auto error = runSyncExpecting<ApiException>(call(*api), 10000);
        QVERIFY2(error.has_value(), "no ApiException");
        // A redirect yields no status in the exception.
        QVERIFY(!error->statusCode().has_value());
        QCOMPARE(m_server->requests().size(), 1);
        // Neither the credentials nor the body reached the redirect target.
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // QNetworkAccessManager sends a request again by itself when a kept-alive connection closes
    // before the answer. A POST with a body (an order, a payment, labels, a sign-in, a pairing)
    // must reach the backend once only: the exchange fails as "no answer" instead.
    void postsAreNeverSentTwice_data()
    {
        // Each row names the expected method and whether it must reach the server exactly once.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("once");
        QTest::newRow("createOrder") << Call([](WaiterApi &a) {
            return discardApiResult(a.createOrder(QStringLiteral("u-1"), sampleItems(), QString(), QString(),
                                                  std::nullopt, QString(), QString(), 4));
        }) << QByteArray("POST") << true;
        QTest::newRow("payOrder") << Call([](WaiterApi &a) {
            return discardApiResult(a.payOrder(8, QStringLiteral("cash"), QString()));
        }) << QByteArray("POST") << true;
        QTest::newRow("printLabels") << Call([](WaiterApi &a) { return a.printLabels(8, 36, QStringLiteral("fr")); })
                                     << QByteArray("POST") << true;
        QTest::newRow("confirmKioskOrder")
            << Call([](WaiterApi &a) { return discardApiResult(a.confirmKioskOrder(8, 2)); }) << QByteArray("POST")
            << true;
        QTest::newRow("pairStart") << Call([](WaiterApi &a) { return discardApiResult(a.pairStart()); })
                                   << QByteArray("POST") << true;
        QTest::newRow("login") << Call(
            [](WaiterApi &a) { return discardApiResult(a.login(std::nullopt, std::nullopt, QStringLiteral("1234"))); })
                               << QByteArray("POST") << true;
        // The fault is real: Qt sends a GET again on a new connection.
        QTest::newRow("a GET is sent again")
            << Call([](WaiterApi &a) { return discardApiResult(a.bootstrap()); }) << QByteArray("GET") << false;
    }
    // Uses a server that answers the first request on a connection and drops the connection on the
    // second.
    void postsAreNeverSentTwice()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(bool, once);
        KeepAliveDropServer server;
        // The roomy time-outs ensure that only the dropped connection can make the call fail.
        const auto api = makeApi(server.baseUrl(), kRoomyTimeouts);
        // A first exchange leaves a kept-alive connection for the request under test.
        runSync(api->tables(), 10000);
        // The warm-up request was answered and its connection stays open for the next request.
        QCOMPARE(server.requests().size(), 1);

        const auto error = runSyncExpecting<ApiException>(call(*api), 10000);
        // mid(1) drops the warm-up GET, leaving only the attempts of the call under test.
        const QList<QByteArray> sent = server.requests().mid(1);
        if (once) {
            QVERIFY2(error.has_value(), "no ApiException");
            QVERIFY(!error->statusCode().has_value());
            // Exactly one attempt, with the expected method, and it failed with no status.
            QCOMPARE(sent, QList<QByteArray>{method});
        } else {
            // The re-sent GET goes over a new connection where it is the first request, so it may
            // be answered; no error is required for this row.
            QVERIFY(sent.size() >= 2);
            QCOMPARE(sent.first(), method);
        }
    }

    // The language of the terminal goes with every request; a code that is no language tag
    // (the stored code is the user's choice) falls back to French rather than reach a header.
    void acceptLanguage_data()
    {
        // Each row pairs a stored language with the Accept-Language value that must be sent.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("Arabic") << "ar" << QByteArray("ar");
        QTest::newRow("Spanish") << "es" << QByteArray("es");
        QTest::newRow("a region") << "fr-MA" << QByteArray("fr-MA");
        // Text containing CR and LF is not a language tag, so French is sent and no extra header
        // is created.
        QTest::newRow("a line break") << "ar\r\nX-Injected: 1" << QByteArray("fr");
        QTest::newRow("empty") << "" << QByteArray("fr");
    }
    // Sets the language on a fresh client and inspects the header of one request.
    void acceptLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, sent);
        const auto api = makeApi();
        api->setLanguage(language);
        runSync(api->tables());
        QCOMPARE(headerOrAbsent(m_server->lastRequest(), "Accept-Language"), sent);
        // No header named in the injected text reached the server.
        QCOMPARE(headerOrAbsent(m_server->lastRequest(), "X-Injected"), kApiAbsent);
    }

    // A TLS handshake that the server never answers keeps the request from being sent, which is
    // the one way to hold a loopback connection in its connect phase: a plain TCP connect to
    // 127.0.0.1 completes in the kernel before any server code runs.
    void connectTimeoutAbortsUnsentRequest()
    {
        // The test needs a TLS client handshake; without a TLS backend it is skipped rather than
        // failed.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend available");
        // Accepts the TCP connection and never answers the handshake, so the request stays unsent.
        SilentServer silent;
        // Connect 300 ms, receive 60 s: only the connect time-out can end the exchange within the
        // 10 s limit.
        const auto api = makeApi(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()),
                                 WaiterApi::Timeouts{300ms, 60000ms});
        QElapsedTimer clock;
        clock.start();
        const auto error = runSyncExpecting<ApiException>(api->bootstrap(), 10000);
        const qint64 elapsed = clock.elapsed();

        QVERIFY2(error.has_value(), "no ApiException");
        QVERIFY(!error->statusCode().has_value());
        QCOMPARE(error->message(), kApiUnreachable);
        // 250 ms rather than 300 leaves room for timer slack while still ruling out an immediate
        // failure.
        QVERIFY2(elapsed >= 250, "failed before the connect time-out could fire");
    }

    // The connect timer stops once the connection is up, for every request shape (a POST
    // without a body too): an answer slower than the connect time-out (but within the receive
    // time-out) still arrives, and the server sees the request once.
    void connectTimeoutStopsOnceTheConnectionIsUp_data()
    {
        // One row per request shape; all answer with the same delayed JSON.
        QTest::addColumn<ObjectCall>("call");
        QTest::newRow("GET") << ObjectCall([](WaiterApi &a) { return a.tables(); });
        QTest::newRow("POST with a body") << ObjectCall([](WaiterApi &a) { return a.pairStart(); });
        QTest::newRow("POST without a body")
            << ObjectCall([](WaiterApi &a) { return a.pairClaim(QStringLiteral("p-1")); });
        // The PUT returns a text, so it is wrapped into an object with the same key, letting every
        // row share the ObjectCall check.
        QTest::newRow("PUT") << ObjectCall([](WaiterApi &a) -> QCoro::Task<QJsonObject> {
            const QString mode = co_await a.updateTicketNumberMode(QStringLiteral("local"));
            const QJsonObject result{{"ticket_number_mode", mode}};
            co_return result;
        });
    }
    // Answers after 1500 ms: above the 300 ms connect time-out, below the 10000 ms receive
    // time-out.
    void connectTimeoutStopsOnceTheConnectionIsUp()
    {
        QFETCH(ObjectCall, call);
        m_server->setDefaultAnswer(Answer::json(200, R"({"ticket_number_mode":"local"})").delayedBy(1500ms));
        const auto api = makeApi(m_server->baseUrl(), WaiterApi::Timeouts{300ms, 10000ms});
        // A 20000 ms limit allows for the delay; the answer's mode must come back intact.
        QCOMPARE(runSync(call(*api), 20000).value("ticket_number_mode"), QJsonValue("local"));
        // One request means the connect time-out neither aborted nor re-sent the request.
        QCOMPARE(m_server->requests().size(), 1);
    }

    // The same for the session close, whose answer has no result: it must not fail.
    void emptyPostOutlastsTheConnectTimeout()
    {
        // The same 1500 ms delay; the answer carries only a message, and the session close returns
        // nothing.
        m_server->setDefaultAnswer(Answer::json(200, R"({"message":"Session fermée."})").delayedBy(1500ms));
        const auto api = makeApi(m_server->baseUrl(), WaiterApi::Timeouts{300ms, 10000ms});
        // runSyncExpecting returns no value when the call completes without an ApiException, which
        // is what this checks.
        QVERIFY(!runSyncExpecting<ApiException>(api->closeSession(), 20000).has_value());
        QCOMPARE(m_server->requests().size(), 1);
    }
};

TAVELO_TEST_GUILESS_MAIN(TestWaiterApi)
#include "test_waiter_api.moc"
