// Queues 1,000 orders offline through the controller, then flushes them to a backend on
// loopback, and prints the time per order at several queue lengths. Every change of the queue
// rewrites the whole file durably, so the cost per order grows with the queue's length.
// Usage: bench_offline_queue [orders]   (default 1000, at most 5000)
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

// Milliseconds spent on each order, in the order they were handled.
QCoro::Task<QList<double>> queueOrders(ExposedController &controller, int count)
{
    const QList<QJsonObject> items{QJsonObject{{"item_id", 1}, {"quantity", 2}, {"options", QJsonArray{3, 4}}},
                                   QJsonObject{{"item_id", 2}, {"quantity", 1}}};
    const QString note = QStringLiteral("Sans sel, bien cuit");
    const QString printMode = QStringLiteral("local");
    const std::optional<QString> serviceMode = QStringLiteral("dine_in");
    const std::optional<qint64> table = 12;
    QList<double> durations;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.start();
        co_await controller.sendOrder(items, note, printMode, serviceMode, table);
        durations.append(double(timer.nsecsElapsed()) / 1e6);
    }
    co_return durations;
}

// The mean of the `window` values that end at position `end` (1-based).
double meanBefore(const QList<double> &values, qsizetype end, qsizetype window)
{
    const qsizetype first = std::max<qsizetype>(0, end - window);
    double sum = 0;
    for (qsizetype i = first; i < end; ++i)
        sum += values.at(i);
    return sum / double(end - first);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = std::clamp(argc > 1 ? QByteArray(argv[1]).toInt() : 1000, 10, 5000);
    QTextStream out(stdout);

    QTemporaryDir documents;
    MemorySecureStore store;
    store.setValue(QString::fromLatin1(SessionStore::kApiToken), QStringLiteral("staff"));
    SessionStore session(store);

    // Records the arrival of every order; the backend answers at once with a new id.
    HttpRecorderServer backend;
    QElapsedTimer clockOfArrivals;
    QList<qint64> arrivals; // nanoseconds since the flush started
    backend.setResponder([&arrivals, &clockOfArrivals](const HttpRecorderServer::Request &) {
        arrivals.append(clockOfArrivals.nsecsElapsed());
        const QJsonObject order{{"id", arrivals.size()}, {"status", "sent"}};
        return HttpRecorderServer::Answer::json(201, QJsonDocument(QJsonObject{{"order", order}}).toJson());
    });
    WaiterApi api(AppConfig(backend.baseUrl()), session);
    const FixedPaths paths(documents.path(), documents.path());
    OfflineStore offline(paths);
    const SystemClock clock;
    ExposedController controller(session, api, offline, clock);
    controller.update({.online = false});

    QElapsedTimer total;
    total.start();
    const QList<double> queueing = runSync(queueOrders(controller, count), 600000);
    const double queueingMs = double(total.nsecsElapsed()) / 1e6;
    const qint64 fileBytes = QFileInfo(offline.filePath(OfflineStore::kPendingFile)).size();

    clockOfArrivals.start();
    runSync(controller._flushPendingOrders(), 600000);
    const double flushMs = double(clockOfArrivals.nsecsElapsed()) / 1e6;
    const int left = runSync(offline.pendingCount());
    if (arrivals.size() != count || left != 0) {
        out << "the flush sent " << arrivals.size() << " of " << count << " orders, " << left << " left\n";
        return 1;
    }
    // The gap before each post is the cost of the previous entry (update, removal) plus this post.
    QList<double> sending;
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        sending.append(double(arrivals.at(i) - arrivals.at(i - 1)) / 1e6);

    out << "orders: " << count << ", queue file at its longest: " << fileBytes / 1024 << " KiB\n";
    out << "queue length  queueing ms/order  flushing ms/order   (mean of the 10 orders around that length)\n";
    QList<int> lengths{100, 250, 500, 1000, count};
    lengths.erase(std::remove_if(lengths.begin(), lengths.end(), [count](int n) { return n > count; }), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    for (const int length : lengths) {
        // Queueing order n finds n - 1 entries; when the flush posts entry i, count - i + 1 remain.
        const double queueingAt = meanBefore(queueing, length, 10);
        const qsizetype postIndex = std::clamp<qsizetype>(count - length + 10, 10, sending.size());
        const double flushingAt = meanBefore(sending, postIndex, 10);
        out << QString::number(length).rightJustified(12) << QString::number(queueingAt, 'f', 2).rightJustified(19)
            << QString::number(flushingAt, 'f', 2).rightJustified(19) << "\n";
    }
    out << "total: queueing " << QString::number(queueingMs / 1000, 'f', 2) << " s ("
        << QString::number(queueingMs / count, 'f', 2) << " ms/order), flushing "
        << QString::number(flushMs / 1000, 'f', 2) << " s (" << QString::number(flushMs / count, 'f', 2)
        << " ms/order)\n";
    return 0;
}
