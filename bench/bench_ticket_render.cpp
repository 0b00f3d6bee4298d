// Rendering speed of preparation tickets and cash receipts for a realistic 12-line order.
// The transport records the bytes and answers at once, so the figures are the renderers'
// own cost (building the stream, wrapping, filtering, formatting the date and amounts).
// Run by hand: prints a table, asserts nothing.

#include "fake_printer_transport.h"

#include "core/clock.h"
#include "printing/cash_receipt_printer.h"
#include "printing/preparation_printer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kIterations = 5000;

WaiterOrder twelveLineOrder()
{
    const char *const names[] = {"Café crème",
                                 "Thé à la menthe",
                                 "Jus d'orange pressé",
                                 "Eau minérale 50 cl",
                                 "Tajine de poulet aux citrons confits",
                                 "Couscous royal",
                                 "Salade marocaine",
                                 "Pastilla au poulet",
                                 "Brochettes de kefta",
                                 "Harira",
                                 "Msemen au miel",
                                 "Cornes de gazelle"};
    QJsonArray items;
    int quantity = 1;
    for (const char *name : names) {
        QJsonObject line{{"name", name}, {"quantity", quantity}, {"line_total", quantity * 24.5}};
        if (quantity % 3 == 0)
            line.insert("options", QJsonArray{"Sans sucre", "Bien chaud", "Servir avec le plat principal"});
        items.append(line);
        quantity = quantity % 4 + 1;
    }
    return WaiterOrder::fromJson(QJsonObject{{"reference", "CMD-2024-000123"},
                                             {"table", QJsonObject{{"name", "Terrasse 12"}}},
                                             {"waiter", QJsonObject{{"name", "Youssef"}}},
                                             {"created_at", "2024-03-05T14:07:00Z"},
                                             {"note", "Allergie aux fruits à coque,\nservir les entrées d'abord"},
                                             {"total", 612.5},
                                             {"items", items}});
}

struct Row
{
    const char *renderer;
    int width;
    double perSecond;
    double microsecondsEach;
    qsizetype bytes;
};

// Runs `render` kIterations times; every task must finish without suspending.
Row measure(const char *renderer, int width, FakePrinterTransport &transport,
            const std::function<QCoro::Task<>()> &render)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kIterations; ++i) {
        auto task = render();
        // A render that suspends would leave this loop timing only its start, so the benchmark
        // stops at once; with Completion::AtOnce each task is expected to be done when returned.
        if (!task.isReady()) {
            std::fprintf(stderr, "render did not complete at once\n");
            std::exit(1);
        }
    }
    // The wall time covers every iteration, task creation included. For example, 0.5 s over 5000
    // renders gives 10000 tickets/s and 100 µs each.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The byte count is the size of the transport's last delivery, which is the stream of the
    // final render.
    return {renderer, width, kIterations / seconds, seconds * 1e6 / kIterations,
            transport.deliveries().constLast().bytes.size()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const SystemClock clock;
    const WaiterOrder order = twelveLineOrder();

    QList<Row> rows;
    // Each renderer is timed at two paper widths, printed as "dots".
    for (const int width : {384, 576}) {
        const QJsonObject printer{{"name", "Cuisine"}, {"width", width}, {"host", "127.0.0.1"}};
        {
            // Each renderer gets a fresh transport of its own, so the last delivery read by
            // measure comes from that renderer alone.
            FakePrinterTransport transport(FakePrinterTransport::Completion::AtOnce);
            PreparationPrinter renderer(transport, clock);
            // The lambda captures renderer, order and printer by reference; measure calls it only
            // inside this block, while they still exist.
            rows.append(measure("preparation", width, transport,
                                [&] { return renderer.printOn(order, printer, QStringLiteral("Le Port")); }));
        }
        {
            FakePrinterTransport transport(FakePrinterTransport::Completion::AtOnce);
            CashReceiptPrinter renderer(transport, clock);
            rows.append(measure("receipt", width, transport, [&] {
                return renderer.printOn(QStringLiteral("MAD"), order, QStringLiteral("cash"), printer,
                                        QStringLiteral("Le Port"));
            }));
        }
    }

    std::printf("%d renders each, 12-line order\n", kIterations);
    std::printf("%-12s %6s %14s %10s %7s\n", "renderer", "dots", "tickets/s", "us each", "bytes");
    // bytes is cast to long long so that it matches %lld whatever the width of qsizetype.
    for (const Row &row : rows)
        std::printf("%-12s %6d %14.0f %10.2f %7lld\n", row.renderer, row.width, row.perSecond, row.microsecondsEach,
                    static_cast<long long>(row.bytes));
    return 0;
}
