#include "printing/print_queue_service.h"

#include "core/async_mutex.h"
#include "core/clock.h"
#include "core/label_printer.h"
#include "core/label_printer_settings.h"
#include "core/session_store.h"
#include "models/json_format_exception.h"
#include "models/json_read.h"
#include "models/waiter_order.h"
#include "printing/cash_receipt_printer.h"
#include "printing/preparation_printer.h"
#include "printing/print_queue_events.h"
#include "printing/printer_transport.h"
#include "printing/usb_printer_device.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace {

// One flag for the whole process: services are made on demand, flushes must not overlap.
bool flushRunning = false;

// Holds the flush flag for the life of one flush, however it ends.
class FlushFlag
{
public:
    FlushFlag() { flushRunning = true; }
    ~FlushFlag()
    {
        flushRunning = false;
        PrintQueueEvents::instance().notifyChanged();
    }
    FlushFlag(const FlushFlag &) = delete;
    FlushFlag &operator=(const FlushFlag &) = delete;
};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QList<PrintJob> decodeJobs(const std::optional<QString> &stored, const Clock &clock)
{
    if (!stored || stored->trimmed().isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isArray())
        return {};
    QList<PrintJob> jobs;
    try {
        for (const QJsonValue &element : document.array()) {
            if (!element.isObject())
                return {};
            jobs.append(PrintJob::fromJson(element.toObject(), clock));
        }
    } catch (const JsonFormatException &) {
        // A damaged list reads as empty rather than half read; the next write replaces it.
        return {};
    }
    return jobs;
}

qsizetype indexOf(const QList<PrintJob> &jobs, const QString &id)
{
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (jobs.at(i).id == id)
            return i;
    }
    return -1;
}

// The text recorded on a failed job: the renderers' messages, else the error's description.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PreparationPrinterException &error) {
        return error.message();
    } catch (const CashReceiptPrinterException &error) {
        return error.message();
    } catch (const LabelPrinterException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Erreur d’impression inconnue.");
    }
}

QJsonObject objectIn(const QJsonObject &payload, const QString &name)
{
    return JsonRead::objectOrNothing(payload, name).value_or(QJsonObject());
}

// The label printer of a label job, as the job recorded it when it was queued.
LabelPrinterSettings labelSettingsFrom(const QJsonObject &payload)
{
    LabelPrinterSettings settings;
    settings.mode = QStringLiteral("local");
    settings.host = JsonRead::text(payload, QStringLiteral("host"));
    settings.port = JsonRead::int32(payload, QStringLiteral("port"), 9100);
    settings.width = JsonRead::int32(payload, QStringLiteral("width"), 384);
    settings.language = JsonRead::text(payload, QStringLiteral("language"), QStringLiteral("fr"));
    settings.arabicFontSize = JsonRead::int32(payload, QStringLiteral("arabic_font_size"), 36);
    settings.connection = JsonRead::text(payload, QStringLiteral("connection"), QStringLiteral("network"));
    settings.bluetoothAddress = JsonRead::text(payload, QStringLiteral("bluetooth_address"));
    settings.bluetoothName = QString();
    const std::optional<QJsonObject> device = JsonRead::objectOrNothing(payload, QStringLiteral("usb_device"));
    if (device)
        settings.usbDevice = UsbPrinterDevice::fromJson(*device);
    settings.windowsPrinter = JsonRead::text(payload, QStringLiteral("windows_printer"));
    return settings;
}

} // namespace

PrintQueueService::PrintQueueService(SessionStore &session, PrintQueuePrinters printers)
    : m_session(&session), m_printers(std::move(printers))
{
}

bool PrintQueueService::flushInProgress()
{
    return flushRunning;
}

AsyncMutex &PrintQueueService::queueMutex()
{
    // Shared by every service: they all change the same stored list.
    static AsyncMutex mutex;
    return mutex;
}

QCoro::Task<QList<PrintJob>> PrintQueueService::jobs()
{
    const QString queueKey = key(kQueueKey);
    const std::optional<QString> stored = co_await m_session->store().read(queueKey);
    co_return decodeJobs(stored, clock());
}

QCoro::Task<> PrintQueueService::writeJobs(QList<PrintJob> jobs)
{
    QJsonArray array;
    for (const PrintJob &job : jobs)
        array.append(job.toJson());
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    const QString queueKey = key(kQueueKey);
    co_await m_session->store().write(queueKey, text);
    PrintQueueEvents::instance().notifyChanged();
}

QCoro::Task<> PrintQueueService::enqueue(PrintJob job)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QList<PrintJob> stored = co_await jobs();
    stored.append(std::move(job));
    co_await writeJobs(stored);
}

QCoro::Task<PrintFlushResult> PrintQueueService::flush()
{
    PrintFlushResult result;
    if (flushRunning) {
        result.busy = true;
        co_return result;
    }
    // Taken before the first wait, so no second flush can start while this one reads.
    const FlushFlag flag;

    const bool isPaused = co_await paused();
    if (isPaused) {
        const QList<PrintJob> waiting = co_await jobs();
        result.remaining = static_cast<int>(waiting.size());
        result.paused = true;
        co_return result;
    }

    // Jobs queued from now on wait for the next flush.
    const QList<PrintJob> snapshot = co_await jobs();
    for (const PrintJob &snapshotJob : snapshot) {
        const std::optional<PrintJob> picked = co_await markPrinting(snapshotJob.id);
        if (!picked)
            continue; // removed meanwhile
        std::exception_ptr failure;
        try {
            co_await _print(*picked);
        } catch (...) {
            // Whatever stops a print is recorded on its job, never thrown at the caller.
            failure = std::current_exception();
        }
        if (failure) {
            const QString message = failureText(failure);
            co_await recordFailure(snapshotJob, message);
            ++result.failed;
        } else {
            co_await remove(snapshotJob.id); // every entry with this id
            ++result.printed;
        }
    }

    const QList<PrintJob> left = co_await jobs();
    result.remaining = static_cast<int>(left.size());
    co_return result;
}

QCoro::Task<std::optional<PrintJob>> PrintQueueService::markPrinting(QString id)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QList<PrintJob> stored = co_await jobs();
    const qsizetype index = indexOf(stored, id);
    if (index < 0)
        co_return std::nullopt;
    const PrintJob printing = stored.at(index).copyWith(PrintJobStatus::Printing);
    stored[index] = printing;
    co_await writeJobs(stored);
    co_return printing;
}

QCoro::Task<> PrintQueueService::recordFailure(PrintJob snapshotJob, QString message)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QList<PrintJob> stored = co_await jobs();
    const qsizetype index = indexOf(stored, snapshotJob.id);
    if (index < 0)
        co_return; // removed while it printed: nothing to record
    const int attempts = snapshotJob.attempts + 1;
    stored[index] = snapshotJob.copyWith(PrintJobStatus::Failed, attempts, message);
    co_await writeJobs(stored);
}

QCoro::Task<> PrintQueueService::resetToPending(std::optional<QString> id)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QList<PrintJob> stored = co_await jobs();
    bool changed = false;
    for (PrintJob &job : stored) {
        if (id && job.id != *id)
            continue;
        job = job.copyWith(PrintJobStatus::Pending);
        changed = true;
    }
    if (changed)
        co_await writeJobs(stored);
}

QCoro::Task<PrintFlushResult> PrintQueueService::retry(QString id)
{
    const std::optional<QString> only = id;
    co_await resetToPending(only);
    const PrintFlushResult result = co_await flush();
    co_return result;
}

QCoro::Task<PrintFlushResult> PrintQueueService::retryAll()
{
    const std::optional<QString> every;
    co_await resetToPending(every);
    const PrintFlushResult result = co_await flush();
    co_return result;
}

// Drops every job with this id.
QCoro::Task<> PrintQueueService::remove(QString id)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QList<PrintJob> stored = co_await jobs();
    stored.removeIf([&id](const PrintJob &job) { return job.id == id; });
    co_await writeJobs(stored);
}

QCoro::Task<> PrintQueueService::clear()
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    const QList<PrintJob> none;
    co_await writeJobs(none);
}

QCoro::Task<bool> PrintQueueService::paused()
{
    const QString pausedKey = key(kPausedKey);
    const std::optional<QString> stored = co_await m_session->store().read(pausedKey);
    co_return stored == QStringLiteral("1");
}

QCoro::Task<> PrintQueueService::setPaused(bool paused)
{
    const QString pausedKey = key(kPausedKey);
    const QString value = paused ? QStringLiteral("1") : QStringLiteral("0");
    co_await m_session->store().write(pausedKey, value);
    PrintQueueEvents::instance().notifyChanged();
}

QCoro::Task<> PrintQueueService::printDirect(PrintJob job)
{
    co_await _print(std::move(job));
}

void PrintQueueService::startFlush() const
{
    // The task runs on by itself once started; dropping it does not stop it.
    flushDetached(*this);
}

QCoro::Task<> PrintQueueService::flushDetached(PrintQueueService service)
{
    try {
        co_await service.flush();
    } catch (const std::exception &) {
        // Nobody waits for this flush: a storage failure ends it, and the jobs stay queued.
    }
}

QCoro::Task<> PrintQueueService::_print(PrintJob job)
{
    const std::shared_ptr<PrinterTransport> transport = m_printers.transport();
    const QJsonObject &payload = job.payload;
    const WaiterOrder order = WaiterOrder::fromJson(objectIn(payload, QStringLiteral("order")));
    const QString restaurantName = JsonRead::text(payload, QStringLiteral("restaurant_name"));
    const QJsonObject printer = objectIn(payload, QStringLiteral("printer"));

    if (job.type == PrintJobType::Receipt) {
        const QString currency = JsonRead::text(payload, QStringLiteral("currency"), QStringLiteral("MAD"));
        const QString paymentMethod = JsonRead::text(payload, QStringLiteral("payment_method"));
        CashReceiptPrinter receipt(*transport, clock());
        co_await receipt.printOn(currency, order, paymentMethod, printer, restaurantName);
    } else if (job.type == PrintJobType::Preparation) {
        PreparationPrinter preparation(*transport, clock());
        co_await preparation.printOn(order, printer, restaurantName);
    } else {
        const LabelPrinterSettings settings = labelSettingsFrom(payload);
        LabelPrinter labels(*transport, clock());
        co_await labels.printOrder(order, restaurantName, settings);
    }
}
