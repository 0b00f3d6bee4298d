// From "Envoyer" to the kitchen: an order of two items sent from the order screen's view-models
// to the reference backend, its tickets routed to the kitchen and the bar (two virtual
// printers), queued and printed, until the printers acknowledged the last byte of the last
// ticket (and, second figure, until the flush has ended: the printers closed their side). The backend and the printers
// run as processes of their own on 127.0.0.1, as in a restaurant. Side by side, in the same round, the yardstick: the
// same order's POST alone, followed by plain TCP sends of the same ticket bytes to the same printers (connect, write,
// close, no wait for the printer). Prints each round, the medians and their ratio. Run by hand;
// asserts nothing but that every ticket arrived.
//
//   bench_send_to_print [rounds] [--no-status]
//
// --no-status: the transport does not ask the printers' status (what the request costs).

#include "../tests/integration/terminal_with_printers.h"
#include "plain_tcp.h"

#include "ui/cart_view_model.h"
#include "ui/order_handle.h"
#include "ui/order_view_model.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace e2e;

namespace {

constexpr int kHotDrinks = 10;
constexpr int kDishes = 12;
constexpr int kStartMs = 20000;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A tool of this build started as a process of its own. What it prints goes to a file, read
// when asked: reading it as it comes would weigh on this process's event loop, which the
// measured flush shares.
class Tool
{
public:
    Tool(const QString &program, const QStringList &arguments, const QString &outputFile) : m_outputFile(outputFile)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(outputFile);
        m_process.start();
        if (!m_process.waitForStarted(kStartMs))
            fail(QStringLiteral("cannot start %1").arg(program));
    }
    ~Tool()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The first capture of the pattern in what the tool printed, once it printed it.
    QString await(const QRegularExpression &pattern)
    {
        QRegularExpressionMatch match;
        if (!plaintcp::waitUntil([&] { return (match = pattern.match(output())).hasMatch(); }, kStartMs))
            fail(QStringLiteral("%1 did not say %2").arg(m_process.program(), pattern.pattern()));
        return match.captured(1);
    }
    [[nodiscard]] int count(const QString &text) const { return static_cast<int>(output().count(text)); }

private:
    [[nodiscard]] QString output() const
    {
        QFile file(m_outputFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString m_outputFile;
    QProcess m_process;
};

std::unique_ptr<Tool> startPrinter(const QString &name, const QTemporaryDir &folder)
{
    auto printer = std::make_unique<Tool>(QStringLiteral(TAVELO_VIRTUAL_PRINTER),
                                          QStringList{"--port", "0", "--width", "576", "--name", name},
                                          folder.filePath(name + QStringLiteral(".txt")));
    printer->await(QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")));
    return printer;
}

quint16 portOf(Tool &printer)
{
    return static_cast<quint16>(
        printer.await(QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))).toUInt());
}

// A transport that keeps a copy of every stream it sends (the yardstick sends the same bytes)
// and notes when the printer acknowledged it.
class RecordingTransport : public PrinterTransport
{
public:
    RecordingTransport(std::shared_ptr<QList<QByteArray>> sent, std::shared_ptr<QElapsedTimer> lastAcknowledged,
                       bool askStatus)
        : PrinterTransport(nullptr, nullptr, kPrinterTimeout, kPrinterTimeout), m_sent(std::move(sent))
    {
        setStatusTimeout(askStatus ? kPrinterTimeout : std::chrono::milliseconds(0));
        setOnAcknowledged([lastAcknowledged] { lastAcknowledged->start(); });
    }
    QCoro::Task<> send(PrinterAddress address, QByteArray bytes) override
    {
        m_sent->append(bytes);
        co_await PrinterTransport::send(address, bytes);
    }

private:
    std::shared_ptr<QList<QByteArray>> m_sent;
};

void addTile(OrderViewModel &order, int category, const QString &label)
{
    order.selectCategory(category);
    ProductTilesModel *products = order.products();
    for (int i = 0; i < products->rowCount(); ++i) {
        if (products->data(products->index(i), ProductTilesModel::LabelRole).toString() != label)
            continue;
        QSignalSpy options(&order, &OrderViewModel::optionsRequested);
        order.addProduct(i);
        if (options.count() == 1)
            order.confirmOptions();
        return;
    }
    fail(QStringLiteral("no tile %1").arg(label));
}

struct Sent
{
    double acknowledgedMs = 0; // the last byte of the last ticket acknowledged
    double flushedMs = 0;      // the flush ended
};

// "Envoyer" on an order of a tajine (kitchen) and a coffee (bar), until its tickets printed.
Sent sendFromTheScreen(ScreenServices &services, qint64 table, const QElapsedTimer &lastAcknowledged)
{
    OrderViewModel order;
    order.setServices(&services);
    order.start(QVariant(table), QString());
    addTile(order, kDishes, QStringLiteral("Tajine de poulet aux olives"));
    addTile(order, kHotDrinks, QStringLiteral("Café noir"));
    QSignalSpy dialog(&order, &OrderViewModel::orderSentDialogRequested);
    CartViewModel cart;
    cart.setServices(&services);
    cart.setOrder(&order);

    QElapsedTimer timer;
    timer.start();
    cart.send();
    // The tickets are queued and their flush started before the sent dialog is asked for.
    if (!plaintcp::waitUntil([&dialog] { return dialog.count() == 1; }, kWaitMs)
        || !plaintcp::waitUntil([] { return !PrintQueueService::flushInProgress(); }, kWaitMs))
        fail(QStringLiteral("the order was not sent and printed"));
    const qint64 now = timer.nsecsElapsed();
    return Sent{static_cast<double>(now - lastAcknowledged.nsecsElapsed()) / 1e6, static_cast<double>(now) / 1e6};
}

// The same order's POST, as the backend client sends it, under a fresh client uuid.
QCoro::Task<int> postOrder(QNetworkAccessManager *network, QString url, QString token, qint64 table)
{
    const QJsonObject body{{"client_uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"table_id", table},
                           {"items",
                            QJsonArray{QJsonObject{{"item_id", 121}, {"quantity", 1}, {"options", QJsonArray()}},
                                       QJsonObject{{"item_id", 101}, {"quantity", 1}, {"options", QJsonArray()}}}},
                           {"preparation_print_mode", "local"}};
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    co_return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool askStatus = !arguments.removeAll(QStringLiteral("--no-status"));
    const int rounds = std::clamp(arguments.isEmpty() ? 9 : arguments.first().toInt(), 1, 100);

    QTemporaryDir folder;
    const std::unique_ptr<Tool> kitchen = startPrinter(QStringLiteral("Cuisine"), folder);
    const std::unique_ptr<Tool> bar = startPrinter(QStringLiteral("Bar"), folder);
    const quint16 kitchenPort = portOf(*kitchen);
    const quint16 barPort = portOf(*bar);
    // Receipts are not printed here; their printer's port stays closed.
    const QJsonObject seed = seedJsonWithPrinters(kitchenPort, barPort, 9);
    QFile seedFile(folder.filePath(QStringLiteral("restaurant.json")));
    if (!seedFile.open(QIODevice::WriteOnly) || seedFile.write(QJsonDocument(seed).toJson()) < 0)
        fail(QStringLiteral("cannot write the restaurant's data"));
    seedFile.close();
    Tool backend(QStringLiteral(TAVELO_REFERENCE_BACKEND),
                 QStringList{"--port", "0", "--quiet", "--data", seedFile.fileName()},
                 folder.filePath(QStringLiteral("backend.txt")));
    const QString baseUrl =
        backend.await(QRegularExpression(QStringLiteral("reference backend: (http://127\\.0\\.0\\.1:\\d+)")));

    BackendAdmin admin(baseUrl);
    Terminal terminal(baseUrl);
    terminal.pairAndSignIn(admin, QStringLiteral("1111"));
    const std::unique_ptr<ScreenServices> services = screensOf(terminal);
    const auto sent = std::make_shared<QList<QByteArray>>();
    const auto lastAcknowledged = std::make_shared<QElapsedTimer>();
    services->setPrinters(PrintQueuePrinters{[sent, lastAcknowledged, askStatus] {
                                                 return std::make_shared<RecordingTransport>(sent, lastAcknowledged,
                                                                                             askStatus);
                                             },
                                             std::make_shared<SystemClock>()});

    QNetworkAccessManager network;
    const QString ordersUrl = baseUrl + QStringLiteral("/api/v1/waiter/orders");
    const QString token =
        runSync(terminal.session().store().read(QString::fromLatin1(SessionStore::kApiToken))).value_or(QString());

    std::vector<double> screen;
    std::vector<double> flushed;
    std::vector<double> yardstick;
    std::printf("status requests %s\n", askStatus ? "on" : "off");
    std::printf("%-6s %16s %14s %8s %14s\n", "round", "Envoyer-ack ms", "POST+TCP ms", "ratio", "flush end ms");
    for (int round = 0; round < rounds; ++round) {
        const qint64 table = 1 + round % 10;
        sent->clear();
        const Sent screenMs = sendFromTheScreen(*services, table, *lastAcknowledged);
        if (sent->size() != 2)
            fail(QStringLiteral("%1 tickets sent instead of 2").arg(sent->size()));

        QElapsedTimer timer;
        timer.start();
        const int status = runSync(postOrder(&network, ordersUrl, token, table), kWaitMs);
        const double postMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (status != 201)
            fail(QStringLiteral("the bare POST answered %1").arg(status));
        const double tcpMs = plaintcp::send({sent->at(0)}, kitchenPort) + plaintcp::send({sent->at(1)}, barPort);
        const double bare = postMs + tcpMs;
        screen.push_back(screenMs.acknowledgedMs);
        flushed.push_back(screenMs.flushedMs);
        yardstick.push_back(bare);
        std::printf("%-6d %16.2f %14.2f %8.2f %14.2f\n", round + 1, screenMs.acknowledgedMs, bare,
                    screenMs.acknowledgedMs / bare, screenMs.flushedMs);
    }
    std::printf("%-6s %16.2f %14.2f %8.2f %14.2f (%.2f)\n", "median", median(screen), median(yardstick),
                median(screen) / median(yardstick), median(flushed), median(flushed) / median(yardstick));
    // Each round printed two tickets on each printer: one through the queue, one over plain TCP.
    if (!plaintcp::waitUntil(
            [&] {
                return kitchen->count(QStringLiteral("] job ")) == 2 * rounds
                    && bar->count(QStringLiteral("] job ")) == 2 * rounds;
            },
            kWaitMs))
        fail(QStringLiteral("the printers did not print every ticket"));
    return 0;
}
