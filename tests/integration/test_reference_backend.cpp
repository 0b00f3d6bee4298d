// The reference backend started in-process on 127.0.0.1 (port 0) and driven through the
// terminal's own client, WaiterApi; the admin endpoints through a plain QNetworkAccessManager.

#include "guarded_test_main.h"
#include "json_text.h"
#include "core/api_exception.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/restaurant_info.h"
#include "models/waiter_menu.h"
#include "models/waiter_order.h"
#include "models/waiter_profile.h"
#include "models/waiter_table.h"
#include "reference_backend.h"
#include "restaurant_seed.h"
#include "run_sync.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using testsupport::runSync;
using testsupport::runSyncExpecting;

namespace {

// PINs of the three seeded staff members: manager, waiter and cashier, in the order the login rows
// expect.
const QString kManagerPin = QStringLiteral("1111");
const QString kWaiterPin = QStringLiteral("2222");
const QString kCashierPin = QStringLiteral("3333");
// The manager's e-mail sign-in. The login rows check that its case is ignored, while the
// password's case is not.
const QString kManagerEmail = QStringLiteral("gerance@cafe-atlas.test");
const QString kManagerPassword = QStringLiteral("atlas-demo");
// Seed ids of the manager and the waiter, compared with waiterId on orders and used as waiter
// filters.
constexpr qint64 kManagerId = 1;
constexpr qint64 kWaiterId = 2;
// Two 5 s time-outs. faultModes builds its own pair with the receive time-out second, so only the
// no-answer and slow rows time out.
const WaiterApi::Timeouts kRoomyTimeouts{5000ms, 5000ms};
// The message the client reports when no usable answer came. The test expects it for no answer,
// for a slow answer past the time-out and for an HTML 500.
const QString kBackendUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);

// One terminal: its secure store, session store and backend client.
class Terminal
{
public:
    // Members are built in declaration order: store, then session on that store, then the client
    // on that session. Reordering the members would build the session or the client on an object
    // not yet constructed.
    Terminal(const QString &baseUrl, WaiterApi::Timeouts timeouts)
        : m_session(m_store), m_api(AppConfig(baseUrl), m_session, timeouts)
    { }

    WaiterApi &api() { return m_api; }
    // Both tokens live in the in-memory secure store; the client picks them up from there on its
    // next calls, as the tests rely on after every set.
    void setTerminalToken(const QString &token) { m_store.setValue(SessionStore::kTerminalToken, token); }
    void setApiToken(const QString &token) { m_store.setValue(SessionStore::kApiToken, token); }
    [[nodiscard]] QString terminalToken() const
    {
        // An absent token reads as an empty string.
        return m_store.value(SessionStore::kTerminalToken).value_or(QString());
    }
    [[nodiscard]] QString apiToken() const { return m_store.value(SessionStore::kApiToken).value_or(QString()); }

private:
    MemorySecureStore m_store;
    SessionStore m_session;
    WaiterApi m_api;
};

// What one HTTP exchange returned, filled either by exchange() through Qt's network stack or by
// RawClient from raw bytes.
struct HttpAnswer
{
    // Stays 0 when no HTTP status was received, for example when the transfer timed out or the
    // connection closed.
    int status = 0; // 0: no answer
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // A body that is not a JSON object gives an empty object, so value(...) on it yields empty
    // strings and zeros.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // Returns the first header whose name matches regardless of case, or an empty array when there
    // is none.
    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// Sends any method, including PUT and DELETE, with an optional body, and waits with a 5 s transfer
// time-out. On time-out or connection failure the status attribute is absent and reads as 0. The
// reply is read before deleteLater() releases it.
QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager *network, QNetworkRequest request, QByteArray method,
                                 QByteArray body)
{
    request.setTransferTimeout(5000);
    QNetworkReply *reply = network->sendCustomRequest(request, method, body);
    co_await reply;
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    co_return answer;
}

// Gives an empty array when the text is not a JSON array.
QJsonArray itemsOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

// One line of the item with quantity 1 and no options.
QList<OrderRequestLine> singleItem(qint64 itemId)
{
    return {OrderRequestLine{.itemId = itemId, .quantity = 1}};
}

// Parses each order to take its id; duplicates collapse in the set.
QSet<qint64> idsOf(const QJsonArray &orders)
{
    QSet<qint64> ids;
    for (const QJsonValue order : orders)
        ids.insert(WaiterOrder::fromJson(order.toObject()).id);
    return ids;
}

// Returns the table with that id from a floor-plan or bootstrap answer, or nullopt. Many callers
// dereference the result directly, so they rely on the table being seeded.
std::optional<WaiterTable> tableOf(const QJsonObject &floorPlan, qint64 tableId)
{
    for (const QJsonValue value : floorPlan.value(QLatin1String("tables")).toArray()) {
        const WaiterTable table = WaiterTable::fromJson(value.toObject());
        if (table.id == tableId)
            return table;
    }
    return std::nullopt;
}

// A client that writes raw bytes on one connection: what the terminal's own client never sends.
// Waits spin the event loop (the backend runs in the same thread) up to a time-out.
class RawClient
{
public:
    explicit RawClient(quint16 port) { m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port); }

    [[nodiscard]] bool connected()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    // Queues the bytes; they leave while the event loop runs inside one of the waits.
    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    [[nodiscard]] QTcpSocket &socket() { return m_socket; }
    // The peer closed the connection within the time.
    [[nodiscard]] bool closedWithin(int timeoutMs)
    {
        // Spins the event loop until the socket is unconnected, or the time runs out.
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    // The next answer (an interim "100 Continue" too); status 0 when none came whole before the
    // connection closed or the time ran out.
    [[nodiscard]] HttpAnswer answer(int timeoutMs = 10000)
    {
        std::optional<HttpAnswer> next;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                next = takeAnswer();
                return next || m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs));
        return next.value_or(HttpAnswer());
    }
    // "<status>" of every answer received and not yet taken, with " <code>" for an error.
    [[nodiscard]] QStringList answerLines()
    {
        QStringList lines;
        while (const std::optional<HttpAnswer> next = takeAnswer()) {
            const QString code = next->json().value(QLatin1String("code")).toString();
            lines.append(next->status < 400 ? QString::number(next->status)
                                            : QStringLiteral("%1 %2").arg(next->status).arg(code));
        }
        return lines;
    }

private:
    // Accumulates bytes until the head's blank line appears, then reads the status as the second
    // word of the status line: "HTTP/1.1 201 Created" gives 201.
    std::optional<HttpAnswer> takeAnswer()
    {
        m_received += m_socket.readAll();
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        // Splitting on LF leaves a CR at the end of each line; trimming the value removes it. A
        // line without a colon, or with a colon first, is skipped.
        const QList<QByteArray> lines = m_received.first(headEnd).split('\n');
        HttpAnswer answer;
        answer.status = lines.first().split(' ').value(1).toInt();
        for (const QByteArray &line : lines.sliced(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                answer.headers.append({line.first(colon), line.sliced(colon + 1).trimmed()});
        }
        // Without Content-Length the body is empty. For example, a head ending at offset 120 with
        // Content-Length 30 needs 154 bytes: the body runs from 124 to 154.
        const qsizetype end = headEnd + 4 + answer.header("Content-Length").toLongLong();
        if (m_received.size() < end)
            return std::nullopt;
        answer.body = m_received.sliced(headEnd + 4, end - headEnd - 4);
        // Drops the taken answer, so bytes of a following answer, such as the final answer after a
        // 100, stay for the next call.
        m_received.remove(0, end);
        return answer;
    }

    QTcpSocket m_socket;
    QByteArray m_received;
};

// A pairing request's head with these extra header lines; the body follows it.
QByteArray pairingHead(const QByteArray &headers)
{
    // Each extra header line must end in CRLF; the final CRLF ends the head, so a body appended
    // right after is the request's body.
    return "POST /api/v1/waiter/pair HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + headers
        + "\r\n";
}

// A chunked body of these chunks, with its last chunk.
QByteArray chunked(const QList<QByteArray> &chunks)
{
    // Each chunk is its size in hex, CRLF, the data and CRLF; the zero chunk and an empty trailer
    // close the body. For the 17-byte pairing body split 8 + 9, this gives "8", the first 8 bytes,
    // "9", the rest, then "0".
    QByteArray body;
    for (const QByteArray &chunk : chunks)
        body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return body + "0\r\n\r\n";
}

// 17 bytes. The Content-Length rows use that count, and "Content-Length: 17, 8" below sets it
// beside a wrong one.
const QByteArray kPairingBody = R"({"name":"Caisse"})";

// The resident memory of this process (the backend runs in it), in KiB.
qint64 residentKiB()
{
    // Linux-only source; elsewhere the function returns -1 and the memory test skips itself.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.sliced(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A client uuid as the terminal makes them, the same for the same label.
QString uuidOf(const QString &label)
{
    // A version-5 UUID in the null namespace is a pure function of the label, so data rows and
    // test bodies that name the same label get the same uuid.
    return QUuid::createUuidV5(QUuid(), label).toString(QUuid::WithoutBraces);
}

// Optional values of data tables: an empty text stands for "absent".
std::optional<QString> given(const QString &text)
{
    // Lets login rows leave a field out: an empty cell sends no field at all, rather than an empty
    // string.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// Every test gets a fresh backend from the demo seed, listening on a free loopback port. Each test
// talks to it through WaiterApi-driven Terminals for the waiter endpoints, and through plain
// requests for the admin ones.
class TestReferenceBackend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pairingFlow();
    void autoConfirmedPairing();
    void login_data();
    void login();
    void bootstrapReadsAsTheTerminalsRecords();
    void profilesFollowTheRoles_data();
    void profilesFollowTheRoles();
    void createdOrderIsPricedFromTheMenu_data();
    void createdOrderIsPricedFromTheMenu();
    void invalidOrdersAreRefused_data();
    void invalidOrdersAreRefused();
    void repeatedClientUuidGivesTheSameOrder();
    void ordersFollowScopeAndWaiter_data();
    void ordersFollowScopeAndWaiter();
    void payingTheLastOrderFreesTheTable();
    void payingAReservedTableFreesIt();
    void paymentRefusals_data();
    void paymentRefusals();
    void kioskOrdersAreListedAndConfirmed();
    void kioskConfirmationRefusals();
    void sessionCloseAnswersSessionClosed();
    void logoutAndMissingTokensAnswerUnauthenticated();
    void faultModes_data();
    void faultModes();
    void faultScopedToAPathPrefix();
    void faultLimitedToSomeRequests();
    void slowAnswerStillCreatesTheOrderOnce();
    void unknownFaultIsRefused();
    void resetRestoresTheSeed();
    void ticketNumberMode();
    void ticketNumberModeRefusals_data();
    void ticketNumberModeRefusals();
    void labelRequestsAreRecorded();
    void releaseFeedServesPublishedReleases();
    void releasePublicationRefusals_data();
    void releasePublicationRefusals();
    void unknownPathsAndMethods_data();
    void unknownPathsAndMethods();
    void badBodiesAreRefused_data();
    void badBodiesAreRefused();
    void listensOnLoopbackOnly_data();
    void listensOnLoopbackOnly();
    void brokenSeedsAreRefused_data();
    void brokenSeedsAreRefused();
    void dataFileReplacesTheDemo();
    void rawRequests_data();
    void rawRequests();
    void bodyAwaitedBehindExpectContinue();
    void slowClientsAreCutOff_data();
    void slowClientsAreCutOff();
    void connectionsServedAtOnceAreBounded();
    void refusedHugeBodyLeavesMemoryAlone();

private:
    // Replaces the fixture's backend by one with these options.
    void restartWith(const BackendOptions &options);
    // Sends one request to the current backend with a JSON content type. The given headers are
    // added after it, and the call blocks up to 10 s.
    [[nodiscard]] HttpAnswer http(const QByteArray &method, const QString &path, const QByteArray &body = {},
                                  const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Sends the object as compact JSON; an empty object sends no body at all.
    [[nodiscard]] HttpAnswer admin(const QByteArray &method, const QString &path, const QJsonObject &body = {});
    void setFault(const QJsonObject &fault);
    // A terminal paired through the admin confirmation, without a staff member signed in.
    [[nodiscard]] std::unique_ptr<Terminal> pairedTerminal(WaiterApi::Timeouts timeouts = kRoomyTimeouts);
    [[nodiscard]] std::unique_ptr<Terminal> signedIn(const QString &pin, WaiterApi::Timeouts timeouts = kRoomyTimeouts);
    // Places an order through the terminal's client with no local reference, so the order's
    // reference is the server's "CMD-" number.
    [[nodiscard]] WaiterOrder createOrder(Terminal &terminal, const QString &clientUuid, std::optional<qint64> tableId,
                                          const QList<OrderRequestLine> &items);
    // The admin order summary, carrying count, client_uuid_counts and label_requests, which tests
    // snapshot before and after a request.
    [[nodiscard]] QJsonObject adminOrders() { return admin("GET", QStringLiteral("/admin/orders")).json(); }

    // Replaced per test, and by restartWith() or dataFileReplacesTheDemo() within one.
    std::unique_ptr<ReferenceBackend> m_backend;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void TestReferenceBackend::init()
{
    // Port 0 lets the system choose a free port, read back through baseUrl() and port().
    m_backend = std::make_unique<ReferenceBackend>(RestaurantSeed::fromFile(RestaurantSeed::demoPath()));
    QVERIFY2(m_backend->listen(0), qPrintable(m_backend->errorString()));
    m_network = std::make_unique<QNetworkAccessManager>();
}

void TestReferenceBackend::cleanup()
{
    // The client manager goes first, before the backend it sends to.
    m_network.reset();
    m_backend.reset();
}

void TestReferenceBackend::restartWith(const BackendOptions &options)
{
    m_network = std::make_unique<QNetworkAccessManager>();
    // The new backend is built and listening on its own free port before the old one is destroyed
    // by the assignment. A fresh manager is made alongside it.
    m_backend = std::make_unique<ReferenceBackend>(RestaurantSeed::fromFile(RestaurantSeed::demoPath()), options);
    if (!m_backend->listen(0))
        throw std::runtime_error(m_backend->errorString().toStdString());
}

HttpAnswer TestReferenceBackend::http(const QByteArray &method, const QString &path, const QByteArray &body,
                                      const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(QUrl(m_backend->baseUrl() + path));
    // The JSON content type goes on every request, GET included; headers passed in are added
    // afterwards.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // exchange() already stops after 5 s of transfer, so the 10 s bound of runSync leaves it room
    // to finish.
    return runSync(exchange(m_network.get(), request, method, body), 10000);
}

HttpAnswer TestReferenceBackend::admin(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    const QByteArray text = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return http(method, path, text);
}

void TestReferenceBackend::setFault(const QJsonObject &fault)
{
    // Fails the test with the backend's body as the message when the fault is not accepted with
    // 200.
    const HttpAnswer answer = admin("PUT", QStringLiteral("/admin/fault"), fault);
    if (answer.status != 200)
        QFAIL(answer.body.constData());
}

std::unique_ptr<Terminal> TestReferenceBackend::pairedTerminal(WaiterApi::Timeouts timeouts)
{
    auto terminal = std::make_unique<Terminal>(m_backend->baseUrl(), timeouts);
    // pairStart answers with a uuid and a short code; the code is what a manager confirms.
    const QJsonObject started = runSync(terminal->api().pairStart());
    const QString code = started.value(QLatin1String("code")).toString();
    const HttpAnswer confirmed = admin("POST", QStringLiteral("/admin/pairings/%1/confirm").arg(code));
    if (confirmed.status != 200)
        throw std::runtime_error("pairing not confirmed: " + confirmed.body.toStdString());
    // The claim is made with the pairing uuid, not the code, and answers with the terminal token.
    const QJsonObject claimed = runSync(terminal->api().pairClaim(started.value(QLatin1String("uuid")).toString()));
    terminal->setTerminalToken(claimed.value(QLatin1String("token")).toString());
    return terminal;
}

std::unique_ptr<Terminal> TestReferenceBackend::signedIn(const QString &pin, WaiterApi::Timeouts timeouts)
{
    std::unique_ptr<Terminal> terminal = pairedTerminal(timeouts);
    // Sends only the PIN; e-mail and password stay absent.
    const QJsonObject answer = runSync(terminal->api().login(std::nullopt, std::nullopt, pin));
    terminal->setApiToken(answer.value(QLatin1String("token")).toString());
    return terminal;
}

WaiterOrder TestReferenceBackend::createOrder(Terminal &terminal, const QString &clientUuid,
                                              std::optional<qint64> tableId, const QList<OrderRequestLine> &items)
{
    // The current UTC time is passed, and "local" in the sixth place, which other calls to the
    // same method fill with a different value.
    const QJsonObject answer =
        runSync(terminal.api().createOrder(clientUuid, items, QString(), QString(), QDateTime::currentDateTimeUtc(),
                                           QStringLiteral("local"), QString(), tableId));
    return WaiterOrder::fromJson(answer);
}

// --- Pairing and sign-in -------------------------------------------------------------------

void TestReferenceBackend::pairingFlow()
{
    Terminal terminal(m_backend->baseUrl(), kRoomyTimeouts);
    // Pairing starts without any credential; the answer carries the uuid for polling, a
    // 6-character code and the terminal's name.
    const QJsonObject started = runSync(terminal.api().pairStart());
    const QString uuid = started.value(QLatin1String("uuid")).toString();
    const QString code = started.value(QLatin1String("code")).toString();
    QVERIFY(!uuid.isEmpty());
    QCOMPARE(code.size(), 6);
    QCOMPARE(started.value(QLatin1String("name")).toString(), QStringLiteral("Téléphone serveur"));

    // Before the admin confirms, the status is "pending" and a claim is refused with 409
    // pairing_pending.
    QCOMPARE(runSync(terminal.api().pairStatus(uuid)).value(QLatin1String("status")).toString(),
             QStringLiteral("pending"));
    const auto early = runSyncExpecting<ApiException>(terminal.api().pairClaim(uuid));
    QVERIFY(early);
    QCOMPARE(early->statusCode(), 409);
    QCOMPARE(early->code(), QStringLiteral("pairing_pending"));

    // A manager may type the code in lower case.
    QCOMPARE(admin("POST", QStringLiteral("/admin/pairings/%1/confirm").arg(code.toLower())).status, 200);
    // After confirmation the same uuid reports "paired".
    QCOMPARE(runSync(terminal.api().pairStatus(uuid)).value(QLatin1String("status")).toString(),
             QStringLiteral("paired"));

    const QJsonObject claimed = runSync(terminal.api().pairClaim(uuid));
    const QString token = claimed.value(QLatin1String("token")).toString();
    QVERIFY(!token.isEmpty());
    QCOMPARE(claimed.value(QLatin1String("client")).toObject().value(QLatin1String("name")).toString(),
             QStringLiteral("Café Atlas"));
    // The claim creates a terminal with a uuid of its own, distinct from the pairing's uuid.
    const QString terminalUuid =
        claimed.value(QLatin1String("terminal")).toObject().value(QLatin1String("uuid")).toString();
    QVERIFY(!terminalUuid.isEmpty());
    QVERIFY(terminalUuid != uuid);

    // Status polls are not serialised, so a second claim may come: it gets the same credential.
    const QJsonObject again = runSync(terminal.api().pairClaim(uuid));
    QCOMPARE(again.value(QLatin1String("token")).toString(), token);

    // The credential signs staff in.
    terminal.setTerminalToken(token);
    // The claimed token, stored as the terminal token, lets a staff member sign in. The login
    // answer names the same terminal uuid.
    const QJsonObject login = runSync(terminal.api().login(std::nullopt, std::nullopt, kWaiterPin));
    QCOMPARE(login.value(QLatin1String("terminal")).toObject().value(QLatin1String("uuid")).toString(), terminalUuid);

    // An unknown pairing uuid answers 404; an unknown code at the admin confirmation answers with
    // pairing_not_found.
    const auto unknownStatus =
        runSyncExpecting<ApiException>(terminal.api().pairStatus(QStringLiteral("no-such-uuid")));
    QVERIFY(unknownStatus);
    QCOMPARE(unknownStatus->statusCode(), 404);
    QCOMPARE(
        admin("POST", QStringLiteral("/admin/pairings/ZZZZZZ/confirm")).json().value(QLatin1String("code")).toString(),
        QStringLiteral("pairing_not_found"));
}

void TestReferenceBackend::autoConfirmedPairing()
{
    BackendOptions options;
    options.autoConfirmPairing = true;
    ReferenceBackend backend(RestaurantSeed::fromFile(RestaurantSeed::demoPath()), options);
    QVERIFY(backend.listen(0));
    Terminal terminal(backend.baseUrl(), kRoomyTimeouts);
    const QJsonObject started = runSync(terminal.api().pairStart());
    // With auto-confirmation the pairing is already "paired" in the start answer, so the claim
    // works without an admin call.
    QCOMPARE(started.value(QLatin1String("status")).toString(), QStringLiteral("paired"));
    const QJsonObject claimed = runSync(terminal.api().pairClaim(started.value(QLatin1String("uuid")).toString()));
    QVERIFY(!claimed.value(QLatin1String("token")).toString().isEmpty());
}

void TestReferenceBackend::login_data()
{
    // "paired" keeps the token from pairedTerminal(), "none" clears it, and any other text
    // replaces it as is.
    QTest::addColumn<QString>("terminalToken"); // "paired", "none" or another text sent as is
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("waiterName");

    QTest::newRow("manager by PIN") << "paired" << kManagerPin << ""
                                    << "" << 200 << ""
                                    << "Salma Bennani";
    QTest::newRow("waiter by PIN") << "paired" << kWaiterPin << ""
                                   << "" << 200 << ""
                                   << "Youssef Amrani";
    QTest::newRow("cashier by PIN") << "paired" << kCashierPin << ""
                                    << "" << 200 << ""
                                    << "Nadia Tazi";
    QTest::newRow("manager by e-mail") << "paired"
                                       << "" << kManagerEmail << kManagerPassword << 200 << ""
                                       << "Salma Bennani";
    // The e-mail matches whatever its case.
    QTest::newRow("e-mail in capitals") << "paired"
                                        << "" << kManagerEmail.toUpper() << kManagerPassword << 200 << ""
                                        << "Salma Bennani";
    // When PIN, e-mail and password are all given, all three must match one staff member for the
    // sign-in to succeed.
    QTest::newRow("PIN, e-mail and password all right")
        << "paired" << kManagerPin << kManagerEmail << kManagerPassword << 200 << ""
        << "Salma Bennani";
    QTest::newRow("wrong PIN") << "paired"
                               << "9999"
                               << ""
                               << "" << 422 << "invalid_credentials"
                               << "";
    QTest::newRow("wrong password") << "paired"
                                    << "" << kManagerEmail << "atlas" << 422 << "invalid_credentials"
                                    << "";
    // Unlike the e-mail, the password's case matters.
    QTest::newRow("password of another case")
        << "paired"
        << "" << kManagerEmail << kManagerPassword.toUpper() << 422 << "invalid_credentials"
        << "";
    QTest::newRow("nothing to sign in with") << "paired"
                                             << ""
                                             << ""
                                             << "" << 422 << "invalid_credentials"
                                             << "";
    // A missing terminal token and an unknown one are told apart: missing_terminal_token against
    // terminal_unpaired, both 401.
    QTest::newRow("no terminal token") << "none" << kManagerPin << ""
                                       << "" << 401 << "missing_terminal_token"
                                       << "";
    QTest::newRow("unknown terminal token") << "forged-token" << kManagerPin << ""
                                            << "" << 401 << "terminal_unpaired"
                                            << "";
}

void TestReferenceBackend::login()
{
    QFETCH(QString, terminalToken);
    QFETCH(QString, pin);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, waiterName);

    // Every row starts from a properly paired terminal, then overrides its token as the row asks.
    std::unique_ptr<Terminal> terminal = pairedTerminal();
    if (terminalToken == QLatin1String("none"))
        terminal->setTerminalToken(QString());
    else if (terminalToken != QLatin1String("paired"))
        terminal->setTerminalToken(terminalToken);

    if (status != 200) {
        const auto refused =
            runSyncExpecting<ApiException>(terminal->api().login(given(email), given(password), given(pin)));
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), status);
        QCOMPARE(refused->code(), code);
        // A refusal always carries a message besides its code.
        QVERIFY(!refused->message().isEmpty());
        return;
    }
    // The answer carries the staff token, the staff member and the restaurant.
    const QJsonObject answer = runSync(terminal->api().login(given(email), given(password), given(pin)));
    const QString token = answer.value(QLatin1String("token")).toString();
    QVERIFY(!token.isEmpty());
    QCOMPARE(answer.value(QLatin1String("waiter")).toObject().value(QLatin1String("name")).toString(), waiterName);
    QCOMPARE(answer.value(QLatin1String("client")).toObject().value(QLatin1String("name")).toString(),
             QStringLiteral("Café Atlas"));
    // Secrets never leave the backend.
    QVERIFY(!answer.value(QLatin1String("waiter")).toObject().contains(QLatin1String("pin")));
    QVERIFY(!answer.value(QLatin1String("waiter")).toObject().contains(QLatin1String("password")));

    // The token opens the staff member's own bootstrap.
    terminal->setApiToken(token);
    // Bootstrap with the new API token answers for the same staff member who signed in.
    const QJsonObject bootstrap = runSync(terminal->api().bootstrap());
    QCOMPARE(bootstrap.value(QLatin1String("waiter")).toObject().value(QLatin1String("name")).toString(), waiterName);
}

// --- Bootstrap and records -----------------------------------------------------------------

void TestReferenceBackend::bootstrapReadsAsTheTerminalsRecords()
{
    // The manager sees everything the bootstrap offers.
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    const QJsonObject document = runSync(terminal->api().bootstrap());

    WaiterProfile profile;
    // Each part is read with the terminal's own model parsers; a throw would mean the backend's
    // JSON does not fit them.
    QVERIFY_THROWS_NO_EXCEPTION(profile = WaiterProfile::fromJson(document.value(QLatin1String("waiter")).toObject()));
    QCOMPARE(profile.id, kManagerId);
    QCOMPARE(profile.role, QStringLiteral("manager"));

    RestaurantInfo restaurant;
    QVERIFY_THROWS_NO_EXCEPTION(restaurant =
                                    RestaurantInfo::fromJson(document.value(QLatin1String("client")).toObject()));
    QCOMPARE(restaurant.name, QStringLiteral("Café Atlas"));
    QCOMPARE(restaurant.currency, QStringLiteral("MAD"));
    QStringList keys;
    // Every payment method must have non-blank French and Arabic names.
    for (const PaymentMethodOption &method : restaurant.paymentMethods) {
        keys.append(method.key);
        QVERIFY2(!method.names.value(QStringLiteral("fr")).trimmed().isEmpty(), qPrintable(method.key));
        QVERIFY2(!method.names.value(QStringLiteral("ar")).trimmed().isEmpty(), qPrintable(method.key));
    }
    // The seeded methods, in this order; the first one's display name is checked next.
    QCOMPARE(keys, (QStringList{"cash", "card", "online", "ticket_restaurant"}));
    QCOMPARE(restaurant.paymentMethods.at(0).name, QStringLiteral("Espèces"));

    QList<WaiterTable> tables;
    for (const QJsonValue value : document.value(QLatin1String("tables")).toArray()) {
        QVERIFY_THROWS_NO_EXCEPTION(tables.append(WaiterTable::fromJson(value.toObject())));
    }
    // At least twelve tables are seeded; table 13 is used elsewhere as a second-menu table.
    QVERIFY(tables.size() >= 12);
    QSet<QString> statuses;
    for (const WaiterTable &table : tables) {
        statuses.insert(table.status);
        // A table is occupied exactly when it has open orders, and a reserved one carries a named
        // reservation.
        QCOMPARE(table.isOccupied(), !table.openOrders.isEmpty());
        if (table.isReserved())
            QVERIFY(table.reservation && !table.reservation->name.isEmpty());
    }
    // The seed holds each of the three statuses at least once.
    QCOMPARE(statuses, (QSet<QString>{"free", "occupied", "reserved"}));

    QList<WaiterMenu> menus;
    for (const QJsonValue value : document.value(QLatin1String("menus")).toArray()) {
        QVERIFY_THROWS_NO_EXCEPTION(menus.append(WaiterMenu::fromJson(value.toObject())));
    }
    QCOMPARE(menus.size(), 2);
    int withoutPrice = 0;
    int withOptions = 0;
    // Walks every item of both menus: names in both languages, price presence, and that each
    // option id resolves within the item's own menu.
    for (const WaiterMenu &menu : menus) {
        QVERIFY(!menu.categories.isEmpty());
        for (const WaiterCategory &category : menu.categories) {
            for (const WaiterItem &item : category.items) {
                QVERIFY2(!item.names.value(QStringLiteral("ar")).trimmed().isEmpty(), qPrintable(item.name));
                QVERIFY2(!item.names.value(QStringLiteral("fr")).trimmed().isEmpty(), qPrintable(item.name));
                withoutPrice += item.price ? 0 : 1;
                withOptions += item.optionIds.isEmpty() ? 0 : 1;
                for (const qint64 optionId : item.optionIds)
                    QVERIFY2(menu.option(optionId).has_value(), qPrintable(item.name));
            }
        }
    }
    // Exactly one seeded item has no price; the priced-order rows use it (item 124).
    QCOMPARE(withoutPrice, 1);
    QVERIFY(withOptions > 0);

    const QJsonArray printers =
        document.value(QLatin1String("printer")).toObject().value(QLatin1String("printers")).toArray();
    QSet<int> ports;
    int preparation = 0;
    int receipt = 0;
    for (const QJsonValue value : printers) {
        const QJsonObject printer = value.toObject();
        QCOMPARE(printer.value(QLatin1String("host")).toString(), QStringLiteral("127.0.0.1"));
        ports.insert(printer.value(QLatin1String("port")).toInt());
        if (printer.value(QLatin1String("is_preparation")).toBool()) {
            ++preparation;
            QVERIFY(!printer.value(QLatin1String("category_ids")).toArray().isEmpty());
        }
        receipt += printer.value(QLatin1String("usage")).toString() == QLatin1String("receipt") ? 1 : 0;
    }
    QCOMPARE(ports, (QSet<int>{9101, 9102, 9103}));
    QCOMPARE(preparation, 2);
    QCOMPARE(receipt, 1);

    // Defaults checked: ticket numbering by the server, and boolean flags for the terminal's
    // confirmations and updates.
    const QJsonObject settings = document.value(QLatin1String("settings")).toObject();
    QCOMPARE(settings.value(QLatin1String("ticket_number_mode")).toString(), QStringLiteral("server"));
    QVERIFY(settings.value(QLatin1String("waiter_show_order_sent_confirmation")).isBool());
    QVERIFY(settings.value(QLatin1String("waiter_confirm_cart_leave")).isBool());
    QVERIFY(document.value(QLatin1String("updates")).toObject().value(QLatin1String("auto_update_enabled")).isBool());

    // The floor-plan answer carries the same tables and the two booleans.
    const QJsonObject floorPlan = runSync(terminal->api().tables());
    // The floor-plan endpoint returns the very same table array as the bootstrap, plus its own
    // settings.
    QCOMPARE(floorPlan.value(QLatin1String("tables")).toArray(), document.value(QLatin1String("tables")).toArray());
    QVERIFY(floorPlan.value(QLatin1String("settings"))
                .toObject()
                .value(QLatin1String("waiter_confirm_cart_leave"))
                .isBool());
}

void TestReferenceBackend::profilesFollowTheRoles_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("takeOrders");
    QTest::addColumn<bool>("acceptPayment");
    QTest::addColumn<bool>("viewAllOrders");
    QTest::addColumn<bool>("closeSession");
    QTest::addColumn<bool>("accessSettings");
    QTest::addColumn<bool>("takeAway");

    // Rows list the role's expected permissions in the column order above.
    QTest::newRow("manager") << kManagerPin << "manager" << true << true << true << true << true << true;
    QTest::newRow("waiter") << kWaiterPin << "waiter" << true << false << false << false << false << false;
    QTest::newRow("cashier") << kCashierPin << "cashier" << false << true << true << true << false << true;
}

void TestReferenceBackend::profilesFollowTheRoles()
{
    QFETCH(QString, pin);
    QFETCH(QString, role);
    QFETCH(bool, takeOrders);
    QFETCH(bool, acceptPayment);
    QFETCH(bool, viewAllOrders);
    QFETCH(bool, closeSession);
    QFETCH(bool, accessSettings);
    QFETCH(bool, takeAway);

    // Each role gets its own paired and signed-in terminal.
    std::unique_ptr<Terminal> terminal = signedIn(pin);
    const WaiterProfile profile =
        WaiterProfile::fromJson(runSync(terminal->api().bootstrap()).value(QLatin1String("waiter")).toObject());
    QCOMPARE(profile.role, role);
    QCOMPARE(profile.canTakeOrders(), takeOrders);
    QCOMPARE(profile.canAcceptPayment, acceptPayment);
    QCOMPARE(profile.canViewAllOrders(), viewAllOrders);
    QCOMPARE(profile.canCloseSession(), closeSession);
    QCOMPARE(profile.canAccessSettings, accessSettings);
    QCOMPARE(profile.canTakeAway, takeAway);
    QVERIFY(profile.canPrintLabels());

    // What the profile offers, the backend accepts; what it withholds, the backend refuses.
    const auto takeAwayOrder = runSyncExpecting<ApiException>(
        terminal->api().createOrder(uuidOf(QStringLiteral("take-away-") + pin), singleItem(101), QString(), QString(),
                                    std::nullopt, QString(), QStringLiteral("takeaway"), std::nullopt));
    QCOMPARE(!takeAwayOrder, takeOrders && takeAway);
    if (takeAwayOrder)
        QCOMPARE(takeAwayOrder->statusCode(), 403);
}

// --- Orders -------------------------------------------------------------------------------

void TestReferenceBackend::createdOrderIsPricedFromTheMenu_data()
{
    QTest::addColumn<QList<OrderRequestLine>>("items");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("itemsCount");
    QTest::addColumn<double>("firstUnitPrice");
    QTest::addColumn<QStringList>("firstOptions");
    // The table must serve the items' menu: table 1 for the first menu, table 13 for the second.
    QTest::addColumn<qint64>("tableId"); // a free table of the items' menu
    QTest::addColumn<QString>("tableName");

    // 1 × 12.0 gives a total and unit price of 12.0 for item 101.
    QTest::newRow("one item") << requestLines(R"([{"item_id":101,"quantity":1,"options":[]}])") << 12.0 << 1 << 12.0
                              << QStringList() << qint64(1) << "Table 1";
    // Each unit carries its options: a unit price of 24.0 with options 1 and 2, so 2 units give
    // 48.0.
    QTest::newRow("options add their deltas to each unit")
        << requestLines(R"([{"item_id":102,"quantity":2,"options":[1,2]}])") << 48.0 << 2 << 24.0
        << QStringList{"Double", "Lait d’amande"} << qint64(1) << "Table 1";
    // 2 × 75.0 for item 121 with option 5, plus 3 × 8.0 for item 112, gives 174.0 over 5 items.
    QTest::newRow("several lines") << requestLines(
        R"([{"item_id":121,"quantity":2,"options":[5]},{"item_id":112,"quantity":3,"options":[]}])")
                                   << 174.0 << 5 << 75.0 << QStringList{"Frites"} << qint64(1) << "Table 1";
    // The item without a price costs only its option: 3 × 10.0 for option 5 gives 30.0.
    QTest::newRow("item without price costs its options")
        << requestLines(R"([{"item_id":124,"quantity":3,"options":[5]}])") << 30.0 << 3 << 10.0 << QStringList{"Frites"}
        << qint64(1) << "Table 1";
    QTest::newRow("options of the second menu")
        << requestLines(R"([{"item_id":201,"quantity":1,"options":[21,22]}])") << 61.0 << 1 << 61.0
        << QStringList{"Œuf supplémentaire", "Jus d’orange"} << qint64(13) << "Terrasse 3";
    // Option 3 adds nothing, so 4 × 10.0 gives 40.0.
    QTest::newRow("a free option") << requestLines(R"([{"item_id":103,"quantity":4,"options":[3]}])") << 40.0 << 4
                                   << 10.0 << QStringList{"Sans sucre"} << qint64(1) << "Table 1";
    // A line with only an item id counts as quantity 1 with no options: 7.0.
    QTest::newRow("one line of the second menu, no option")
        << requestLines(R"([{"item_id":211}])") << 7.0 << 1 << 7.0 << QStringList() << qint64(13) << "Terrasse 3";
}

void TestReferenceBackend::createdOrderIsPricedFromTheMenu()
{
    QFETCH(QList<OrderRequestLine>, items);
    QFETCH(double, total);
    QFETCH(int, itemsCount);
    QFETCH(double, firstUnitPrice);
    QFETCH(QStringList, firstOptions);
    QFETCH(qint64, tableId);
    QFETCH(QString, tableName);

    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // The same uuid label is used in every row; each row runs against a fresh backend.
    const WaiterOrder order = createOrder(*terminal, uuidOf("priced-1"), tableId, items);
    QVERIFY(order.id > 0);
    QVERIFY(order.reference.startsWith(QLatin1String("CMD-")));
    QCOMPARE(order.clientUuid, uuidOf("priced-1"));
    QCOMPARE(order.paymentStatus, QStringLiteral("unpaid"));
    QCOMPARE(order.tableName, tableName);
    QCOMPARE(order.waiterId, kManagerId);
    QCOMPARE(order.total, total);
    QCOMPARE(order.itemsCount, itemsCount);
    QCOMPARE(order.items.size(), items.size());
    const OrderLine &first = order.items.first();
    QCOMPARE(first.menuItemId, items.first().itemId);
    QVERIFY(!first.name.isEmpty());
    QCOMPARE(first.unitPrice, firstUnitPrice);
    // The line total must be the unit price times the line's own quantity.
    QCOMPARE(first.lineTotal, firstUnitPrice * first.quantity);
    QCOMPARE(first.options, firstOptions);
    // A missing line total counts as -1000, so it cannot add up to the expected total by accident.
    double sum = 0;
    for (const OrderLine &line : order.items)
        sum += line.lineTotal.value_or(-1000);
    QCOMPARE(sum, total);

    // The table now shows the order.
    const std::optional<WaiterTable> table = tableOf(runSync(terminal->api().tables()), tableId);
    QVERIFY(table);
    QCOMPARE(table->status, QStringLiteral("occupied"));
    QCOMPARE(table->openOrders.size(), 1);
    QCOMPARE(table->openOrders.first().id, order.id);
    QCOMPARE(table->openOrders.first().itemsCount, itemsCount);
}

void TestReferenceBackend::invalidOrdersAreRefused_data()
{
    // The items are raw JSON here, since several rows hold lines the terminal's own types cannot
    // express.
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<qint64>("tableId");
    QTest::addColumn<QString>("code");

    QTest::newRow("no items") << QJsonArray() << qint64(1) << "empty_order";
    QTest::newRow("unknown item") << itemsOf(R"([{"item_id":999,"quantity":1,"options":[]}])") << qint64(1)
                                  << "unknown_item";
    // An item id given as text is treated as an unknown item, not as a malformed line.
    QTest::newRow("item id as text") << itemsOf(R"([{"item_id":"101","quantity":1,"options":[]}])") << qint64(1)
                                     << "unknown_item";
    QTest::newRow("item not an object") << itemsOf(R"([101])") << qint64(1) << "invalid_item";
    QTest::newRow("option the item lacks")
        << itemsOf(R"([{"item_id":101,"quantity":1,"options":[2]}])") << qint64(1) << "unknown_option";
    QTest::newRow("option of another menu")
        << itemsOf(R"([{"item_id":101,"quantity":1,"options":[21]}])") << qint64(1) << "unknown_option";
    QTest::newRow("options not a list") << itemsOf(R"([{"item_id":101,"quantity":1,"options":5}])") << qint64(1)
                                        << "invalid_options";
    QTest::newRow("quantity zero") << itemsOf(R"([{"item_id":101,"quantity":0,"options":[]}])") << qint64(1)
                                   << "invalid_quantity";
    QTest::newRow("fractional quantity") << itemsOf(R"([{"item_id":101,"quantity":1.5,"options":[]}])") << qint64(1)
                                         << "invalid_quantity";
    // One bad line refuses the whole order, even after a valid one.
    QTest::newRow("second line wrong") << itemsOf(R"([{"item_id":101},{"item_id":998}])") << qint64(1)
                                       << "unknown_item";
    QTest::newRow("unknown table") << toJsonArray(singleItem(101)) << qint64(99) << "unknown_table";
}

void TestReferenceBackend::invalidOrdersAreRefused()
{
    QFETCH(QJsonArray, items);
    QFETCH(qint64, tableId);
    QFETCH(QString, code);

    // Lines the terminal never sends (an item id as text, a fractional quantity) go as raw bodies.
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // The order count before and after must match: a refused order stores nothing.
    const int before = adminOrders().value(QLatin1String("count")).toInt();
    const QJsonObject body{{"client_uuid", uuidOf("refused-1")}, {"table_id", tableId}, {"items", items}};
    // Posted directly with the staff token as a bearer header, bypassing the client's own
    // encoding.
    const HttpAnswer refused =
        http("POST", QStringLiteral("/api/v1/waiter/orders"), QJsonDocument(body).toJson(QJsonDocument::Compact),
             {{"Authorization", "Bearer " + terminal->apiToken().toUtf8()}});
    QCOMPARE(refused.status, 422);
    QCOMPARE(refused.json().value(QLatin1String("code")).toString(), code);
    QVERIFY(!refused.json().value(QLatin1String("message")).toString().isEmpty());
    QCOMPARE(adminOrders().value(QLatin1String("count")).toInt(), before);
}

void TestReferenceBackend::repeatedClientUuidGivesTheSameOrder()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // A fixed uuid, sent twice below.
    const QString uuid = QStringLiteral("5f0c6c1e-8d4b-4c55-9a1e-2b7f3c9d0a11");
    const WaiterOrder first = createOrder(*terminal, uuid, 3, singleItem(101));
    // The repeated submission comes from the offline queue, possibly with other contents: the
    // backend keeps what it took the first time.
    const WaiterOrder second = createOrder(*terminal, uuid, 3, singleItem(122));
    QCOMPARE(second.id, first.id);
    QCOMPARE(second.reference, first.reference);
    QCOMPARE(second.total, first.total);

    const QJsonObject listed = adminOrders();
    // The backend holds a single order for this uuid, and the staff list and the table show it
    // once.
    QCOMPARE(listed.value(QLatin1String("client_uuid_counts")).toObject().value(uuid).toInt(), 1);
    const QJsonArray mine = runSync(terminal->api().orders(QStringLiteral("me"), std::nullopt));
    int withUuid = 0;
    for (const QJsonValue order : mine)
        withUuid += WaiterOrder::fromJson(order.toObject()).clientUuid == uuid ? 1 : 0;
    QCOMPARE(withUuid, 1);
    const std::optional<WaiterTable> table = tableOf(runSync(terminal->api().tables()), 3);
    QCOMPARE(table->openOrders.size(), 1);

    // A new uuid gives a new order, even on the same table.
    const WaiterOrder other = createOrder(*terminal, uuidOf("another-uuid"), 3, singleItem(101));
    QVERIFY(other.id != first.id);
}

void TestReferenceBackend::ordersFollowScopeAndWaiter_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("scope");
    // 0 sends no waiter filter at all.
    QTest::addColumn<qint64>("waiterFilter"); // 0: none
    QTest::addColumn<bool>("seesWaitersOrder");
    QTest::addColumn<bool>("seesManagersOrder");
    QTest::addColumn<int>("status");

    QTest::newRow("waiter, own orders") << kWaiterPin << "me" << qint64(0) << true << false << 200;
    // With scope "me" the waiter filter is ignored: the waiter still sees only their own orders.
    QTest::newRow("waiter, filter ignored with me") << kWaiterPin << "me" << kManagerId << true << false << 200;
    QTest::newRow("manager, own orders") << kManagerPin << "me" << qint64(0) << false << true << 200;
    QTest::newRow("manager, everyone") << kManagerPin << "all" << qint64(0) << true << true << 200;
    QTest::newRow("manager, the waiter only") << kManagerPin << "all" << kWaiterId << true << false << 200;
    QTest::newRow("cashier, everyone") << kCashierPin << "all" << qint64(0) << true << true << 200;
    QTest::newRow("cashier, the manager only") << kCashierPin << "all" << kManagerId << false << true << 200;
    // Only the waiter may not ask for everyone; the refusal is 403 with the code forbidden.
    QTest::newRow("waiter may not see everyone") << kWaiterPin << "all" << qint64(0) << false << false << 403;
}

void TestReferenceBackend::ordersFollowScopeAndWaiter()
{
    QFETCH(QString, pin);
    QFETCH(QString, scope);
    QFETCH(qint64, waiterFilter);
    QFETCH(bool, seesWaitersOrder);
    QFETCH(bool, seesManagersOrder);
    QFETCH(int, status);

    // The waiter's order goes on table 3 and the manager's on table 4, both made before the viewer
    // signs in on a terminal of its own.
    std::unique_ptr<Terminal> waiter = signedIn(kWaiterPin);
    std::unique_ptr<Terminal> manager = signedIn(kManagerPin);
    const WaiterOrder waitersOrder = createOrder(*waiter, uuidOf("w-1"), 3, singleItem(101));
    const WaiterOrder managersOrder = createOrder(*manager, uuidOf("m-1"), 4, singleItem(101));

    std::unique_ptr<Terminal> viewer = signedIn(pin);
    // 0 becomes nullopt, so no filter is sent.
    const std::optional<qint64> filter = waiterFilter == 0 ? std::nullopt : std::optional<qint64>(waiterFilter);
    if (status != 200) {
        const auto refused = runSyncExpecting<ApiException>(viewer->api().orders(scope, filter));
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), status);
        QCOMPARE(refused->code(), QStringLiteral("forbidden"));
        return;
    }
    const QJsonArray orders = runSync(viewer->api().orders(scope, filter));
    const QSet<qint64> ids = idsOf(orders);
    QCOMPARE(ids.contains(waitersOrder.id), seesWaitersOrder);
    QCOMPARE(ids.contains(managersOrder.id), seesManagersOrder);
    // With "me", every listed order must belong to the viewer, whose id comes from the bootstrap.
    // With "all", it must belong to the filtered waiter, and without a filter there is no check.
    const std::optional<qint64> onlyWaiter = scope == QLatin1String("me")
        ? std::optional<qint64>(
            WaiterProfile::fromJson(runSync(viewer->api().bootstrap()).value(QLatin1String("waiter")).toObject()).id)
        : filter;
    QDateTime previous;
    for (const QJsonValue value : orders) {
        const WaiterOrder order = WaiterOrder::fromJson(value.toObject());
        if (onlyWaiter)
            QCOMPARE(order.waiterId, onlyWaiter);
        // Kiosk orders waiting for confirmation are not staff orders yet.
        QVERIFY(!order.isKiosk() || order.confirmedAt);
        // Every listed order must have a valid ISO creation time.
        const QDateTime created = QDateTime::fromString(order.createdAt.value_or(QString()), Qt::ISODate);
        QVERIFY(created.isValid());
        // Orders come newest first; equal times are allowed.
        if (previous.isValid())
            QVERIFY2(created <= previous, "newest first");
        previous = created;
    }
}

void TestReferenceBackend::payingTheLastOrderFreesTheTable()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // Two open orders on table 3, to see that the table frees only with the last payment.
    const WaiterOrder first = createOrder(*terminal, uuidOf("pay-1"), 3, singleItem(101));
    const WaiterOrder second = createOrder(*terminal, uuidOf("pay-2"), 3, singleItem(112));
    std::optional<WaiterTable> table = tableOf(runSync(terminal->api().tables()), 3);
    QCOMPARE(table->status, QStringLiteral("occupied"));
    QCOMPARE(table->openOrders.size(), 2);

    // Paying the first order by card leaves the second open and the table still occupied.
    const WaiterOrder paid = WaiterOrder::fromJson(
        runSync(terminal->api().payOrder(first.id, QStringLiteral("card"), QStringLiteral("local"))));
    QCOMPARE(paid.id, first.id);
    QCOMPARE(paid.paymentStatus, QStringLiteral("paid"));
    table = tableOf(runSync(terminal->api().tables()), 3);
    QCOMPARE(table->status, QStringLiteral("occupied"));
    QCOMPARE(table->openOrders.size(), 1);
    QCOMPARE(table->openOrders.first().id, second.id);

    // Paying the last open order frees the table.
    static_cast<void>(runSync(terminal->api().payOrder(second.id, QStringLiteral("cash"), QString())));
    table = tableOf(runSync(terminal->api().tables()), 3);
    QCOMPARE(table->status, QStringLiteral("free"));
    QVERIFY(table->openOrders.isEmpty());

    // A payment sent again (its answer was lost) succeeds and changes nothing.
    const QJsonObject again = runSync(terminal->api().payOrder(first.id, QStringLiteral("cash"), QString()));
    QCOMPARE(again.value(QLatin1String("payment_status")).toString(), QStringLiteral("paid"));
    QCOMPARE(again.value(QLatin1String("payment_method")).toString(), QStringLiteral("card"));

    // The order list shows both paid.
    for (const QJsonValue value : runSync(terminal->api().orders(QStringLiteral("me"), std::nullopt))) {
        const WaiterOrder order = WaiterOrder::fromJson(value.toObject());
        if (order.id == first.id || order.id == second.id)
            QCOMPARE(order.paymentStatus, QStringLiteral("paid"));
    }
}

void TestReferenceBackend::payingAReservedTableFreesIt()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // Table 7 is reserved in the seed.
    constexpr qint64 reservedTable = 7;
    QCOMPARE(tableOf(runSync(terminal->api().tables()), reservedTable)->status, QStringLiteral("reserved"));
    const WaiterOrder order = createOrder(*terminal, uuidOf("reserved-1"), reservedTable, singleItem(101));
    // An order on a reserved table makes it occupied.
    QCOMPARE(tableOf(runSync(terminal->api().tables()), reservedTable)->status, QStringLiteral("occupied"));
    static_cast<void>(runSync(terminal->api().payOrder(order.id, QStringLiteral("cash"), QString())));
    // The guests of the reservation came and went.
    const std::optional<WaiterTable> table = tableOf(runSync(terminal->api().tables()), reservedTable);
    QCOMPARE(table->status, QStringLiteral("free"));
    // After payment the table is free and its reservation is gone.
    QVERIFY(!table->reservation);
}

void TestReferenceBackend::paymentRefusals_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("knownOrder");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("unknown payment method") << kManagerPin << true << "cheque" << 422 << "invalid_payment_method";
    QTest::newRow("empty payment method") << kManagerPin << true << "" << 422 << "invalid_payment_method";
    QTest::newRow("unknown order") << kManagerPin << false << "cash" << 404 << "order_not_found";
    // The waiter's role may not take payments, so a valid order and method still give 403.
    QTest::newRow("staff who may not take payments") << kWaiterPin << true << "cash" << 403 << "forbidden";
}

void TestReferenceBackend::paymentRefusals()
{
    QFETCH(QString, pin);
    QFETCH(bool, knownOrder);
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QString, code);

    // The manager's order on table 3 exists in every row, so only the payer, the order id and the
    // method change.
    std::unique_ptr<Terminal> manager = signedIn(kManagerPin);
    const WaiterOrder order = createOrder(*manager, uuidOf("refused-payment"), 3, singleItem(101));
    std::unique_ptr<Terminal> payer = signedIn(pin);
    // 9999 is an order id the fresh backend does not hold.
    const qint64 orderId = knownOrder ? order.id : 9999;
    const auto refused = runSyncExpecting<ApiException>(payer->api().payOrder(orderId, method, QString()));
    QVERIFY(refused);
    QCOMPARE(refused->statusCode(), status);
    QCOMPARE(refused->code(), code);
    // A refused payment leaves the table occupied.
    QCOMPARE(tableOf(runSync(manager->api().tables()), 3)->status, QStringLiteral("occupied"));
}

// --- Kiosk orders --------------------------------------------------------------------------

void TestReferenceBackend::kioskOrdersAreListedAndConfirmed()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // The admin endpoint stands for a kiosk; its order comes back under "order" with status 201.
    const HttpAnswer added = admin("POST", QStringLiteral("/admin/kiosk-orders"),
                                   QJsonObject{{"kiosk_terminal", "Borne test"},
                                               {"place_label", "Sur place"},
                                               {"items", itemsOf(R"([{"item_id":102,"quantity":2,"options":[1]}])")}});
    QCOMPARE(added.status, 201);
    const WaiterOrder dineIn = WaiterOrder::fromJson(added.json().value(QLatin1String("order")).toObject());
    QVERIFY(dineIn.isKiosk());
    // 2 units of item 102 with option 1 give 40.0, so 20.0 a unit; with options 1 and 2 an earlier
    // row had 24.0.
    QCOMPARE(dineIn.total, 40.0);
    QVERIFY(dineIn.pickupNumber);
    QCOMPARE(dineIn.kioskTerminalName, QStringLiteral("Borne test"));
    // A kiosk order starts unconfirmed, with a pickup number and the kiosk's name.
    QVERIFY(!dineIn.confirmedAt);

    // Paid by card at the kiosk, the order is already paid when created.
    const HttpAnswer addedTakeAway =
        admin("POST", QStringLiteral("/admin/kiosk-orders"),
              QJsonObject{
                  {"place_label", "À emporter"}, {"payment_method", "card"}, {"items", toJsonArray(singleItem(211))}});
    const WaiterOrder takeAway = WaiterOrder::fromJson(addedTakeAway.json().value(QLatin1String("order")).toObject());
    QCOMPARE(takeAway.paymentStatus, QStringLiteral("paid"));
    QVERIFY(takeAway.pickupNumber != dineIn.pickupNumber);

    // Waiting kiosk orders are listed as kiosk orders only.
    QVERIFY(idsOf(runSync(terminal->api().kioskOrders())).contains(dineIn.id));
    QVERIFY(!idsOf(runSync(terminal->api().orders(QStringLiteral("all"), std::nullopt))).contains(dineIn.id));

    // Confirming to table 6 seats the order there, and the confirming staff member becomes its
    // waiter.
    const WaiterOrder seated = WaiterOrder::fromJson(runSync(terminal->api().confirmKioskOrder(dineIn.id, 6)));
    QCOMPARE(seated.id, dineIn.id);
    QVERIFY(seated.confirmedAt);
    QCOMPARE(seated.tableName, QStringLiteral("Table 6"));
    QCOMPARE(seated.waiterId, kManagerId);
    const std::optional<WaiterTable> table = tableOf(runSync(terminal->api().tables()), 6);
    QCOMPARE(table->status, QStringLiteral("occupied"));
    QCOMPARE(table->openOrders.first().id, dineIn.id);

    // A confirmation without a table leaves the order unseated, keeping its place label.
    const WaiterOrder unseated =
        WaiterOrder::fromJson(runSync(terminal->api().confirmKioskOrder(takeAway.id, std::nullopt)));
    QVERIFY(unseated.confirmedAt);
    QVERIFY(!unseated.tableName);
    QCOMPARE(unseated.placeLabel, QStringLiteral("À emporter"));

    // pending=0 lists confirmed kiosk orders too; the terminal counts the waiting ones itself.
    bool foundConfirmed = false;
    for (const QJsonValue value : runSync(terminal->api().kioskOrders())) {
        const WaiterOrder order = WaiterOrder::fromJson(value.toObject());
        QVERIFY(order.isKiosk());
        if (order.id == dineIn.id)
            foundConfirmed = order.confirmedAt.has_value();
    }
    QVERIFY(foundConfirmed);
    // Confirmed, they are staff orders of the one who confirmed them.
    const QSet<qint64> mine = idsOf(runSync(terminal->api().orders(QStringLiteral("me"), std::nullopt)));
    QVERIFY(mine.contains(dineIn.id));
    QVERIFY(mine.contains(takeAway.id));

    // pending=1 lists only the kiosk orders still waiting.
    const HttpAnswer waiting = http("GET", QStringLiteral("/api/v1/waiter/orders/kiosk?pending=1"), {},
                                    {{"Authorization", "Bearer " + terminal->apiToken().toUtf8()}});
    QCOMPARE(waiting.status, 200);
    const QJsonArray waitingOrders = waiting.json().value(QLatin1String("orders")).toArray();
    QVERIFY(!waitingOrders.isEmpty());
    for (const QJsonValue value : waitingOrders)
        QVERIFY(!WaiterOrder::fromJson(value.toObject()).confirmedAt);
    // The seated order is no longer waiting, and pending=1 omits it.
    QVERIFY(!idsOf(waitingOrders).contains(dineIn.id));
}

void TestReferenceBackend::kioskConfirmationRefusals()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    const QJsonObject added =
        admin("POST", QStringLiteral("/admin/kiosk-orders"), QJsonObject{{"items", toJsonArray(singleItem(101))}})
            .json();
    // A kiosk order waiting for confirmation, and a staff order that is not a kiosk order.
    const qint64 kioskId = added.value(QLatin1String("order")).toObject().value(QLatin1String("id")).toInteger();
    const WaiterOrder staffOrder = createOrder(*terminal, uuidOf("not-kiosk"), 3, singleItem(101));

    struct Case
    {
        qint64 orderId;
        std::optional<qint64> tableId;
        int status;
        const char *code;
    };
    // An unknown table is 422, a staff order is 422 not_kiosk_order, and an unknown order is 404.
    const QList<Case> cases{
        {kioskId, 99, 422, "unknown_table"},
        {staffOrder.id, std::nullopt, 422, "not_kiosk_order"},
        {9999, std::nullopt, 404, "order_not_found"},
    };
    for (const Case &refusal : cases) {
        const auto refused =
            runSyncExpecting<ApiException>(terminal->api().confirmKioskOrder(refusal.orderId, refusal.tableId));
        QVERIFY2(refused, refusal.code);
        QCOMPARE(refused->statusCode(), refusal.status);
        QCOMPARE(refused->code(), QString::fromLatin1(refusal.code));
    }
    // The first confirmation succeeds; a second one is refused with 409 already_confirmed.
    static_cast<void>(runSync(terminal->api().confirmKioskOrder(kioskId, std::nullopt)));
    const auto twice = runSyncExpecting<ApiException>(terminal->api().confirmKioskOrder(kioskId, std::nullopt));
    QVERIFY(twice);
    QCOMPARE(twice->statusCode(), 409);
    QCOMPARE(twice->code(), QStringLiteral("already_confirmed"));

    // A kiosk order without items is refused like a staff order without items: empty_order.
    const HttpAnswer badKiosk =
        admin("POST", QStringLiteral("/admin/kiosk-orders"), QJsonObject{{"items", QJsonArray()}});
    QCOMPARE(badKiosk.status, 422);
    QCOMPARE(badKiosk.json().value(QLatin1String("code")).toString(), QStringLiteral("empty_order"));
}

// --- Sessions ------------------------------------------------------------------------------

void TestReferenceBackend::sessionCloseAnswersSessionClosed()
{
    std::unique_ptr<Terminal> manager = signedIn(kManagerPin);
    // The same manager is signed in on a second terminal, and a waiter on a third.
    std::unique_ptr<Terminal> managerElsewhere = signedIn(kManagerPin);
    std::unique_ptr<Terminal> waiter = signedIn(kWaiterPin);

    // Closing the session ends the manager's sign-ins on both terminals, each answering 401
    // session_closed.
    runSync(manager->api().closeSession());
    for (Terminal *closed : {manager.get(), managerElsewhere.get()}) {
        const auto refused = runSyncExpecting<ApiException>(closed->api().bootstrap());
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), 401);
        QCOMPARE(refused->code(), QStringLiteral("session_closed"));
    }
    // Other staff members work on.
    QVERIFY(!runSync(waiter->api().bootstrap()).isEmpty());
    // Signing in again opens a new session.
    const QJsonObject again = runSync(manager->api().login(std::nullopt, std::nullopt, kManagerPin));
    manager->setApiToken(again.value(QLatin1String("token")).toString());
    QVERIFY(!runSync(manager->api().tables()).isEmpty());

    // Closing a session needs the permission.
    const auto forbidden = runSyncExpecting<ApiException>(waiter->api().closeSession());
    QVERIFY(forbidden);
    QCOMPARE(forbidden->statusCode(), 403);
}

void TestReferenceBackend::logoutAndMissingTokensAnswerUnauthenticated()
{
    std::unique_ptr<Terminal> terminal = signedIn(kWaiterPin);
    QVERIFY(!runSync(terminal->api().tables()).isEmpty());
    // After logout the old API token answers 401 unauthenticated.
    runSync(terminal->api().logout());
    const auto afterLogout = runSyncExpecting<ApiException>(terminal->api().tables());
    QVERIFY(afterLogout);
    QCOMPARE(afterLogout->statusCode(), 401);
    QCOMPARE(afterLogout->code(), QStringLiteral("unauthenticated"));

    // No API token at all gives the same code.
    terminal->setApiToken(QString());
    const auto missing = runSyncExpecting<ApiException>(terminal->api().bootstrap());
    QVERIFY(missing);
    QCOMPARE(missing->statusCode(), 401);
    QCOMPARE(missing->code(), QStringLiteral("unauthenticated"));

    // The terminal token is no staff credential.
    terminal->setApiToken(terminal->terminalToken());
    const auto terminalTokenAsApiToken =
        runSyncExpecting<ApiException>(terminal->api().orders(QStringLiteral("me"), std::nullopt));
    QVERIFY(terminalTokenAsApiToken);
    QCOMPARE(terminalTokenAsApiToken->statusCode(), 401);
}

// --- Fault modes ---------------------------------------------------------------------------

void TestReferenceBackend::faultModes_data()
{
    QTest::addColumn<QJsonObject>("fault");
    // The client's receive time-out in this row; the connect time-out is fixed at 2 s.
    QTest::addColumn<int>("receiveTimeoutMs");
    QTest::addColumn<int>("status"); // 200: answered normally; 0: no answer
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("none") << QJsonObject{{"mode", "none"}} << 5000 << 200 << ""
                          << "";
    // With no answer and 300 ms to wait, the client gives up without a status, which reads as 0.
    QTest::newRow("no answer") << QJsonObject{{"mode", "no_answer"}} << 300 << 0 << "" << kBackendUnreachable;
    // A 1000 ms delay overruns the 300 ms wait, while a 150 ms delay fits in 5000 ms and the floor
    // plan arrives.
    QTest::newRow("slow, past the time-out")
        << QJsonObject{{"mode", "slow"}, {"delay_ms", 1000}} << 300 << 0 << "" << kBackendUnreachable;
    QTest::newRow("slow, within the time-out") << QJsonObject{{"mode", "slow"}, {"delay_ms", 150}} << 5000 << 200 << ""
                                               << "";
    // Without its own words, the fault answers the code "refused" and a stock French message.
    QTest::newRow("refuse 422") << QJsonObject{{"mode", "refuse_422"}} << 5000 << 422 << "refused"
                                << "Requête refusée par le serveur.";
    // The fault's own code comes through, and its message arrives without the surrounding blanks.
    QTest::newRow("refuse 422 with its own words")
        << QJsonObject{{"mode", "refuse_422"}, {"code", "out_of_stock"}, {"message", "  Rupture de stock.  "}} << 5000
        << 422 << "out_of_stock"
        << "Rupture de stock.";
    // An HTML 500 is read as status 500 with no code, and the client shows the unreachable
    // message.
    QTest::newRow("HTML 500") << QJsonObject{{"mode", "html_500"}} << 5000 << 500 << "" << kBackendUnreachable;
    // Every 401 code gets the client's same "session expired" message.
    QTest::newRow("unauthorized") << QJsonObject{{"mode", "unauthorized"}} << 5000 << 401 << "unauthenticated"
                                  << "Session expirée. Reconnectez-vous.";
    QTest::newRow("unauthorized, session closed")
        << QJsonObject{{"mode", "unauthorized"}, {"code", "session_closed"}} << 5000 << 401 << "session_closed"
        << "Session expirée. Reconnectez-vous.";
    QTest::newRow("unauthorized, terminal unpaired")
        << QJsonObject{{"mode", "unauthorized"}, {"code", "terminal_unpaired"}} << 5000 << 401 << "terminal_unpaired"
        << "Session expirée. Reconnectez-vous.";
}

void TestReferenceBackend::faultModes()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, receiveTimeoutMs);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);

    const WaiterApi::Timeouts timeouts{2000ms, std::chrono::milliseconds(receiveTimeoutMs)};
    // The terminal signs in before the fault is set, so pairing and sign-in are not affected by
    // it.
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin, timeouts);
    setFault(fault);
    if (status == 200) {
        const QJsonObject floorPlan = runSync(terminal->api().tables());
        QVERIFY(!floorPlan.value(QLatin1String("tables")).toArray().isEmpty());
    } else {
        const auto failed = runSyncExpecting<ApiException>(terminal->api().tables());
        QVERIFY(failed);
        // value_or(0) lets a missing status match the 0 of the no-answer rows, and
        // value_or(QString()) does the same for a missing code.
        QCOMPARE(failed->statusCode().value_or(0), status);
        QCOMPARE(failed->code().value_or(QString()), code);
        QCOMPARE(failed->message(), message);
    }
    // The admin endpoints stay reachable during a fault, and end it.
    setFault(QJsonObject{{"mode", "none"}});
    QVERIFY(!runSync(terminal->api().tables()).isEmpty());
}

void TestReferenceBackend::faultScopedToAPathPrefix()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // Only paths under the prefix fail: the floor plan still works, while both staff orders and
    // kiosk orders (under /orders/kiosk) get 422.
    setFault(QJsonObject{{"mode", "refuse_422"}, {"path_prefix", "/api/v1/waiter/orders"}});
    QVERIFY(!runSync(terminal->api().tables()).isEmpty());
    const auto orders = runSyncExpecting<ApiException>(terminal->api().orders(QStringLiteral("me"), std::nullopt));
    QVERIFY(orders);
    QCOMPARE(orders->statusCode(), 422);
    const auto kiosk = runSyncExpecting<ApiException>(terminal->api().kioskOrders());
    QVERIFY(kiosk);
    QCOMPARE(kiosk->statusCode(), 422);
}

void TestReferenceBackend::faultLimitedToSomeRequests()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // The fault is limited to two requests; the admin read shows two left before any request uses
    // them.
    setFault(QJsonObject{{"mode", "html_500"}, {"times", 2}});
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).json().value(QLatin1String("times_left")).toInt(), 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto failed = runSyncExpecting<ApiException>(terminal->api().tables());
        QVERIFY(failed);
        QCOMPARE(failed->statusCode(), 500);
    }
    // The third request is served, and the fault has fallen back to "none".
    QVERIFY(!runSync(terminal->api().tables()).isEmpty());
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).json().value(QLatin1String("mode")).toString(),
             QStringLiteral("none"));
}

void TestReferenceBackend::slowAnswerStillCreatesTheOrderOnce()
{
    // The receive time-out of 300 ms is shorter than the 1000 ms delay of the one slowed request.
    const WaiterApi::Timeouts impatient{2000ms, 300ms};
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin, impatient);
    const QString uuid = uuidOf("slow-order-1");
    setFault(QJsonObject{{"mode", "slow"}, {"delay_ms", 1000}, {"times", 1}});
    // Sent with local reference "SAB12-1" on table 3; the client gives up with no status.
    const auto timedOut = runSyncExpecting<ApiException>(terminal->api().createOrder(
        uuid, singleItem(101), QStringLiteral("SAB12-1"), QString(), std::nullopt, QString(), QString(), 3));
    QVERIFY(timedOut);
    QVERIFY(!timedOut->statusCode());

    // The terminal saw no answer and sends the order again later: it is the same order.
    const QJsonObject listed = adminOrders();
    QCOMPARE(listed.value(QLatin1String("client_uuid_counts")).toObject().value(uuid).toInt(), 1);
    // Sending it again without a local reference gives back the same order: the uuid count and the
    // order total stay put, and the first local reference is kept.
    const WaiterOrder resent = createOrder(*terminal, uuid, 3, singleItem(101));
    QCOMPARE(adminOrders().value(QLatin1String("client_uuid_counts")).toObject().value(uuid).toInt(), 1);
    QCOMPARE(adminOrders().value(QLatin1String("count")).toInt(), listed.value(QLatin1String("count")).toInt());
    QCOMPARE(resent.clientUuid, uuid);
    QCOMPARE(resent.localReference, QStringLiteral("SAB12-1"));
}

void TestReferenceBackend::unknownFaultIsRefused()
{
    // Each body is refused with invalid_fault: an unknown mode, a delay given as text, a negative
    // delay and a count of zero.
    const QList<QJsonObject> bodies{
        QJsonObject{{"mode", "explode"}},
        QJsonObject{{"mode", "slow"}, {"delay_ms", "soon"}},
        QJsonObject{{"mode", "slow"}, {"delay_ms", -5}},
        QJsonObject{{"mode", "html_500"}, {"times", 0}},
    };
    for (const QJsonObject &body : bodies) {
        const HttpAnswer answer = admin("PUT", QStringLiteral("/admin/fault"), body);
        QCOMPARE(answer.status, 422);
        QCOMPARE(answer.json().value(QLatin1String("code")).toString(), QStringLiteral("invalid_fault"));
    }
    // The refusals left no fault set.
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).json().value(QLatin1String("mode")).toString(),
             QStringLiteral("none"));
}

// --- Reset, settings, labels ---------------------------------------------------------------

void TestReferenceBackend::resetRestoresTheSeed()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // Snapshot of the seeded tables and order count, compared after the reset.
    const QJsonObject seededTables = runSync(terminal->api().tables());
    const int seededCount = adminOrders().value(QLatin1String("count")).toInt();
    QVERIFY(seededCount > 0);

    // Three kinds of changes before the reset: a new order, the ticket numbering mode and a fault.
    static_cast<void>(createOrder(*terminal, uuidOf("before-reset"), 1, singleItem(101)));
    static_cast<void>(runSync(terminal->api().updateTicketNumberMode(QStringLiteral("local"))));
    setFault(QJsonObject{{"mode", "refuse_422"}, {"path_prefix", "/api/v1/apps"}});
    // The reset takes no body and answers 200.
    QCOMPARE(admin("POST", QStringLiteral("/admin/reset")).status, 200);

    QCOMPARE(adminOrders().value(QLatin1String("count")).toInt(), seededCount);
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).json().value(QLatin1String("mode")).toString(),
             QStringLiteral("none"));
    // Credentials are part of the state: both the staff session and the pairing are gone.
    const auto staff = runSyncExpecting<ApiException>(terminal->api().tables());
    QVERIFY(staff);
    QCOMPARE(staff->code(), QStringLiteral("unauthenticated"));
    const auto pairing = runSyncExpecting<ApiException>(terminal->api().login(std::nullopt, std::nullopt, kManagerPin));
    QVERIFY(pairing);
    QCOMPARE(pairing->code(), QStringLiteral("terminal_unpaired"));

    // Pairing again works, and the tables and the numbering mode are back as seeded.
    std::unique_ptr<Terminal> fresh = signedIn(kManagerPin);
    const QJsonObject tables = runSync(fresh->api().tables());
    QCOMPARE(tables.value(QLatin1String("tables")).toArray(), seededTables.value(QLatin1String("tables")).toArray());
    QCOMPARE(tables.value(QLatin1String("settings")).toObject().value(QLatin1String("ticket_number_mode")).toString(),
             QStringLiteral("server"));
}

void TestReferenceBackend::ticketNumberMode()
{
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    // The update answers with the mode now in force, and the bootstrap reflects it.
    QCOMPARE(runSync(terminal->api().updateTicketNumberMode(QStringLiteral("local"))), QStringLiteral("local"));
    const QJsonObject settings = runSync(terminal->api().bootstrap()).value(QLatin1String("settings")).toObject();
    QCOMPARE(settings.value(QLatin1String("ticket_number_mode")).toString(), QStringLiteral("local"));

    // Each order goes to table 2, with a local reference that may be empty.
    const auto send = [&](const QString &uuid, const QString &localReference) {
        return WaiterOrder::fromJson(runSync(terminal->api().createOrder(
            uuid, singleItem(101), localReference, QString(), std::nullopt, QString(), QString(), 2)));
    };
    // In local mode the printed reference is the terminal's local reference; the server still
    // assigns a "CMD-" number of its own.
    const WaiterOrder local = send(uuidOf("numbered-1"), QStringLiteral("SAB12-42"));
    QCOMPARE(local.reference, QStringLiteral("SAB12-42"));
    QCOMPARE(local.localReference, QStringLiteral("SAB12-42"));
    QVERIFY(local.serverReference.value_or(QString()).startsWith(QLatin1String("CMD-")));
    // Without a local reference the server number is printed.
    const WaiterOrder unnumbered = send(uuidOf("numbered-2"), QString());
    QVERIFY(unnumbered.reference.startsWith(QLatin1String("CMD-")));

    // Back in server mode, the server number is the reference even when a local one is sent.
    QCOMPARE(runSync(terminal->api().updateTicketNumberMode(QStringLiteral("server"))), QStringLiteral("server"));
    const WaiterOrder server = send(uuidOf("numbered-3"), QStringLiteral("SAB12-43"));
    QCOMPARE(server.reference, server.serverReference.value_or(QString()));
    QVERIFY(server.reference.startsWith(QLatin1String("CMD-")));
}

void TestReferenceBackend::ticketNumberModeRefusals_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // Waiter and cashier may not change the mode; the manager may, but only with a known mode in
    // its exact case.
    QTest::newRow("waiter") << kWaiterPin << "local" << 403 << "forbidden";
    QTest::newRow("cashier") << kCashierPin << "server" << 403 << "forbidden";
    QTest::newRow("mode in capitals") << kManagerPin << "LOCAL" << 422 << "invalid_ticket_number_mode";
    QTest::newRow("empty mode") << kManagerPin << "" << 422 << "invalid_ticket_number_mode";
}

void TestReferenceBackend::ticketNumberModeRefusals()
{
    QFETCH(QString, pin);
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QString, code);

    std::unique_ptr<Terminal> terminal = signedIn(pin);
    const auto refused = runSyncExpecting<ApiException>(terminal->api().updateTicketNumberMode(mode));
    QVERIFY(refused);
    QCOMPARE(refused->statusCode(), status);
    QCOMPARE(refused->code(), code);
    // No refusal changed the mode: it is still "server".
    const QJsonObject settings = runSync(terminal->api().tables()).value(QLatin1String("settings")).toObject();
    QCOMPARE(settings.value(QLatin1String("ticket_number_mode")).toString(), QStringLiteral("server"));
}

void TestReferenceBackend::labelRequestsAreRecorded()
{
    // A cashier asks for labels of an order the manager placed on table 2.
    std::unique_ptr<Terminal> terminal = signedIn(kCashierPin);
    std::unique_ptr<Terminal> manager = signedIn(kManagerPin);
    const WaiterOrder order = createOrder(*manager, uuidOf("labels-1"), 2, singleItem(101));
    // The request is only recorded: the admin summary shows its order, language and Arabic font
    // size.
    runSync(terminal->api().printLabels(order.id, 28, QStringLiteral("ar")));
    const QJsonArray requests = adminOrders().value(QLatin1String("label_requests")).toArray();
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.first().toObject();
    QCOMPARE(request.value(QLatin1String("order_id")).toInteger(), order.id);
    QCOMPARE(request.value(QLatin1String("language")).toString(), QStringLiteral("ar"));
    QCOMPARE(request.value(QLatin1String("arabic_font_size")).toInt(), 28);

    // A label request for an unknown order answers 404 and is not recorded.
    const auto unknown = runSyncExpecting<ApiException>(terminal->api().printLabels(9999, 28, QStringLiteral("fr")));
    QVERIFY(unknown);
    QCOMPARE(unknown->statusCode(), 404);
    QCOMPARE(adminOrders().value(QLatin1String("label_requests")).toArray().size(), 1);
}

// --- Release feed --------------------------------------------------------------------------

void TestReferenceBackend::releaseFeedServesPublishedReleases()
{
    const QString feed = QStringLiteral("/api/v1/apps/waiter/windows");
    // Before any release is published the update endpoint is 404 and the list is empty.
    const HttpAnswer none = http("GET", feed + QStringLiteral("/update"));
    QCOMPARE(none.status, 404);
    QCOMPARE(http("GET", feed + QStringLiteral("/releases")).json().value(QLatin1String("releases")).toArray().size(),
             0);

    // 3000 bytes cycling through the values 0 to 250.
    QByteArray older(3000, '\0');
    for (int i = 0; i < older.size(); ++i)
        older[i] = static_cast<char>(i % 251);
    // 13 + 2000 = 2013 bytes, the size checked in the update and in the ranges below.
    const QByteArray newer = QByteArray("MZ installer ") + QByteArray(2000, 'x');
    QCOMPARE(
        http("POST", QStringLiteral("/admin/releases?version=1.9.9&build_number=7&file_name=tavelo-setup.exe"), older)
            .status,
        201);
    // The version "v1.10.0+12", encoded as %2B, is read as version 1.10.0 with build 12, as the
    // update answer shows.
    const HttpAnswer published = http(
        "POST",
        QStringLiteral("/admin/releases?version=v1.10.0%2B12&urgent=1&urgent_countdown_seconds=30&notes=Corrections"),
        newer);
    QCOMPARE(published.status, 201);
    // A newer build of an older version is not the newest release.
    QCOMPARE(http("POST", QStringLiteral("/admin/releases?version=1.9.9&build_number=99"), older).status, 201);

    // The update is exactly the release object that publishing returned.
    const QJsonObject update = http("GET", feed + QStringLiteral("/update")).json();
    QCOMPARE(update, published.json().value(QLatin1String("release")).toObject());
    QCOMPARE(update.value(QLatin1String("version")).toString(), QStringLiteral("1.10.0"));
    QCOMPARE(update.value(QLatin1String("build_number")).toInt(), 12);
    QCOMPARE(update.value(QLatin1String("urgent")).toBool(), true);
    QCOMPARE(update.value(QLatin1String("urgent_countdown_seconds")).toInt(), 30);
    QCOMPARE(update.value(QLatin1String("notes")).toString(), QStringLiteral("Corrections"));
    QCOMPARE(update.value(QLatin1String("size")).toInteger(), newer.size());
    // The published size and SHA-256 are computed from the uploaded bytes.
    QCOMPARE(update.value(QLatin1String("sha256")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(newer, QCryptographicHash::Sha256).toHex()));

    // Newest first: 1.10.0, then 1.9.9 build 99, then build 7. The oldest keeps the file name
    // given at publication.
    const QJsonArray history =
        http("GET", feed + QStringLiteral("/releases")).json().value(QLatin1String("releases")).toArray();
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.at(0).toObject().value(QLatin1String("version")).toString(), QStringLiteral("1.10.0"));
    QCOMPARE(history.at(1).toObject().value(QLatin1String("build_number")).toInt(), 99);
    QCOMPARE(history.at(2).toObject().value(QLatin1String("build_number")).toInt(), 7);
    QVERIFY(
        history.at(2).toObject().value(QLatin1String("url")).toString().endsWith(QLatin1String("/tavelo-setup.exe")));

    // The file as published, whole or from an offset.
    const QString url = update.value(QLatin1String("url")).toString();
    QVERIFY(url.startsWith(m_backend->baseUrl() + feed));
    // The download path is the URL without the base URL, so http() can ask for it.
    const QString filePath = url.mid(m_backend->baseUrl().size());
    const HttpAnswer whole = http("GET", filePath);
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body, newer);
    // From offset 100 of 2013 bytes, the answer is 206 with Content-Range "bytes 100-2012/2013".
    const HttpAnswer tail = http("GET", filePath, {}, {{"Range", "bytes=100-"}, {"Accept-Encoding", "identity"}});
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, newer.mid(100));
    QCOMPARE(tail.header("Content-Range"),
             "bytes 100-" + QByteArray::number(newer.size() - 1) + '/' + QByteArray::number(newer.size()));
    // Range ends are inclusive: bytes 10 to 19 are 10 bytes.
    const HttpAnswer slice = http("GET", filePath, {}, {{"Range", "bytes=10-19"}});
    QCOMPARE(slice.body, newer.mid(10, 10));
    // A range starting at 2013, past the last byte 2012, gives 416.
    const HttpAnswer past = http("GET", filePath, {}, {{"Range", "bytes=" + QByteArray::number(newer.size()) + '-'}});
    QCOMPARE(past.status, 416);
    // An unknown file name and another app's feed both give 404.
    QCOMPARE(http("GET", filePath + QStringLiteral("x")).status, 404);
    QCOMPARE(http("GET", QStringLiteral("/api/v1/apps/kiosk/windows/update")).status, 404);

    // A published digest can differ from the file, to test the terminal's check.
    const QString wrong(64, QLatin1Char('a'));
    // The sha256 parameter replaces the computed digest as is, 64 hex characters of 'a'.
    const HttpAnswer mismatched = http("POST", QStringLiteral("/admin/releases?version=2.0.0&sha256=") + wrong, newer);
    QCOMPARE(mismatched.json().value(QLatin1String("release")).toObject().value(QLatin1String("sha256")).toString(),
             wrong);
}

void TestReferenceBackend::releasePublicationRefusals_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("content");

    // Each query is refused as invalid_release, and the release list stays empty.
    QTest::newRow("no version") << "build_number=3" << QByteArray("file");
    QTest::newRow("empty file") << "version=1.0.0" << QByteArray();
    QTest::newRow("file name with a path") << "version=1.0.0&file_name=..%2Fsetup.exe" << QByteArray("file");
    QTest::newRow("file name starting with a dot") << "version=1.0.0&file_name=.setup" << QByteArray("file");
    QTest::newRow("build number as text") << "version=1.0.0&build_number=late" << QByteArray("file");
    QTest::newRow("urgent as text") << "version=1.0.0&urgent=maybe" << QByteArray("file");
    QTest::newRow("platform with a slash") << "version=1.0.0&platform=win%2F64" << QByteArray("file");
}

void TestReferenceBackend::releasePublicationRefusals()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, content);

    const HttpAnswer refused = http("POST", QStringLiteral("/admin/releases?") + query, content);
    QCOMPARE(refused.status, 422);
    QCOMPARE(refused.json().value(QLatin1String("code")).toString(), QStringLiteral("invalid_release"));
    QCOMPARE(http("GET", QStringLiteral("/api/v1/apps/waiter/windows/releases"))
                 .json()
                 .value(QLatin1String("releases"))
                 .toArray()
                 .size(),
             0);
}

// --- HTTP surface ----------------------------------------------------------------------------

void TestReferenceBackend::unknownPathsAndMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("unknown waiter path") << QByteArray("GET") << "/api/v1/waiter/menus" << 404 << "not_found";
    QTest::newRow("unknown admin path") << QByteArray("GET") << "/admin/everything" << 404 << "not_found";
    QTest::newRow("wrong method") << QByteArray("DELETE") << "/api/v1/waiter/tables" << 405 << "method_not_allowed";
    // The order id "abc" is never looked at: without credentials the answer is 401 first.
    QTest::newRow("credentials checked before the order")
        << QByteArray("POST") << "/api/v1/waiter/orders/abc/pay" << 401 << "unauthenticated";
    // Every row sends the body "{not json", so only a path that reads a body gets to invalid_body.
    QTest::newRow("body not JSON") << QByteArray("POST") << "/api/v1/waiter/pair" << 422 << "invalid_body";
}

// What a real backend refuses: each bad body gets its status and code, nothing is stored, and
// the backend goes on serving.
void TestReferenceBackend::badBodiesAreRefused_data()
{
    // "staff" sends the API token, "terminal" the terminal token, and "none" no Authorization
    // header.
    QTest::addColumn<QString>("credential"); // "staff", "terminal" or "none"
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // "<order>": an order of the manager's; "<kiosk>": a kiosk order waiting
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QString uuid = uuidOf("bad-1");
    // Builds a valid order (uuid bad-1, table 1, item 101) and writes the row's fields over it. An
    // inserted key replaces the base value, so {"client_uuid", null} turns the valid uuid into a
    // JSON null.
    const auto order = [uuid](const QJsonObject &fields) {
        QJsonObject body{{"client_uuid", uuid}, {"table_id", 1}, {"items", QJsonArray{QJsonObject{{"item_id", 101}}}}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            body.insert(it.key(), it.value());
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    };
    const QString orders = QStringLiteral("/api/v1/waiter/orders");
    // 101 lines of item 101, each valid alone.
    QJsonArray manyLines;
    for (int i = 0; i < 101; ++i)
        manyLines.append(QJsonObject{{"item_id", 101}});
    // Each line is 15 bytes plus a comma, so 200,000 lines make about 3.2 MB, written as text to
    // skip building a huge QJsonArray.
    QByteArray hugeOrder = R"({"client_uuid":"bad-1","table_id":1,"items":[)";
    for (int i = 0; i < 200000; ++i)
        hugeOrder += i == 0 ? R"({"item_id":101})" : R"(,{"item_id":101})";
    hugeOrder += "]}";

    // Refused as too large with 413, before any field is checked.
    QTest::newRow("a 10.5 MB note") << "staff" << QByteArray("POST") << orders
                                    << order({{"note", QString(10'500'000, QLatin1Char('x'))}}) << 413
                                    << "body_too_large";
    QTest::newRow("a 200,000-line order")
        << "staff" << QByteArray("POST") << orders << hugeOrder << 413 << "body_too_large";
    QTest::newRow("101 lines") << "staff" << QByteArray("POST") << orders << order({{"items", manyLines}}) << 422
                               << "too_many_items";
    QTest::newRow("a note of 501 characters")
        << "staff" << QByteArray("POST") << orders << order({{"note", QString(501, QLatin1Char('n'))}}) << 422
        << "invalid_note";
    QTest::newRow("a note that is a number")
        << "staff" << QByteArray("POST") << orders << order({{"note", 5}}) << 422 << "invalid_note";
    QTest::newRow("a numeric client uuid")
        << "staff" << QByteArray("POST") << orders << order({{"client_uuid", 42}}) << 422 << "invalid_client_uuid";
    QTest::newRow("a client uuid of 65 characters")
        << "staff" << QByteArray("POST") << orders << order({{"client_uuid", QString(65, QLatin1Char('u'))}}) << 422
        << "invalid_client_uuid";
    // Besides the valid uuid, the text holds a NUL and the U+202E and U+202C direction controls.
    QTest::newRow("a client uuid with a NUL and bidi overrides")
        << "staff" << QByteArray("POST") << orders
        << order({{"client_uuid", uuid + QChar(0) + QChar(0x202E) + QStringLiteral("1-lanif") + QChar(0x202C)}}) << 422
        << "invalid_client_uuid";
    QTest::newRow("a client uuid with a final line break")
        << "staff" << QByteArray("POST") << orders << order({{"client_uuid", uuid + QLatin1Char('\n')}}) << 422
        << "invalid_client_uuid";
    QTest::newRow("a client uuid that is no uuid")
        << "staff" << QByteArray("POST") << orders << order({{"client_uuid", "order-1"}}) << 422
        << "invalid_client_uuid";
    QTest::newRow("a client uuid in blanks")
        << "staff" << QByteArray("POST") << orders
        << order({{"client_uuid", QLatin1Char(' ') + uuid + QLatin1Char(' ')}}) << 422 << "invalid_client_uuid";
    QTest::newRow("a client uuid of null") << "staff" << QByteArray("POST") << orders
                                           << order({{"client_uuid", QJsonValue()}}) << 422 << "invalid_client_uuid";
    QTest::newRow("no client uuid") << "staff" << QByteArray("POST") << orders
                                    << QByteArray(R"({"table_id":1,"items":[{"item_id":101}]})") << 422
                                    << "invalid_client_uuid";
    QTest::newRow("a field the terminal never sends")
        << "staff" << QByteArray("POST") << orders << order({{"discount", 100}}) << 422 << "invalid_body";
    QTest::newRow("a line field the terminal never sends")
        << "staff" << QByteArray("POST") << orders
        << order({{"items", QJsonArray{QJsonObject{{"item_id", 101}, {"unit_price", 0}}}}}) << 422 << "invalid_item";
    // QJsonObject keeps each key once, so bodies with a repeated key are written as text.
    QTest::newRow("a client uuid named twice")
        << "staff" << QByteArray("POST") << orders
        << QStringLiteral(R"({"client_uuid":"%1","client_uuid":"%2","table_id":1,"items":[{"item_id":101}]})")
               .arg(uuid, uuidOf("bad-2"))
               .toUtf8()
        << 422 << "invalid_body";
    QTest::newRow("an item id named twice in a line")
        << "staff" << QByteArray("POST") << orders
        << QStringLiteral(R"({"client_uuid":"%1","table_id":1,"items":[{"item_id":101,"item_id":201}]})")
               .arg(uuid)
               .toUtf8()
        << 422 << "invalid_body";
    // The escaped key spells the same name as "note", so the key is repeated only after
    // unescaping.
    QTest::newRow("a note named twice, once escaped")
        << "staff" << QByteArray("POST") << orders
        << QStringLiteral(R"({"client_uuid":"%1","table_id":1,"items":[{"item_id":101}],"note":"a","\u006eote":"b"})")
               .arg(uuid)
               .toUtf8()
        << 422 << "invalid_body";
    QTest::newRow("a note with a NUL") << "staff" << QByteArray("POST") << orders
                                       << order({{"note", QStringLiteral("sans sel") + QChar(0)}}) << 422
                                       << "invalid_note";
    QTest::newRow("a note with a bidi override")
        << "staff" << QByteArray("POST") << orders << order({{"note", QChar(0x202E) + QStringLiteral("lespoC")}}) << 422
        << "invalid_note";
    QTest::newRow("a local reference over two lines")
        << "staff" << QByteArray("POST") << orders << order({{"local_reference", "SAB12-1\nSAB12-2"}}) << 422
        << "invalid_local_reference";
    QTest::newRow("service mode drone") << "staff" << QByteArray("POST") << orders << order({{"service_mode", "drone"}})
                                        << 422 << "invalid_service_mode";
    QTest::newRow("preparation print mode fax")
        << "staff" << QByteArray("POST") << orders << order({{"preparation_print_mode", "fax"}}) << 422
        << "invalid_print_mode";
    QTest::newRow("a time that is no date")
        << "staff" << QByteArray("POST") << orders << order({{"occurred_at", "hier"}}) << 422 << "invalid_occurred_at";
    QTest::newRow("a time that is a number") << "staff" << QByteArray("POST") << orders
                                             << order({{"occurred_at", 1714560000}}) << 422 << "invalid_occurred_at";
    QTest::newRow("a local reference that is a list")
        << "staff" << QByteArray("POST") << orders << order({{"local_reference", QJsonArray{1}}}) << 422
        << "invalid_local_reference";
    // Table 1 serves the day's menu; item 201 is a breakfast.
    QTest::newRow("an item of another menu than the table's")
        << "staff" << QByteArray("POST") << orders << order({{"items", QJsonArray{QJsonObject{{"item_id", 201}}}}})
        << 422 << "item_not_on_menu";
    // 1e19 is above the largest 64-bit signed integer, about 9.22e18, so the quantity cannot be
    // held as one.
    QTest::newRow("a quantity of 1e19") << "staff" << QByteArray("POST") << orders
                                        << order({{"items",
                                                   QJsonArray{QJsonObject{{"item_id", 101}, {"quantity", 1e19}}}}})
                                        << 422 << "invalid_quantity";
    QTest::newRow("a body that is a list")
        << "staff" << QByteArray("POST") << orders << QByteArray("[{}]") << 422 << "invalid_body";
    // In these paths, <order> becomes the manager's order on table 3 and <kiosk> the kiosk order
    // waiting, once the test has made them.
    QTest::newRow("receipt print mode fax")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/pay"
        << QByteArray(R"({"payment_method":"cash","receipt_print_mode":"fax"})") << 422 << "invalid_print_mode";
    QTest::newRow("a payment with a field the terminal never sends")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/pay"
        << QByteArray(R"({"payment_method":"cash","amount":0})") << 422 << "invalid_body";
    QTest::newRow("a payment method that is a number")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/pay" << QByteArray(R"({"payment_method":1})")
        << 422 << "invalid_payment_method";
    QTest::newRow("labels in German") << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels"
                                      << QByteArray(R"({"language":"de","arabic_font_size":36})") << 422
                                      << "invalid_language";
    QTest::newRow("a font size of 1e19") << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels"
                                         << QByteArray(R"({"language":"ar","arabic_font_size":1e19})") << 422
                                         << "invalid_font_size";
    // An empty label body is refused for the missing language, unlike an empty kiosk confirmation,
    // refused as invalid_body.
    QTest::newRow("labels from an empty body")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels" << QByteArray() << 422
        << "invalid_language";
    QTest::newRow("labels without a language")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels"
        << QByteArray(R"({"arabic_font_size":36})") << 422 << "invalid_language";
    QTest::newRow("labels without a font size")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels" << QByteArray(R"({"language":"ar"})")
        << 422 << "invalid_font_size";
    QTest::newRow("labels with a field the terminal never sends")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels"
        << QByteArray(R"({"language":"fr","arabic_font_size":36,"copies":100})") << 422 << "invalid_body";
    QTest::newRow("a kiosk confirmation from an empty body")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<kiosk>/confirm" << QByteArray() << 422
        << "invalid_body";
    QTest::newRow("a kiosk confirmation with a field the terminal never sends")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<kiosk>/confirm"
        << QByteArray(R"({"table_id":null,"waiter_id":3})") << 422 << "invalid_body";
    QTest::newRow("a font size in words")
        << "staff" << QByteArray("POST") << "/api/v1/waiter/orders/<order>/labels"
        << QByteArray(R"({"language":"ar","arabic_font_size":"big"})") << 422 << "invalid_font_size";
    QTest::newRow("a ticket numbering mode that is a number")
        << "staff" << QByteArray("PUT") << "/api/v1/waiter/settings" << QByteArray(R"({"ticket_number_mode":1})") << 422
        << "invalid_ticket_number_mode";
    // With a PIN, e-mail and password together, every credential must match: the right PIN does
    // not excuse a wrong password.
    QTest::newRow("the right PIN with a wrong password")
        << "terminal" << QByteArray("POST") << "/api/v1/waiter/login"
        << QStringLiteral(R"({"pin":"1111","email":"%1","password":"wrong"})").arg(kManagerEmail).toUtf8() << 422
        << "invalid_credentials";
    // The waiter's PIN with the manager's e-mail and password names two different staff members
    // and is refused.
    QTest::newRow("the right PIN with another member's e-mail")
        << "terminal" << QByteArray("POST") << "/api/v1/waiter/login"
        << QStringLiteral(R"({"pin":"2222","email":"%1","password":"%2"})")
               .arg(kManagerEmail, kManagerPassword)
               .toUtf8()
        << 422 << "invalid_credentials";
    QTest::newRow("a PIN that is a number") << "terminal" << QByteArray("POST") << "/api/v1/waiter/login"
                                            << QByteArray(R"({"pin":1111})") << 422 << "invalid_body";
    QTest::newRow("a sign-in with a field the terminal never sends")
        << "terminal" << QByteArray("POST") << "/api/v1/waiter/login"
        << QByteArray(R"({"pin":"1111","role":"manager"})") << 422 << "invalid_body";
    QTest::newRow("a settings change with a field the terminal never sends")
        << "staff" << QByteArray("PUT") << "/api/v1/waiter/settings"
        << QByteArray(R"({"ticket_number_mode":"local","waiter_confirm_cart_leave":false})") << 422 << "invalid_body";
    // Pairing needs no credential; every one of these bodies is refused as invalid_body.
    QTest::newRow("a pairing from an empty body")
        << "none" << QByteArray("POST") << "/api/v1/waiter/pair" << QByteArray() << 422 << "invalid_body";
    QTest::newRow("a pairing from an empty object")
        << "none" << QByteArray("POST") << "/api/v1/waiter/pair" << QByteArray("{}") << 422 << "invalid_body";
    QTest::newRow("a pairing from a NUL key") << "none" << QByteArray("POST") << "/api/v1/waiter/pair"
                                              << QByteArray(R"({"\u0000":1})") << 422 << "invalid_body";
    QTest::newRow("a pairing name given twice")
        << "none" << QByteArray("POST") << "/api/v1/waiter/pair" << QByteArray(R"({"name":"Caisse","name":"Bar"})")
        << 422 << "invalid_body";
    QTest::newRow("a pairing name of control and bidi characters")
        << "none" << QByteArray("POST") << "/api/v1/waiter/pair"
        << QByteArray(R"({"name":"\u0007Caisse\u202e1\u0000"})") << 422 << "invalid_body";
    QTest::newRow("a pairing name of blanks") << "none" << QByteArray("POST") << "/api/v1/waiter/pair"
                                              << QByteArray(R"({"name":"   "})") << 422 << "invalid_body";
    QTest::newRow("a pairing with a field the terminal never sends")
        << "none" << QByteArray("POST") << "/api/v1/waiter/pair" << QByteArray(R"({"name":"Caisse","confirmed":true})")
        << 422 << "invalid_body";
    QTest::newRow("a pairing name that is an object") << "none" << QByteArray("POST") << "/api/v1/waiter/pair"
                                                      << QByteArray(R"({"name":{"a":1}})") << 422 << "invalid_body";
    // The admin endpoints are reached without a credential, as admin() never sends one.
    QTest::newRow("a fault delay of 1e19")
        << "none" << QByteArray("PUT") << "/admin/fault" << QByteArray(R"({"mode":"slow","delay_ms":1e19})") << 422
        << "invalid_fault";
    QTest::newRow("a fault count of 1e19")
        << "none" << QByteArray("PUT") << "/admin/fault" << QByteArray(R"({"mode":"html_500","times":1e19})") << 422
        << "invalid_fault";
    QTest::newRow("a fault mode named twice")
        << "none" << QByteArray("PUT") << "/admin/fault" << QByteArray(R"({"mode":"none","mode":"html_500"})") << 422
        << "invalid_body";
}

void TestReferenceBackend::badBodiesAreRefused()
{
    QFETCH(QString, credential);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);

    // The same state is built for each row: a signed-in manager, an order on table 3 and a waiting
    // kiosk order.
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    const WaiterOrder existing = createOrder(*terminal, uuidOf("existing-1"), 3, singleItem(101));
    const HttpAnswer kiosk =
        admin("POST", QStringLiteral("/admin/kiosk-orders"), QJsonObject{{"items", toJsonArray(singleItem(101))}});
    QCOMPARE(kiosk.status, 201);
    // Snapshots of orders and pairings, compared after the refused request.
    const QJsonObject before = adminOrders();
    const QJsonObject pairingsBefore = admin("GET", QStringLiteral("/admin/pairings")).json();
    QList<QPair<QByteArray, QByteArray>> headers;
    if (credential == "staff")
        headers.append({"Authorization", "Bearer " + terminal->apiToken().toUtf8()});
    else if (credential == "terminal")
        headers.append({"Authorization", "Bearer " + terminal->terminalToken().toUtf8()});
    const qint64 kioskId = kiosk.json().value(QLatin1String("order")).toObject().value(QLatin1String("id")).toInteger();
    // Puts the real ids in place of the placeholders in the row's path.
    const QString target = QString(path)
                               .replace(QStringLiteral("<order>"), QString::number(existing.id))
                               .replace(QStringLiteral("<kiosk>"), QString::number(kioskId));

    const HttpAnswer answer = http(method, target, body, headers);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json().value(QLatin1String("code")).toString(), code);
    QVERIFY(!answer.json().value(QLatin1String("message")).toString().isEmpty());

    // Nothing changed (no order, payment, confirmation, label request nor pairing), and the
    // backend still serves.
    QCOMPARE(adminOrders(), before);
    // The refused request left the pairings unchanged, left no fault set, and the backend still
    // serves tables.
    QCOMPARE(admin("GET", QStringLiteral("/admin/pairings")).json(), pairingsBefore);
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).json().value(QLatin1String("mode")).toString(),
             QStringLiteral("none"));
    QVERIFY(runSync(terminal->api().tables()).value(QLatin1String("tables")).toArray().size() > 0);
}

void TestReferenceBackend::unknownPathsAndMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, code);

    // Same bad body for every row; the status shows which check came first.
    const HttpAnswer answer = http(method, path, "{not json");
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json().value(QLatin1String("code")).toString(), code);
    QVERIFY(!answer.json().value(QLatin1String("message")).toString().isEmpty());
}

void TestReferenceBackend::listensOnLoopbackOnly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("another loopback address") << "127.0.0.2" << true;
    QTest::newRow("every IPv4 address") << "0.0.0.0" << false;
    QTest::newRow("every IPv6 address") << "::" << false;
    QTest::newRow("a network address") << "192.0.2.10" << false;
}

void TestReferenceBackend::listensOnLoopbackOnly()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);

    ReferenceBackend backend(RestaurantSeed::fromFile(RestaurantSeed::demoPath()));
    // A refused address leaves the port at 0.
    QCOMPARE(backend.listen(0, QHostAddress(address)), accepted);
    QCOMPARE(backend.port() != 0, accepted);
    if (!accepted) {
        // The error names loopback as the reason.
        QVERIFY(backend.errorString().contains(QLatin1String("loopback")));
        return;
    }
    QVERIFY(backend.baseUrl().startsWith(QStringLiteral("http://") + address + QLatin1Char(':')));
    // A backend already listening refuses a second listen().
    QVERIFY(!backend.listen(0));
}

void TestReferenceBackend::brokenSeedsAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    // One valid manager entry, reused for the duplicate-PIN row.
    const QJsonObject manager{{"id", 1}, {"name", "A"}, {"role", "manager"}, {"pin", "1111"}};
    QTest::newRow("two staff with one PIN")
        << "staff"
        << QJsonValue(QJsonArray{manager, QJsonObject{{"id", 2}, {"name", "B"}, {"role", "waiter"}, {"pin", "1111"}}});
    QTest::newRow("staff without role") << "staff" << QJsonValue(QJsonArray{QJsonObject{{"id", 1}, {"name", "A"}}});
    QTest::newRow("open order of an unknown item")
        << "orders" << QJsonValue(QJsonArray{QJsonObject{{"table_id", 1}, {"items", itemsOf(R"([{"item_id":999}])")}}});
    QTest::newRow("open order at an unknown table")
        << "orders" << QJsonValue(QJsonArray{QJsonObject{{"table_id", 999}, {"items", toJsonArray(singleItem(101))}}});
    QTest::newRow("table without id") << "tables" << QJsonValue(QJsonArray{QJsonObject{{"name", "Table"}}});
    QTest::newRow("item naming a missing option")
        << "menus"
        << QJsonValue(
               itemsOf(R"([{"id":1,"options":[],"categories":[{"id":1,"items":[{"id":1,"option_ids":[4]}]}]}])"));
    QTest::newRow("client without name") << "client" << QJsonValue(QJsonObject{{"currency", "MAD"}});
}

void TestReferenceBackend::brokenSeedsAreRefused()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);

    QFile file(RestaurantSeed::demoPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    // The unchanged demo seed builds a backend without throwing, so the throw below comes from the
    // replaced key.
    QVERIFY_THROWS_NO_EXCEPTION(ReferenceBackend(RestaurantSeed::fromJson(json)));
    json.insert(key, value);
    // Building the seed or the backend from it throws std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReferenceBackend(RestaurantSeed::fromJson(json)));
}

void TestReferenceBackend::dataFileReplacesTheDemo()
{
    QFile demo(RestaurantSeed::demoPath());
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(demo.readAll()).object();
    // The demo seed with only the restaurant name changed.
    QJsonObject client = json.value(QLatin1String("client")).toObject();
    client.insert(QStringLiteral("name"), QStringLiteral("Chez Test"));
    json.insert(QStringLiteral("client"), client);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile data(folder.filePath(QStringLiteral("restaurant.json")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write(QJsonDocument(json).toJson());
    data.close();
    // The assignment destroys the fixture's backend. signedIn() reads m_backend, so it signs in to
    // the new one, listening on its own port.
    m_backend = std::make_unique<ReferenceBackend>(RestaurantSeed::fromFile(data.fileName()));
    QVERIFY(m_backend->listen(0));
    std::unique_ptr<Terminal> terminal = signedIn(kManagerPin);
    QCOMPARE(
        RestaurantInfo::fromJson(runSync(terminal->api().bootstrap()).value(QLatin1String("client")).toObject()).name,
        QStringLiteral("Chez Test"));

    QFile broken(folder.filePath(QStringLiteral("broken.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Truncated JSON and a missing file are both refused with std::runtime_error.
    broken.write("{\"client\": ");
    broken.close();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, RestaurantSeed::fromFile(broken.fileName()));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             RestaurantSeed::fromFile(folder.filePath(QStringLiteral("missing.json"))));
}

// --- HTTP framing, slow clients and connections -------------------------------------------

// Requests the terminal's client never writes, on a connection of their own: how the body's
// length is told, how long the head is, how well formed it is. A refused one stores nothing, its
// answer closes the connection, and the backend goes on serving.
void TestReferenceBackend::rawRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code"); // of a refusal

    // "Content-Length: 17\r\n" for the 17-byte pairing body.
    const QByteArray length = "Content-Length: " + QByteArray::number(kPairingBody.size()) + "\r\n";
    QTest::newRow("one Content-Length") << pairingHead(length) + kPairingBody << 201 << "";
    // The same length repeated is accepted.
    QTest::newRow("the same Content-Length twice") << pairingHead(length + length) + kPairingBody << 201 << "";
    // Chunks of 8 and 9 bytes rebuild the same 17-byte body.
    QTest::newRow("a chunked body") << pairingHead("Transfer-Encoding: chunked\r\n")
            + chunked({kPairingBody.first(8), kPairingBody.sliced(8)})
                                    << 201 << "";
    // 17 is "11" in hex; a chunk extension and a trailer header are accepted and ignored.
    QTest::newRow("a chunked body with an extension and a trailer") << pairingHead("Transfer-Encoding: chunked\r\n")
            + QByteArray::number(kPairingBody.size(), 16) + ";part=1\r\n" + kPairingBody
            + "\r\n0\r\nX-Checked: yes\r\n\r\n" << 201 << "";

    // Lengths of 17 and 8 disagree.
    QTest::newRow("two different Content-Length headers")
        << pairingHead(length + "Content-Length: 8\r\n") + kPairingBody << 400 << "ambiguous_length";
    // Two lengths in one header value are ambiguous as well.
    QTest::newRow("two values in one Content-Length")
        << pairingHead("Content-Length: 17, 8\r\n") + kPairingBody << 400 << "ambiguous_length";
    // A length beside chunked coding is ambiguous even when the chunks are right.
    QTest::newRow("a Content-Length beside chunked") << pairingHead(length + "Transfer-Encoding: chunked\r\n")
            + chunked({kPairingBody}) << 400 << "ambiguous_length";
    QTest::newRow("a negative Content-Length")
        << pairingHead("Content-Length: -1\r\n") + kPairingBody << 400 << "invalid_request";
    // Only chunked alone is understood; gzip before it is 501.
    QTest::newRow("a transfer coding besides chunked") << pairingHead("Transfer-Encoding: gzip, chunked\r\n")
            + chunked({kPairingBody}) << 501 << "unsupported_transfer_encoding";
    // 104,857,600 is 100 × 1024 × 1024 bytes. Only the head is sent, so the refusal comes from the
    // announced length alone.
    QTest::newRow("100 MB announced") << pairingHead("Content-Length: 104857600\r\n") << 413 << "body_too_large";
    // The admin release upload has its own bound, and 200 MiB still exceeds it.
    QTest::newRow("200 MB announced to the admin endpoints") << QByteArray(
        "POST /admin/releases?version=9.9.9 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 209715200\r\n\r\n")
                                                             << 413 << "body_too_large";
    // 0xffffffffffff is 281,474,976,710,655 bytes, refused on the size line alone.
    QTest::newRow("a huge chunk announced") << pairingHead("Transfer-Encoding: chunked\r\n") + "ffffffffffff\r\n"
                                            << 413 << "body_too_large";
    // 0x9c40 is 40,000: after one full chunk, the second size brings the total to 80,000, past
    // 65,536.
    QTest::newRow("chunks adding up past 64 KiB")
        << pairingHead("Transfer-Encoding: chunked\r\n") + "9c40\r\n" + QByteArray(40000, ' ') + "\r\n9c40\r\n"
        << 413 << "body_too_large";
    QTest::newRow("a chunk size that is no number") << pairingHead("Transfer-Encoding: chunked\r\n") + "zz\r\n"
                                                    << 400 << "invalid_request";
    // The chunk announces 3 bytes but "abcdef" follows, so no CRLF comes after the third byte.
    QTest::newRow("a chunk longer than announced") << pairingHead("Transfer-Encoding: chunked\r\n") + "3\r\nabcdef\r\n"
                                                   << 400 << "invalid_request";
    QTest::newRow("a head of 20 kB") << pairingHead("X-Filler: " + QByteArray(20000, 'f') + "\r\n" + length)
            + kPairingBody << 431 << "headers_too_large";
    // A header continued on a line starting with a blank is refused.
    QTest::newRow("a folded header line")
        << pairingHead(length + "X-Note: a\r\n b\r\n") + kPairingBody << 400 << "invalid_request";
    QTest::newRow("a blank before a header's colon")
        << pairingHead("Content-Length : 17\r\n") + kPairingBody << 400 << "invalid_request";
    // The explicit size keeps the embedded NUL: the 13 bytes run up to and including the final LF.
    QTest::newRow("a NUL in a header value")
        << pairingHead(length + QByteArray("X-Note: a\0b\r\n", 13)) + kPairingBody << 400 << "invalid_request";
    QTest::newRow("a request line without a version")
        << QByteArray("GET /admin/fault\r\nHost: 127.0.0.1\r\n\r\n") << 400 << "invalid_request";
}

void TestReferenceBackend::rawRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, code);

    // Counts pairings through the admin endpoint, which uses its own connection.
    const auto pairingCount = [this] {
        return admin("GET", QStringLiteral("/admin/pairings")).json().value(QLatin1String("pairings")).toArray().size();
    };
    const qsizetype pairingsBefore = pairingCount();
    // A new raw connection for each row.
    RawClient client(m_backend->port());
    QVERIFY(client.connected());
    client.send(request);
    const HttpAnswer answer = client.answer();
    QCOMPARE(answer.status, status);
    // A 201 adds exactly one pairing; a refusal adds none.
    QCOMPARE(pairingCount(), pairingsBefore + (status == 201 ? 1 : 0));
    if (status == 201) {
        QCOMPARE(answer.json().value(QLatin1String("name")).toString(), QStringLiteral("Caisse"));
    } else {
        QCOMPARE(answer.json().value(QLatin1String("code")).toString(), code);
        QVERIFY(!answer.json().value(QLatin1String("message")).toString().isEmpty());
        // A refused request is answered with "Connection: close".
        QCOMPARE(answer.header("Connection"), QByteArray("close"));
    }
    // The backend still serves after the row.
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).status, 200);
}

// A client may wait for "100 Continue" before it sends a body (curl does for large ones): it
// gets it when the body will be taken, and the refusal at once when it will not.
void TestReferenceBackend::bodyAwaitedBehindExpectContinue()
{
    RawClient accepted(m_backend->port());
    QVERIFY(accepted.connected());
    // Only the head is sent, announcing the 17-byte body and waiting for "100 Continue".
    accepted.send(
        pairingHead("Expect: 100-continue\r\nContent-Length: " + QByteArray::number(kPairingBody.size()) + "\r\n"));
    // The interim 100 has no Content-Length, so answer() returns it whole, with an empty body,
    // before the body is sent.
    QCOMPARE(accepted.answer().status, 100);
    accepted.send(kPairingBody);
    QCOMPARE(accepted.answer().status, 201);

    RawClient refused(m_backend->port());
    QVERIFY(refused.connected());
    // An announced body past the bound gets the 413 at once, instead of a 100.
    refused.send(pairingHead("Expect: 100-continue\r\nContent-Length: 104857600\r\n"));
    const HttpAnswer answer = refused.answer();
    QCOMPARE(answer.status, 413);
    QCOMPARE(answer.json().value(QLatin1String("code")).toString(), QStringLiteral("body_too_large"));
}

// A client that does not send its request whole within the bound is cut off (told why when it
// sent part of one), whatever it announced, while other clients are served. Bound: 1 s.
void TestReferenceBackend::slowClientsAreCutOff_data()
{
    QTest::addColumn<QByteArray>("sent");
    // The bytes go one every 100 ms, so a request of more than 10 bytes cannot finish within the 1
    // s bound.
    QTest::addColumn<bool>("byteByByte"); // one byte every 100 ms
    QTest::addColumn<QStringList>("answers");

    const QByteArray chunkedHead = pairingHead("Transfer-Encoding: chunked\r\n");
    // A connection that sends nothing is closed without an answer.
    QTest::newRow("nothing sent") << QByteArray() << false << QStringList();
    // chopped(2) removes the CRLF that ends the head, so the head never completes.
    QTest::newRow("half a head") << pairingHead("").chopped(2) << false << QStringList{"408 request_timeout"};
    // 1000 bytes announced, 17 sent.
    QTest::newRow("part of the body") << pairingHead("Content-Length: 1000\r\n") + kPairingBody << false
                                      << QStringList{"408 request_timeout"};
    // 0x400 is 1024 bytes announced, and only 3 of them sent.
    QTest::newRow("a chunk announced, part of it sent")
        << chunkedHead + "400\r\nabc" << false << QStringList{"408 request_timeout"};
    // An oversize announcement is answered 413 without waiting for the bound.
    QTest::newRow("100 MB announced, none sent")
        << pairingHead("Content-Length: 104857600\r\n") << false << QStringList{"413 body_too_large"};
    // 0xfffffffff is 68,719,476,735 bytes, refused on the size line alone.
    QTest::newRow("a huge chunk announced, none sent") << chunkedHead + "fffffffff\r\n"
                                                       << false << QStringList{"413 body_too_large"};
    // After a 201 on a finished request, the idle connection is later closed with no further
    // answer.
    QTest::newRow("silent after an answer")
        << pairingHead("Content-Length: " + QByteArray::number(kPairingBody.size()) + "\r\n") + kPairingBody << false
        << QStringList{"201"};
    QTest::newRow("a request a byte at a time")
        << pairingHead("Content-Length: " + QByteArray::number(kPairingBody.size()) + "\r\n") + kPairingBody << true
        << QStringList();
}

void TestReferenceBackend::slowClientsAreCutOff()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, byteByByte);
    QFETCH(QStringList, answers);

    constexpr auto kBound = 1000ms;
    BackendOptions options;
    options.requestTimeout = kBound;
    // A backend with a 1 s request bound.
    restartWith(options);

    QElapsedTimer clock;
    clock.start();
    RawClient slow(m_backend->port());
    QVERIFY(slow.connected());
    qsizetype trickled = 0;
    QTimer trickle;
    // Sends the next byte on each tick while the socket is connected, so nothing is written after
    // the cut.
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (trickled < sent.size() && slow.socket().state() == QAbstractSocket::ConnectedState)
            slow.send(sent.sliced(trickled++, 1));
    });
    if (byteByByte)
        trickle.start(100);
    else
        slow.send(sent);

    // Another client is served meanwhile.
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).status, 200);

    QVERIFY2(slow.closedWithin(30000), "the slow client was never cut off");
    trickle.stop();
    // The bound cut it off, not an immediate refusal.
    QVERIFY2(clock.elapsed() >= kBound.count() / 2, qPrintable(QString::number(clock.elapsed())));
    if (byteByByte)
        QVERIFY2(trickled < sent.size(), "the whole request went through");
    else
        QCOMPARE(slow.answerLines(), answers);
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).status, 200);
}

// Connections beyond the bound wait, unread, for a served one to close; one that sent a whole
// request meanwhile is answered in its turn.
void TestReferenceBackend::connectionsServedAtOnceAreBounded()
{
    BackendOptions options;
    options.requestTimeout = 1000ms;
    // At most 3 connections are served at once.
    options.maxConnections = 3;
    restartWith(options);

    // Six silent clients: three are served and cut by the 1 s bound, while the other three wait
    // unread and are cut in their turn.
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(std::make_unique<RawClient>(m_backend->port()));
        QVERIFY(silent.back()->connected());
    }
    RawClient queued(m_backend->port());
    QVERIFY(queued.connected());
    // A whole request sent while the queued client waits behind the silent ones.
    queued.send("GET /admin/fault HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    int most = 0;
    const bool allCut = QTest::qWaitFor(
        [&] {
            // Sampled on each poll; the peak must reach exactly the bound and never exceed it.
            most = std::max(most, m_backend->connectionCount());
            return std::all_of(silent.begin(), silent.end(), [](const std::unique_ptr<RawClient> &client) {
                return client->socket().state() == QAbstractSocket::UnconnectedState;
            });
        },
        30000);
    QVERIFY(allCut);
    QCOMPARE(most, options.maxConnections);
    // The queued request is answered once a slot frees up, within 30 s.
    QCOMPARE(queued.answer(30000).status, 200);
    QVERIFY(m_backend->connectionCount() <= options.maxConnections);
}

// A 100 MB body is refused from its announced length: the backend reads and drops what the client
// sends anyway, so the process's memory stays near its idle figure instead of growing by 100 MB.
void TestReferenceBackend::refusedHugeBodyLeavesMemoryAlone()
{
    if (residentKiB() < 0)
        QSKIP("the resident memory is read from /proc/self/status");
    BackendOptions options;
    options.requestTimeout = 60000ms; // never cuts this client off while it sends
    restartWith(options);
    // One request served before the idle figure is read.
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).status, 200);
    const qint64 idle = residentKiB();

    // 100 MiB, the length announced in the head below.
    constexpr qint64 kBodyBytes = 100 * 1024 * 1024;
    RawClient client(m_backend->port());
    QVERIFY(client.connected());
    client.send("POST /api/v1/waiter/orders HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                "Content-Length: "
                + QByteArray::number(kBodyBytes) + "\r\n\r\n");
    // 1 MiB pieces, each queued only while fewer than 2 MiB wait to be written. The client shares
    // this process, so its own write buffer stays small next to the 40 MiB limit.
    const QByteArray piece(1024 * 1024, ' ');
    qint64 sent = 0;
    qint64 peak = idle;
    QTimer wakeUp; // keeps the waits below short
    wakeUp.start(20);
    QElapsedTimer clock;
    clock.start();
    // Stops when the whole body is sent, when the backend closes the connection, or after 60 s.
    while (sent < kBodyBytes && client.socket().state() == QAbstractSocket::ConnectedState && clock.elapsed() < 60000) {
        if (client.socket().bytesToWrite() < 2 * piece.size()) {
            client.send(piece);
            sent += piece.size();
        }
        // Blocks until an event arrives; the 20 ms timer makes sure one does, so memory is sampled
        // often.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        peak = std::max(peak, residentKiB());
    }
    // All 100 MiB left the client, so the connection stayed open while the backend read and
    // dropped the body.
    QCOMPARE(sent, kBodyBytes);
    // The whole body has been written before the answer is awaited.
    QVERIFY(QTest::qWaitFor([&] { return client.socket().bytesToWrite() == 0; }, 60000));
    const HttpAnswer answer = client.answer(30000);
    const qint64 after = residentKiB();
    peak = std::max(peak, after);
    qInfo("resident memory: %lld KiB idle, at most %lld KiB while the body was sent, %lld KiB after", idle, peak,
          after);

    QCOMPARE(answer.status, 413);
    QCOMPARE(answer.json().value(QLatin1String("code")).toString(), QStringLiteral("body_too_large"));
    // Reading the body would take 100 MiB at least.
    QVERIFY2(peak - idle < 40 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(peak - idle)));
    // The backend still serves after the refusal.
    QCOMPARE(admin("GET", QStringLiteral("/admin/fault")).status, 200);
}

TAVELO_TEST_GUILESS_MAIN(TestReferenceBackend)
#include "test_reference_backend.moc"
