#pragma once

// The reference backend started in-process on 127.0.0.1 (port 0), driven through its admin
// endpoints over HTTP, and terminals built as the program builds them: a real WaiterApi with
// short time-outs, the session in a memory secure store, the offline files in a temporary
// folder, and the controller. Terminals pair through the backend's own pairing endpoints.

#include "core/api_exception.h"
#include "core/app_config.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "controller_harness.h"
#include "exposed_controller.h"
#include "json_text.h"
#include "manual_clock.h"
#include "reference_backend.h"
#include "restaurant_seed.h"
#include "run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroNetworkReply>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace e2e {

using namespace std::chrono_literals;

// Short enough that a request the backend leaves unanswered fails quickly.
inline const WaiterApi::Timeouts kShortTimeouts{300ms, 300ms};
// A slow answer arrives well after the receive time-out above has given up on it.
constexpr int kSlowAnswerMs = 1500;
// The bound of every wait for the terminal or the backend.
constexpr int kWaitMs = 20000;

constexpr auto kOrdersPath = "/api/v1/waiter/orders";
constexpr auto kTablesPath = "/api/v1/waiter/tables";

const QString kManagerPin = QStringLiteral("1111");
const QString kWaiterPin = QStringLiteral("2222");
const QString kCashierPin = QStringLiteral("3333");
const QString kManagerEmail = QStringLiteral("gerance@cafe-atlas.test");
const QString kManagerPassword = QStringLiteral("atlas-demo");
const QString kRestaurantName = QStringLiteral("Café Atlas");
const QString kSessionClosedNotice = QStringLiteral("Session fermée. Reconnectez-vous.");
const QString kUnreachable = QString::fromUtf8(ApiException::kUnreachableMessage);

struct AdminAnswer
{
    int status = 0; // 0: no answer
    QJsonObject json;
};

inline QCoro::Task<AdminAnswer> adminExchange(QNetworkAccessManager *network, QNetworkRequest request,
                                              QByteArray method, QByteArray body)
{
    request.setTransferTimeout(kWaitMs);
    QNetworkReply *reply = network->sendCustomRequest(request, method, body);
    co_await reply;
    AdminAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray text = reply->readAll();
    answer.json = QJsonDocument::fromJson(text).object();
    reply->deleteLater();
    co_return answer;
}

// The backend's admin endpoints, as a manager or a test harness uses them.
class BackendAdmin
{
public:
    explicit BackendAdmin(QString baseUrl) : m_baseUrl(std::move(baseUrl)) { }

    AdminAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const QByteArray text = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return runSync(adminExchange(&m_network, request, method, text), kWaitMs);
    }

    // Throws when the backend refuses the fault.
    void setFault(const QJsonObject &fault)
    {
        const AdminAnswer answer = call("PUT", QStringLiteral("/admin/fault"), fault);
        if (answer.status != 200)
            throw std::runtime_error("fault refused: " + QJsonDocument(answer.json).toJson().toStdString());
    }
    void clearFault() { setFault(QJsonObject{{"mode", "none"}}); }
    [[nodiscard]] QJsonObject fault() { return call("GET", QStringLiteral("/admin/fault")).json; }

    [[nodiscard]] QJsonObject orders() { return call("GET", QStringLiteral("/admin/orders")).json; }
    [[nodiscard]] int orderCount() { return orders().value(QLatin1String("count")).toInt(); }
    // How many orders the backend holds for that client uuid.
    [[nodiscard]] int ordersOf(const QString &clientUuid)
    {
        return orders().value(QLatin1String("client_uuid_counts")).toObject().value(clientUuid).toInt();
    }
    // The backend's order of that client uuid, or an empty object.
    [[nodiscard]] QJsonObject orderOf(const QString &clientUuid)
    {
        const QJsonArray list = orders().value(QLatin1String("orders")).toArray();
        for (const QJsonValue value : list) {
            if (value.toObject().value(QLatin1String("client_uuid")).toString() == clientUuid)
                return value.toObject();
        }
        return {};
    }

    void confirmPairing(const QString &code)
    {
        const AdminAnswer answer = call("POST", QStringLiteral("/admin/pairings/%1/confirm").arg(code));
        if (answer.status != 200)
            throw std::runtime_error("pairing not confirmed: " + code.toStdString());
    }

private:
    QString m_baseUrl;
    QNetworkAccessManager m_network;
};

// One terminal: the shared objects of the program and its controller. restart() makes a new
// controller on the same secure store and offline files, as a new run of the program would.
class Terminal
{
public:
    explicit Terminal(const QString &baseUrl, WaiterApi::Timeouts timeouts = kShortTimeouts)
        : m_paths(m_documents.path(), m_documents.path()),
          m_session(m_store),
          m_api(AppConfig(baseUrl), m_session, timeouts),
          m_offline(m_paths),
          m_clock(QDateTime::currentDateTimeUtc())
    {
        restart();
    }

    void restart() { m_controller = std::make_unique<ExposedController>(m_session, m_api, m_offline, m_clock); }

    [[nodiscard]] ExposedController &controller() { return *m_controller; }
    [[nodiscard]] const AppState &state() const { return m_controller->state(); }
    [[nodiscard]] WaiterApi &api() { return m_api; }
    [[nodiscard]] SessionStore &session() { return m_session; }
    [[nodiscard]] OfflineStore &offline() { return m_offline; }
    [[nodiscard]] ManualClock &clock() { return m_clock; }

    [[nodiscard]] std::optional<QString> stored(const char *key) const
    {
        return m_store.value(QString::fromLatin1(key));
    }

    // Start-up, then the pairing as the pairing screen runs it: a code from the backend,
    // confirmed by the manager, then claimed. Returns the claim's answer.
    QJsonObject pair(BackendAdmin &admin)
    {
        runSync(m_controller->_init(), kWaitMs);
        const QJsonObject started = runSync(m_api.pairStart(), kWaitMs);
        admin.confirmPairing(started.value(QLatin1String("code")).toString());
        const QJsonObject claimed = runSync(m_api.pairClaim(started.value(QLatin1String("uuid")).toString()), kWaitMs);
        const QString clientName =
            claimed.value(QLatin1String("client")).toObject().value(QLatin1String("name")).toString();
        const QString terminalUuid =
            claimed.value(QLatin1String("terminal")).toObject().value(QLatin1String("uuid")).toString();
        runSync(
            m_controller->terminalPaired(clientName, claimed.value(QLatin1String("token")).toString(), terminalUuid),
            kWaitMs);
        return claimed;
    }

    void signIn(const QString &pin) { runSync(m_controller->login(pin), kWaitMs); }

    // Paired and signed in; throws unless the home screen is reached.
    void pairAndSignIn(BackendAdmin &admin, const QString &pin)
    {
        pair(admin);
        signIn(pin);
        if (state().phase != AppPhase::Ready)
            throw std::runtime_error("sign-in failed: " + state().error.value_or(QString()).toStdString());
    }

    // The floor-plan poll; when it brings the terminal back online, also waits for the
    // synchronisation it starts. False when that synchronisation did not end in time.
    [[nodiscard]] bool poll()
    {
        const bool wasOffline = !state().online;
        QSignalSpy synchronised(m_controller.get(), &AppController::reconnectionSynchronised);
        runSync(m_controller->refreshTables(), kWaitMs);
        if (!wasOffline || !state().online)
            return true;
        return synchronised.count() > 0 || synchronised.wait(kWaitMs);
    }

    WaiterOrder send(const QList<OrderRequestLine> &items, std::optional<qint64> tableId,
                     std::optional<QString> serviceMode = std::nullopt, const QString &note = QString())
    {
        return runSync(m_controller->sendOrder(items, note, QStringLiteral("local"), serviceMode, tableId), kWaitMs);
    }

    [[nodiscard]] QList<QJsonObject> queue() { return runSync(m_offline.pendingOrders(), kWaitMs); }

    // The table of the state with that id; a missing one has a status no table has.
    [[nodiscard]] WaiterTable table(qint64 id) const
    {
        for (const WaiterTable &table : state().tables) {
            if (table.id == id)
                return table;
        }
        WaiterTable missing;
        missing.status = QStringLiteral("(missing)");
        return missing;
    }

private:
    QTemporaryDir m_documents;
    FixedPaths m_paths;
    MemorySecureStore m_store;
    SessionStore m_session;
    WaiterApi m_api;
    OfflineStore m_offline;
    ManualClock m_clock;
    std::unique_ptr<ExposedController> m_controller;
};

// The demo restaurant's backend, listening on a free loopback port.
inline std::unique_ptr<ReferenceBackend> startBackend()
{
    auto backend = std::make_unique<ReferenceBackend>(RestaurantSeed::fromFile(RestaurantSeed::demoPath()));
    if (!backend->listen(0))
        throw std::runtime_error("backend not listening: " + backend->errorString().toStdString());
    return backend;
}

// One order line as the order screen submits it.
inline OrderRequestLine item(qint64 itemId, int quantity, const QList<qint64> &options = {})
{
    return OrderRequestLine{.itemId = itemId, .quantity = quantity, .optionIds = options};
}

// Orders of the demo menus with what they cost (a table id of 0 means no table). The
// backend prices from the same menus as the terminal does offline.
inline void addPricedOrderRows()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("tableId");
    QTest::addColumn<QString>("serviceMode");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("itemsCount");

    QTest::newRow("coffees with two options at a table")
        << QByteArray(R"([{"item_id": 102, "quantity": 2, "options": [1, 2]}])") << 3 << "" << 48.0 << 2;
    QTest::newRow("several lines at a table") << QByteArray(R"([{"item_id": 101, "quantity": 1, "options": []},
                          {"item_id": 121, "quantity": 2, "options": [5]},
                          {"item_id": 131, "quantity": 3, "options": []}])")
                                              << 8 << "" << 237.0 << 6;
    QTest::newRow("dish without a price, with fries, to take away")
        << QByteArray(R"([{"item_id": 124, "quantity": 1, "options": [5]}])") << 0 << "takeaway" << 10.0 << 1;
    QTest::newRow("breakfast menu at the terrace")
        << QByteArray(R"([{"item_id": 201, "quantity": 2, "options": [21, 22]},
                          {"item_id": 212, "quantity": 1}])")
        << 13 << "" << 130.0 << 3;
}

// The identity of an order ("" when absent), for comparisons that fail cleanly.
inline QString uuidOf(const WaiterOrder &order)
{
    return order.clientUuid.value_or(QString());
}

inline QString localReferenceOf(const WaiterOrder &order)
{
    return order.localReference.value_or(QString());
}

inline std::optional<qint64> tableOrNone(int tableId)
{
    return tableId > 0 ? std::optional<qint64>(tableId) : std::nullopt;
}

inline std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace e2e
