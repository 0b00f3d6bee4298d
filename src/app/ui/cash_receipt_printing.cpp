/*
 * Prints the receipts of a cash payment on the terminal's side. printCashReceipts checks the
 * session store's receipt mode and picks the target printers with _targets. It then builds one
 * Receipt job per target, each carrying the order, that printer's entry, the restaurant name, the
 * currency and the payment method as code and label, and enqueues them together through
 * PrintQueueRouting. methodLabel reuses the payment sheet's naming, so the receipt and the sheet
 * name a method the same way.
 */
#include "ui/cash_receipt_printing.h"

#include "core/session_store.h"
#include "printing/label_printer_settings.h"
#include "ui/payment_view_model.h"

namespace {

// The name given to the printer entry built from the terminal's own label printer settings.
const QString kLocalPrinterName = QStringLiteral("Ticket caisse (local)");

QJsonObject receiptPayload(const WaiterOrder &order, const QJsonObject &printer, const QString &restaurantName,
                           const QString &currency, const QString &paymentMethod, const QString &methodLabel)
{
    return QJsonObject{
        {QStringLiteral("order"), order.toJson()},           {QStringLiteral("printer"), printer},
        {QStringLiteral("restaurant_name"), restaurantName}, {QStringLiteral("currency"), currency},
        {QStringLiteral("payment_method"), paymentMethod},   {QStringLiteral("payment_method_label"), methodLabel}};
}

} // namespace

QCoro::Task<> CashReceiptPrinting::printCashReceipts(PrintQueueRouting routing, AppState state, WaiterOrder order,
                                                     QString paymentMethod)
{
    SessionStore &session = routing.session();
    // Any mode other than "local", including an empty one, ends here, before printer settings are
    // read.
    const QString mode = co_await session.receiptPrintMode();
    if (mode != QLatin1String("local"))
        co_return; // the backend prints them

    const LabelPrinterSettings settings = co_await session.labelPrinterSettings();
    const QList<QJsonObject> serverPrinters = co_await session.serverPrinters();
    const QList<QJsonObject> targets = _targets(settings, serverPrinters);
    if (targets.isEmpty()) {
        routing.show(state.strings().noReceiptPrinter());
        co_return;
    }

    const QString currency = state.restaurant ? state.restaurant->currency : QStringLiteral("MAD");
    // Without a known restaurant the currency falls back to "MAD" and the name to the application
    // title.
    const QString restaurantName = state.restaurant ? state.restaurant->name : state.strings().appTitle();
    const qint64 stem = routing.requestMicroseconds();
    QList<PrintJob> jobs;
    for (const QJsonObject &target : targets) {
        // Ids share one stem and differ by index: two targets give "<stem>-0" and "<stem>-1".
        const QString id = QStringLiteral("%1-%2").arg(stem).arg(jobs.size());
        const QJsonObject payload =
            receiptPayload(order, target, restaurantName, currency, paymentMethod, methodLabel(state, paymentMethod));
        jobs.append(routing.newJob(PrintJobType::Receipt, id, payload));
    }
    co_await routing.enqueueAndFlush(jobs);
}

QString CashReceiptPrinting::methodLabel(const AppState &state, const QString &paymentMethod)
{
    const AppStrings strings = state.strings();
    if (state.restaurant) {
        // The first listed method with a matching key names it.
        for (const PaymentMethodOption &method : state.restaurant->paymentMethods) {
            if (method.key == paymentMethod)
                return PaymentViewModel::methodLabel(method, strings);
        }
    }
    // A method the restaurant does not list (any more) is named as the sheet would name it.
    PaymentMethodOption unlisted;
    unlisted.key = paymentMethod;
    // An unknown code is passed on as its own name, so the sheet's naming decides how it reads.
    unlisted.name = paymentMethod;
    return PaymentViewModel::methodLabel(unlisted, strings);
}

QList<QJsonObject> CashReceiptPrinting::_targets(const LabelPrinterSettings &settings,
                                                 const QList<QJsonObject> &serverPrinters)
{
    const std::optional<QJsonObject> local = PrintQueueRouting::localPrinterEntry(settings, kLocalPrinterName);
    // A local printer, when configured, is the only target; server printers are then not used.
    if (local)
        return {*local};
    QList<QJsonObject> result;
    for (const QJsonObject &printer : serverPrinters) {
        // A host of only spaces counts as none. The usage must be exactly "receipt" after
        // trimming, with case kept.
        const bool hasHost = !printer.value(QStringLiteral("host")).toString().trimmed().isEmpty();
        const bool forReceipts =
            printer.value(QStringLiteral("usage")).toString().trimmed() == QLatin1String("receipt");
        if (hasHost && forReceipts)
            result.append(printer);
    }
    return result;
}
