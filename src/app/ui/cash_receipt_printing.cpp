#include "ui/cash_receipt_printing.h"

#include "core/label_printer_settings.h"
#include "core/session_store.h"

namespace {

const QString kLocalPrinterName = QStringLiteral("Ticket caisse (local)");

QJsonObject receiptPayload(const WaiterOrder &order, const QJsonObject &printer, const QString &restaurantName,
                           const QString &currency, const QString &paymentMethod)
{
    return QJsonObject{{QStringLiteral("order"), order.toJson()},
                       {QStringLiteral("printer"), printer},
                       {QStringLiteral("restaurant_name"), restaurantName},
                       {QStringLiteral("currency"), currency},
                       {QStringLiteral("payment_method"), paymentMethod}};
}

} // namespace

QCoro::Task<> CashReceiptPrinting::printCashReceipts(PrintQueueRouting routing, AppState state, WaiterOrder order,
                                                     QString paymentMethod)
{
    SessionStore &session = routing.session();
    const QString mode = co_await session.receiptPrintMode();
    if (mode != QLatin1String("local"))
        co_return; // the backend prints them

    const LabelPrinterSettings settings = co_await session.labelPrinterSettings();
    const QList<QJsonObject> serverPrinters = co_await session.serverPrinters();
    const QList<QJsonObject> targets = _targets(settings, serverPrinters);
    if (targets.isEmpty())
        co_return;

    const QString currency = state.restaurant ? state.restaurant->currency : QStringLiteral("MAD");
    const QString restaurantName = state.restaurant ? state.restaurant->name : state.strings().appTitle();
    const qint64 stem = routing.requestMicroseconds();
    QList<PrintJob> jobs;
    for (const QJsonObject &target : targets) {
        const QString id = QStringLiteral("%1-%2").arg(stem).arg(jobs.size());
        const QJsonObject payload = receiptPayload(order, target, restaurantName, currency, paymentMethod);
        jobs.append(routing.newJob(PrintJobType::Receipt, id, payload));
    }
    co_await routing.enqueueAndFlush(jobs);
}

QList<QJsonObject> CashReceiptPrinting::_targets(const LabelPrinterSettings &settings,
                                                 const QList<QJsonObject> &serverPrinters)
{
    const std::optional<QJsonObject> local = PrintQueueRouting::localPrinterEntry(settings, kLocalPrinterName);
    if (local)
        return {*local};
    QList<QJsonObject> result;
    for (const QJsonObject &printer : serverPrinters) {
        const bool hasHost = !printer.value(QStringLiteral("host")).toString().trimmed().isEmpty();
        const bool forReceipts = printer.value(QStringLiteral("usage")).toString().trimmed() == QLatin1String("receipt");
        if (hasHost && forReceipts)
            result.append(printer);
    }
    return result;
}
