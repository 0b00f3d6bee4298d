// The offline queue against the reference backend on loopback, side by side with the same
// number of bare POSTs of the same orders through one QNetworkAccessManager to the same server:
// queues N orders offline through the controller, flushes them between two bare loops, and
// prints the flush time, the bare loops' mean time and their ratio. With --load, it also times applying a bootstrap
// while a queue of that many entries waits (the floor plan overlay and the reading of the queue). Usage:
// bench_offline_queue [orders] [--load entries]   (orders: default 1000, 10 to 20000)
#include "core/app_config.h"
#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "exposed_controller.h"
#include "reference_backend.h"
#include "restaurant_seed.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <utility>
#include <stdexcept>

namespace {

constexpr qint64 kTable = 3; // a table of the demo restaurant's day menu

QList<OrderRequestLine> orderItems()
{
    return {{.itemId = 102, .quantity = 2, .optionIds = {1, 2}}, {.itemId = 101, .quantity = 1}};
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Pairs a terminal (the backend confirms pairings at once) and signs the manager in; stores
// both credentials in the session.
QCoro::Task<> signIn(WaiterApi &api, MemorySecureStore &store)
{
    const QJsonObject started = co_await api.pairStart();
    const QJsonObject claimed = co_await api.pairClaim(started.value("uuid").toString());
    store.setValue(QString::fromLatin1(SessionStore::kTerminalToken), claimed.value("token").toString());
    const std::optional<QString> pin = QStringLiteral("1111");
    const QJsonObject login = co_await api.login(std::nullopt, std::nullopt, pin);
    store.setValue(QString::fromLatin1(SessionStore::kApiToken), login.value("token").toString());
}

QCoro::Task<> queueOrders(ExposedController &controller, int count)
{
    const QList<OrderRequestLine> items = orderItems();
    const QString note = QStringLiteral("Sans sel, bien cuit");
    const QString printMode = QStringLiteral("local");
    const std::optional<QString> serviceMode = QStringLiteral("dine_in");
    const std::optional<qint64> table = kTable;
    for (int i = 0; i < count; ++i)
        co_await controller.sendOrder(items, note, printMode, serviceMode, table);
}

// The same orders as the queue sends them, each under a fresh client uuid, posted one after the
// other (the flush sends one at a time too) with one QNetworkAccessManager.
QCoro::Task<int> postBare(QNetworkAccessManager *network, QString url, QString token, QList<QJsonObject> entries)
{
    int created = 0;
    for (const QJsonObject &entry : entries) {
        QJsonObject body{{"client_uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                         {"table_id", entry.value("table_id")},
                         {"service_mode", entry.value("service_mode")},
                         {"note", entry.value("note")},
                         {"items", entry.value("items")},
                         {"local_reference", entry.value("reference")},
                         {"preparation_print_mode", entry.value("preparation_print_mode")},
                         {"occurred_at", entry.value("created_at")}};
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        co_await reply;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201)
            ++created;
        reply->deleteLater();
    }
    co_return created;
}

// A queue file of `count` entries spread over the tables of the demo restaurant.
void writeQueueFile(const QString &path, int count, qint64 waiterId)
{
    QByteArray text = "{\"orders\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        const QJsonObject entry{{"client_uuid", QStringLiteral("load-%1").arg(i)},
                                {"waiter_id", waiterId},
                                {"local_id", -1000000 - i},
                                {"reference", QStringLiteral("SWAIT-%1").arg(i + 1)},
                                {"table_id", 1 + i % 14},
                                {"service_mode", QJsonValue::Null},
                                {"note", ""},
                                {"items", QJsonArray{QJsonObject{{"item_id", 101}, {"quantity", 1}}}},
                                {"preparation_print_mode", "local"},
                                {"created_at", "2024-05-01T11:00:00.000Z"},
                                {"total", 12.0},
                                {"items_count", 1}};
        text += QJsonDocument(entry).toJson(QJsonDocument::Compact);
    }
    text += "]}";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the queue file");
}

// Every table is listed twice, as a damaged floor plan may: each id is shared by two tables.
int benchLoad(QTextStream &out, QJsonObject bootstrap, int entries)
{
    QJsonArray tables = bootstrap.value(QLatin1String("tables")).toArray();
    const qsizetype listed = tables.size();
    for (qsizetype i = 0; i < listed; ++i)
        tables.append(tables.at(i));
    bootstrap.insert(QStringLiteral("tables"), tables);
    const qint64 waiterId = bootstrap.value(QLatin1String("waiter")).toObject().value(QLatin1String("id")).toInteger();
    QTemporaryDir documents;
    MemorySecureStore store;
    SessionStore session(store);
    WaiterApi api(AppConfig(QStringLiteral("http://127.0.0.1:9")), session);
    const FixedPaths paths(documents.path(), documents.path());
    OfflineStore offline(paths);
    QDir().mkpath(offline.folder());
    writeQueueFile(offline.filePath(OfflineStore::kPendingFile), entries, waiterId);
    const SystemClock clock;
    ExposedController controller(session, api, offline, clock);

    QElapsedTimer timer;
    timer.start();
    runSync(controller._applyBootstrap(bootstrap, false), 3600000);
    const double loadMs = msSince(timer);
    qsizetype shown = 0;
    for (const WaiterTable &table : controller.state().tables)
        shown += table.openOrders.size();
    out << "load: a queue of " << entries << " entries ("
        << QFileInfo(offline.filePath(OfflineStore::kPendingFile)).size() / (1024 * 1024)
        << " MiB), bootstrap applied in " << QString::number(loadMs / 1000, 'f', 2) << " s, "
        << controller.state().pendingCount << " pending, " << shown << " open orders on the floor plan of "
        << controller.state().tables.size() << " tables\n";
    return controller.state().pendingCount == entries ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int loadEntries = 0;
    const qsizetype loadFlag = arguments.indexOf(QStringLiteral("--load"));
    if (loadFlag >= 0) {
        loadEntries = arguments.value(loadFlag + 1).toInt();
        arguments.remove(loadFlag, 2);
    }
    const int count = std::clamp(arguments.isEmpty() ? 1000 : arguments.first().toInt(), 10, 20000);
    QTextStream out(stdout);

    BackendOptions options;
    options.autoConfirmPairing = true;
    ReferenceBackend backend(RestaurantSeed::fromFile(RestaurantSeed::demoPath()), options);
    if (!backend.listen(0)) {
        out << "the backend does not listen: " << backend.errorString() << "\n";
        return 1;
    }
    QTemporaryDir documents;
    MemorySecureStore store;
    SessionStore session(store);
    WaiterApi api(AppConfig(backend.baseUrl()), session);
    runSync(signIn(api, store));
    const QJsonObject bootstrap = runSync(api.bootstrap());

    const FixedPaths paths(documents.path(), documents.path());
    OfflineStore offline(paths);
    const SystemClock clock;
    ExposedController controller(session, api, offline, clock);
    // Signed in and offline: the orders are queued for the staff member and sent for them.
    runSync(controller._applyBootstrap(bootstrap, false));

    QElapsedTimer timer;
    timer.start();
    runSync(queueOrders(controller, count), 3600000);
    const double queueingMs = msSince(timer);
    const qint64 fileBytes = QFileInfo(offline.filePath(OfflineStore::kPendingFile)).size();
    const QList<QJsonObject> entries = runSync(offline.pendingOrders());

    // A bare loop before and one after the flush, so that a change of the machine's load during
    // the run weighs on both sides; the backend starts again from its seed before each, so every
    // loop meets the same backend state.
    QNetworkAccessManager network;
    const QString ordersUrl = backend.baseUrl() + QLatin1String(WaiterApi::kApiPath) + QStringLiteral("/orders");
    const auto bareLoop = [&]() -> std::pair<double, int> {
        backend.state().reset();
        runSync(signIn(api, store));
        const QString token = store.value(QString::fromLatin1(SessionStore::kApiToken)).value_or(QString());
        QElapsedTimer bare;
        bare.start();
        const int created = runSync(postBare(&network, ordersUrl, token, entries), 3600000);
        return {msSince(bare), created};
    };
    const auto [bareBeforeMs, createdBefore] = bareLoop();
    backend.state().reset();
    runSync(signIn(api, store));
    timer.restart();
    runSync(controller._flushPendingOrders(), 3600000);
    const double flushMs = msSince(timer);
    const int left = runSync(offline.pendingCount());
    const int sent = backend.state().orders().clientUuidCounts().size();
    const auto [bareAfterMs, createdAfter] = bareLoop();
    const double bareMs = (bareBeforeMs + bareAfterMs) / 2;
    if (createdBefore != count || createdAfter != count || left != 0 || sent < count) {
        out << "bare loops created " << createdBefore << " and " << createdAfter << ", the flush left " << left
            << " of " << count << "\n";
        return 1;
    }

    out << "orders: " << count << ", queue file at its longest: " << fileBytes / 1024 << " KiB\n";
    out << "queueing offline: " << QString::number(queueingMs / 1000, 'f', 2) << " s ("
        << QString::number(queueingMs / count, 'f', 2) << " ms/order)\n";
    out << "flush of the queue: " << QString::number(flushMs, 'f', 0) << " ms ("
        << QString::number(flushMs / count, 'f', 3) << " ms/order)\n";
    out << "bare loop of the same POSTs: " << QString::number(bareMs, 'f', 0) << " ms ("
        << QString::number(bareMs / count, 'f', 3) << " ms/order; " << QString::number(bareBeforeMs, 'f', 0)
        << " ms before the flush, " << QString::number(bareAfterMs, 'f', 0) << " ms after)\n";
    out << "ratio flush / bare loop: " << QString::number(flushMs / bareMs, 'f', 2) << "\n";
    if (loadEntries > 0)
        return benchLoad(out, bootstrap, loadEntries);
    return 0;
}
