/*
 * Sends an order's product labels either as a local print-queue job or through the backend API,
 * and always reports the outcome through the routing's message. The queue payload carries a full
 * copy of the label printer settings next to the order. Only the backend path turns its own
 * failures into a message.
 */
#include "ui/label_printing.h"

#include "core/api_exception.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "printing/label_printer_settings.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

// The label printer goes with the job, so a later change of the settings does not redirect it.
QJsonObject labelPayload(const WaiterOrder &order, const QString &restaurantName, const LabelPrinterSettings &settings)
{
    // A missing USB device becomes JSON null rather than an absent key.
    const QJsonValue device = settings.usbDevice ? QJsonValue(settings.usbDevice->toJson()) : QJsonValue();
    return QJsonObject{{QStringLiteral("order"), order.toJson()},
                       {QStringLiteral("restaurant_name"), restaurantName},
                       {QStringLiteral("language"), settings.language},
                       {QStringLiteral("arabic_font_size"), settings.arabicFontSize},
                       {QStringLiteral("width"), settings.width},
                       {QStringLiteral("connection"), settings.connection},
                       {QStringLiteral("host"), settings.host},
                       {QStringLiteral("port"), settings.port},
                       {QStringLiteral("bluetooth_address"), settings.bluetoothAddress},
                       {QStringLiteral("usb_device"), device},
                       {QStringLiteral("windows_printer"), settings.windowsPrinter}};
}

} // namespace

QCoro::Task<> LabelPrinting::printOrderLabels(PrintQueueRouting routing, WaiterApi &api, AppState state,
                                              WaiterOrder order)
{
    const AppStrings strings = state.strings();
    // Without a signed-in profile there is nobody to refuse.
    if (state.waiter && !state.waiter->canPrintLabels()) {
        routing.show(strings.permissionsMissing());
        co_return;
    }

    const LabelPrinterSettings settings = co_await routing.session().labelPrinterSettings();
    // Only a printer that is both local and configured is queued. A local but unconfigured printer
    // falls through to the backend request below.
    if (settings.isLocal() && settings.isConfigured()) {
        // The request time in microseconds, written as a decimal string, serves as the job id.
        const QString id = QString::number(routing.requestMicroseconds());
        // When no restaurant is loaded, the app title is used as the restaurant name.
        const QString restaurantName = state.restaurant ? state.restaurant->name : strings.appTitle();
        const QJsonObject payload = labelPayload(order, restaurantName, settings);
        QList<PrintJob> jobs;
        jobs.append(routing.newJob(PrintJobType::Label, id, payload));
        co_await routing.enqueueAndFlush(jobs);
        routing.show(strings.labelsSent());
        co_return;
    }

    // Only ApiException is turned into a message; any other exception leaves the coroutine and
    // reaches the caller.
    std::optional<QString> failure;
    try {
        co_await api.printLabels(order.id, settings.arabicFontSize, settings.language);
    } catch (const ApiException &error) {
        failure = error.message();
    }
    // A failure with an empty message is replaced by the generic labelsError text, so the waiter
    // never sees a blank notice.
    if (!failure)
        routing.show(strings.labelsSent());
    else if (failure->isEmpty())
        routing.show(strings.labelsError());
    else
        routing.show(*failure);
}
