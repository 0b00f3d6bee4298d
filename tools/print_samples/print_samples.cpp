// Prints a sample preparation ticket, cash receipts (French, and one with Arabic lines), a text
// label and an Arabic label through the real renderers and the TCP transport into virtual
// printers on 127.0.0.1, which write each job as a PNG and a text transcript.
// Usage: print_samples <out-dir>
#include "core/clock.h"
#include "i18n/app_strings.h"
#include "models/waiter_order.h"
#include "printing/cash_receipt_printer.h"
#include "printing/label_printer.h"
#include "printing/label_printer_settings.h"
#include "printing/preparation_printer.h"
#include "printing/printer_transport.h"
#include "virtual_printer_server.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// The line totals add up to the total: 2×48 + 3×12 + 1×11.5 = 96 + 36 + 11.5 = 143.5.
WaiterOrder sampleOrder()
{
    return WaiterOrder::fromJson(QJsonDocument::fromJson(R"({
        "id": 412, "reference": "CMD-0412", "status": "sent", "payment_status": "paid", "total": 143.5,
        "items_count": 4, "note": "Sans oignons pour la table, svp", "created_at": "2026-12-16T12:41:00Z",
        "table": {"name": "Terrasse 2"}, "waiter": {"id": 2, "name": "Youssef Amrani"},
        "items": [
            {"menu_item_id": 11, "name": "Tajine poulet citron", "quantity": 2, "unit_price": 48, "line_total": 96,
             "options": ["Frites"]},
            {"menu_item_id": 4, "name": "Thé à la menthe", "quantity": 3, "unit_price": 12, "line_total": 36,
             "options": ["Sans sucre"]},
            {"menu_item_id": 7, "name": "Jus d’orange pressé", "quantity": 1, "unit_price": 11.5, "line_total": 11.5,
             "options": []}
        ]})")
                                     .object());
}

// A second order with right-to-left table, waiter, note and item names, plus one Latin item, so
// the renderers handle mixed text. Its lines sum to 52 + 24 + 11 = 87, the total. Status and unit
// prices are left out.
WaiterOrder arabicOrder()
{
    return WaiterOrder::fromJson(QJsonDocument::fromJson(R"({
        "id": 413, "reference": "CMD-0413", "created_at": "2026-12-16T12:45:00Z", "total": 87,
        "table": {"name": "الطاولة 5"}, "waiter": {"name": "نادية"}, "note": "بدون سكر",
        "items": [
            {"name": "طاجين دجاج بالليمون", "quantity": 1, "line_total": 52, "options": ["بطاطس مقلية"]},
            {"name": "شاي بالنعناع", "quantity": 2, "line_total": 24, "options": []},
            {"name": "Jus d’orange", "quantity": 1, "line_total": 11, "options": []}
        ]})")
                                     .object());
}

// Builds a network printer entry in the JSON shape the printers take. The host is always the
// loopback address the virtual printers listen on.
QJsonObject printerEntry(const QString &name, quint16 port, int width)
{
    return {{"name", name}, {"host", "127.0.0.1"}, {"port", port}, {"width", width}, {"connection", "network"}};
}

// The three servers live in this coroutine's frame, so they stay open across every co_await until
// the coroutine returns.
QCoro::Task<int> printAll(const QString &outDir)
{
    VirtualPrinterServer kitchen;
    VirtualPrinterServer till;
    VirtualPrinterServer labels;
    // The || stops at the first server that cannot listen.
    if (!kitchen.listen() || !till.listen() || !labels.listen()) {
        QTextStream(stderr) << "print_samples: cannot listen on 127.0.0.1\n";
        co_return 1;
    }
    // Each virtual printer gets its own subfolder and a paper width in dots. These widths match
    // the 576 of the printer entries and the 384 of the label settings below.
    for (auto [server, name, width] : {std::tuple{&kitchen, "kitchen", 576}, std::tuple{&till, "receipt", 576},
                                       std::tuple{&labels, "labels", 384}}) {
        const QString dir = outDir + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        server->setOutputDir(dir, width);
        // Prints the saved picture's path, one line per job, and ignores the second argument.
        QObject::connect(server, &VirtualPrinterServer::jobSaved,
                         [](const QString &image, const QString &) { QTextStream(stdout) << image << "\n"; });
    }

    // One transport and one clock are shared by the three printers.
    SystemClock clock;
    PrinterTransport transport;
    PreparationPrinter preparation(transport, clock);
    CashReceiptPrinter receipt(transport, clock);
    LabelPrinter labelPrinter(transport, clock);
    const WaiterOrder order = sampleOrder();
    const QString restaurant = QStringLiteral("Café Atlas");

    const QJsonObject kitchenEntry = printerEntry(QStringLiteral("Cuisine"), kitchen.port(), 576);
    // Each job is awaited before the next one starts, so the jobs reach the servers one after
    // another.
    co_await preparation.printOn(order, kitchenEntry, restaurant);
    const QJsonObject tillEntry = printerEntry(QStringLiteral("Caisse"), till.port(), 576);
    co_await receipt.printOn(QStringLiteral("MAD"), order, QStringLiteral("Espèces"), tillEntry, restaurant);

    // Labels take their printer from LabelPrinterSettings rather than a JSON entry. The same
    // settings are reused, with only the language switched between the two label runs.
    LabelPrinterSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = labels.port();
    settings.width = 384;
    settings.language = QStringLiteral("fr");
    co_await labelPrinter.printOrder(order, restaurant, settings);
    settings.language = QStringLiteral("ar");
    const WaiterOrder arabic = arabicOrder();
    const QString arabicRestaurant = QStringLiteral("مقهى أطلس");
    co_await labelPrinter.printOrder(arabic, arabicRestaurant, settings);
    // A receipt on a terminal in Arabic: the lines in Arabic are pictures, the rest is text.
    co_await receipt.printOn(QStringLiteral("MAD"), arabic, AppStrings::of(QStringLiteral("ar")).paymentCash(),
                             tillEntry, arabicRestaurant);
    // A take-away kitchen ticket of the same order: the Arabic names are pictures too.
    co_await preparation.printOn(arabic, kitchenEntry, arabicRestaurant, true);

    // Let the printers decode the last connections before the program ends.
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    // Reached only after every job has been awaited.
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Without an argument, the output goes to "print-samples" in the current directory.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("print-samples");
    // Starts at 1, so an exception thrown out of printAll leaves the exit code at 1.
    int status = 1;
    // The folder is a by-value parameter and the status a pointer, not lambda captures. `status`
    // lives in main, which stays inside exec() until the coroutine has written to it.
    auto task = [](QString dir, int *result) -> QCoro::Task<> {
        try {
            *result = co_await printAll(dir);
        } catch (const std::exception &error) {
            QTextStream(stderr) << "print_samples: " << error.what() << "\n";
        }
        // Quits after success and after an exception alike, so exec() always returns.
        QCoreApplication::quit();
    }(outDir, &status);
    QGuiApplication::exec();
    return status;
}
