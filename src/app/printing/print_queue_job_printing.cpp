/*
 * Turns a stored job's payload back into the renderer call that prints it. _print reads the order,
 * restaurant name and printer entry. It then dispatches on job type to CashReceiptPrinter,
 * PreparationPrinter or LabelPrinter, each given the service's transport and clock. printerKeyOf
 * derives from the same payload which printer a job goes to. labelSettingsFrom rebuilds the label
 * printer from the values recorded when the job was queued.
 */
#include "printing/print_queue_service.h"

#include "models/json_read.h"
#include "models/waiter_order.h"
#include "printing/cash_receipt_printer.h"
#include "printing/label_printer.h"
#include "printing/label_printer_settings.h"
#include "printing/preparation_printer.h"
#include "printing/printer_transport.h"
#include "printing/usb_printer_device.h"

#include <QJsonObject>

#include <stdexcept>

namespace {

QJsonObject objectIn(const QJsonObject &payload, const QString &name)
{
    // Whatever objectOrNothing yields no object for becomes an empty object, so the readers that
    // follow fall back to their defaults.
    return JsonRead::objectOrNothing(payload, name).value_or(QJsonObject());
}

// The label printer of a label job, as the job recorded it when it was queued. Numbers out of
// what a printer has fall back: a width to the default, a USB device to none.
LabelPrinterSettings labelSettingsFrom(const QJsonObject &payload)
{
    LabelPrinterSettings settings;
    // The mode is always local here; the recorded connection, network by default, chooses the
    // path.
    settings.mode = QStringLiteral("local");
    settings.host = JsonRead::text(payload, QStringLiteral("host"));
    settings.port = JsonRead::int32(payload, QStringLiteral("port"), 9100);
    settings.width = LabelPrinterSettings::widthOrDefault(JsonRead::optionalInt64(payload, QStringLiteral("width")));
    settings.language = JsonRead::text(payload, QStringLiteral("language"), QStringLiteral("fr"));
    settings.arabicFontSize = JsonRead::int32(payload, QStringLiteral("arabic_font_size"), 36);
    settings.connection = JsonRead::text(payload, QStringLiteral("connection"), QStringLiteral("network"));
    settings.bluetoothAddress = JsonRead::text(payload, QStringLiteral("bluetooth_address"));
    // The payload keeps no Bluetooth name, so it is always blank for a queued label.
    settings.bluetoothName = QString();
    const std::optional<QJsonObject> device = JsonRead::objectOrNothing(payload, QStringLiteral("usb_device"));
    if (device) {
        try {
            settings.usbDevice = UsbPrinterDevice::fromJson(*device);
        } catch (const std::invalid_argument &) {
            // A damaged device is none: printing then says that no USB printer is chosen.
        }
    }
    settings.windowsPrinter = JsonRead::text(payload, QStringLiteral("windows_printer"));
    return settings;
}

} // namespace

QString PrintQueueService::printerKeyOf(const PrintJob &job)
{
    try {
        // Labels take their key from their rebuilt settings; other jobs take it from their printer
        // entry.
        if (job.type == PrintJobType::Label)
            return labelSettingsFrom(job.payload).address().printerKey();
        const QJsonObject printer = objectIn(job.payload, QStringLiteral("printer"));
        return PrinterAddress::fromPrinterEntry(printer).printerKey();
    } catch (const std::exception &) {
        // A failure while reading gives a key unique to the job, such as "job:abc" for id abc, so
        // an unreadable job shares its key with no other job.
        return QStringLiteral("job:") + job.id;
    }
}

QCoro::Task<> PrintQueueService::printDirect(PrintJob job)
{
    co_await _print(std::move(job));
}

QCoro::Task<> PrintQueueService::_print(PrintJob job)
{
    // The transport is fetched once per job from the service's factory, and that one instance
    // serves whichever renderer runs.
    const std::shared_ptr<PrinterTransport> transport = m_printers.transport();
    const QJsonObject &payload = job.payload;
    // Read for every type; a label payload has no printer entry, so it gets an empty object that
    // the label branch never uses.
    const WaiterOrder order = WaiterOrder::fromJson(objectIn(payload, QStringLiteral("order")));
    const QString restaurantName = JsonRead::text(payload, QStringLiteral("restaurant_name"));
    const QJsonObject printer = objectIn(payload, QStringLiteral("printer"));

    if (job.type == PrintJobType::Receipt) {
        // Currency falls back to MAD when the payload has none.
        const QString currency = JsonRead::text(payload, QStringLiteral("currency"), QStringLiteral("MAD"));
        // The method's name as the cashier saw it; jobs queued before it was kept show the code.
        const QString paymentMethod = JsonRead::text(payload, QStringLiteral("payment_method_label"),
                                                     JsonRead::text(payload, QStringLiteral("payment_method")));
        CashReceiptPrinter receipt(*transport, clock());
        co_await receipt.printOn(currency, order, paymentMethod, printer, restaurantName);
    } else if (job.type == PrintJobType::Preparation) {
        PreparationPrinter preparation(*transport, clock());
        // Only the exact text "takeaway" prints the take-away line; a missing service_mode reads
        // as empty and does not.
        const bool takeAway = JsonRead::text(payload, QStringLiteral("service_mode")) == QLatin1String("takeaway");
        co_await preparation.printOn(order, printer, restaurantName, takeAway);
    } else {
        const LabelPrinterSettings settings = labelSettingsFrom(payload);
        LabelPrinter labels(*transport, clock());
        co_await labels.printOrder(order, restaurantName, settings);
    }
}
