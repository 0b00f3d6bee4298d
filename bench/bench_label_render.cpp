// Rendering speed of product labels for a 3-line order (French and Arabic names): text labels,
// and Arabic labels drawn by the text engine and packed as raster images, at 384 and 576
// dots. Figures are per label (one label per order line). Run by hand under
// QT_QPA_PLATFORM=offscreen: prints a table, asserts nothing.

#include "core/clock.h"
#include "printing/label_printer.h"
#include "printing/printer_transport.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

WaiterOrder threeLineOrder()
{
    const QJsonArray items{
        QJsonObject{{"name", "شاي بالنعناع"}, {"quantity", 2}, {"options", QJsonArray{"بدون سكر", "Citron"}}},
        QJsonObject{{"name", "Café crème"}, {"quantity", 1}},
        QJsonObject{{"name", "طاجين دجاج بالليمون"}, {"quantity", 4}, {"options", QJsonArray{"Sans olives"}}}};
    return WaiterOrder::fromJson(QJsonObject{{"reference", "CMD-2024-000123"},
                                             {"table", QJsonObject{{"name", "Terrasse 12"}}},
                                             {"waiter", QJsonObject{{"name", "Youssef"}}},
                                             {"created_at", "2024-03-05T14:07:00Z"},
                                             {"note", "Allergie aux fruits à coque"},
                                             {"items", items}});
}

struct Row
{
    const char *kind;
    int width;
    int iterations;
    double microsecondsPerLabel;
    qsizetype bytesPerOrder;
};

// Renders the order `iterations` times; each render returns the bytes of all its labels.
Row measure(const char *kind, int width, int iterations, int labelsPerOrder, const std::function<QByteArray()> &render)
{
    qsizetype bytes = render().size(); // warms font and layout caches
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        bytes = render().size();
    const double microseconds = static_cast<double>(timer.nsecsElapsed()) / 1e3;
    return {kind, width, iterations, microseconds / (double(iterations) * labelsPerOrder), bytes};
}

QByteArray finished(QCoro::Task<QByteArray> task)
{
    // Drawing never waits on anything, so the task is done when it returns.
    if (!task.isReady()) {
        std::fprintf(stderr, "render did not complete at once\n");
        std::exit(1);
    }
    return QCoro::waitFor(std::move(task));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const SystemClock clock;
    PrinterTransport transport; // never used: nothing is sent
    LabelPrinter printer(transport, clock);
    const WaiterOrder order = threeLineOrder();
    const QString restaurant = QStringLiteral("مطعم الميناء");
    const int labels = static_cast<int>(order.items.size());

    QList<Row> rows;
    for (const int width : {384, 576}) {
        rows.append(measure("text fr", width, 20000, labels,
                            [&] { return printer.renderOrder(QStringLiteral("fr"), order, restaurant, width); }));
        rows.append(measure("arabic", width, 200, labels,
                            [&] { return finished(printer.renderArabicOrder(order, restaurant, width)); }));
    }

    std::printf("3-line order, times per label\n");
    std::printf("%-8s %6s %8s %12s %14s\n", "label", "dots", "orders", "us/label", "bytes/order");
    for (const Row &row : rows)
        std::printf("%-8s %6d %8d %12.1f %14lld\n", row.kind, row.width, row.iterations, row.microsecondsPerLabel,
                    static_cast<long long>(row.bytesPerOrder));
    return 0;
}
