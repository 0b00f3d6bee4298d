#include "printing/print_queue_service.h"

#include "core/async_mutex.h"
#include "core/clock.h"
#include "core/session_store.h"
#include "models/json_format_exception.h"
#include "models/json_read.h"
#include "models/ordered_json.h"
#include "models/waiter_order.h"
#include "printing/cash_receipt_printer.h"
#include "printing/label_printer.h"
#include "printing/label_printer_settings.h"
#include "printing/preparation_printer.h"
#include "printing/print_queue_events.h"
#include "printing/printer_transport.h"
#include "printing/usb_printer_device.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// One flag for the whole process: services are made on demand, flushes must not overlap.
bool flushRunning = false;
// A flush was asked for while one ran: what it was asked for (jobs queued meanwhile, a retry)
// is printed by a flush of its own right after.
bool flushAskedMeanwhile = false;

// Counts the writes of the stored list by this process, so a flush re-reads the list only when
// it changed (the only writer is this service).
quint64 queueRevision = 0;

// What a running flush has done since it last wrote the stored list: the jobs it printed
// (gone from the queue) and the one it prints now (shown as printing). Kept under its own small
// key, so that a printed job costs one small write instead of a rewrite of the whole list;
// every read of the list applies it, and every write of the list takes it in and clears it.
struct FlushProgress
{
    QStringList printed;
    QStringList printing;
};

FlushProgress decodeProgress(const std::optional<QString> &stored)
{
    FlushProgress progress;
    if (!stored || stored->trimmed().isEmpty())
        return progress;
    const QJsonObject object = QJsonDocument::fromJson(stored->toUtf8()).object();
    for (const QJsonValue &id : object.value(QLatin1String("printed")).toArray()) {
        if (id.isString())
            progress.printed.append(id.toString());
    }
    // One job printing (as a single id) or one per printer (a list).
    const QJsonValue printing = object.value(QLatin1String("printing"));
    if (printing.isString())
        progress.printing.append(printing.toString());
    for (const QJsonValue &id : printing.toArray()) {
        if (id.isString())
            progress.printing.append(id.toString());
    }
    return progress;
}

// The progress as stored: the printed ids come already encoded, so that a job costs the
// encoding of its own id rather than of every id printed before it.
QString encodeProgress(const QByteArray &printedText, const QStringList &printing)
{
    QByteArray text = "{\"printed\":[" + printedText + "],\"printing\":[";
    for (qsizetype i = 0; i < printing.size(); ++i) {
        if (i > 0)
            text += ',';
        OrderedJson(printing.at(i)).appendTo(text);
    }
    text += "]}";
    return QString::fromUtf8(text);
}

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

struct DecodedQueue
{
    QList<PrintJob> jobs;
    QJsonArray setAside;
};

// The stored array, or an empty one when the text is absent, blank or no JSON array (nothing
// to salvage: the next write replaces it).
QJsonArray storedArray(const std::optional<QString> &stored)
{
    if (!stored || stored->trimmed().isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    return document.isArray() ? document.array() : QJsonArray();
}

// A damaged element (not an object, or a field of the wrong JSON type) is set aside as it
// stands; the other jobs are read as usual.
DecodedQueue decodeJobs(const QJsonArray &elements, const Clock &clock)
{
    DecodedQueue queue;
    queue.jobs.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        if (!element.isObject()) {
            queue.setAside.append(element);
            continue;
        }
        try {
            queue.jobs.append(PrintJob::fromJson(element.toObject(), clock));
        } catch (const JsonFormatException &) {
            queue.setAside.append(element);
        }
    }
    return queue;
}

// Where the element of the job with this id stands, or -1. The steps of a flush change one
// element of the stored array in place, without reading and writing back every job.
qsizetype elementIndex(const QJsonArray &elements, const QString &id)
{
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonValue element = elements.at(i);
        if (element.isObject() && element.toObject().value(QLatin1String("id")) == QJsonValue(id))
            return i;
    }
    return -1;
}

QString elementId(const QJsonValue &element)
{
    return element.isObject() ? element.toObject().value(QLatin1String("id")).toString() : QString();
}

// Drops the elements of these jobs; true when any went.
bool removeElements(QJsonArray &elements, const QSet<QString> &ids)
{
    bool removed = false;
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        const QJsonValue element = elements.at(i);
        if (element.isObject() && ids.contains(elementId(element))) {
            elements.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

// The list as a running flush has left it: its printed jobs gone, the job it prints marked
// printing (without error), as if each step had rewritten the list.
void applyProgress(QJsonArray &elements, const FlushProgress &progress)
{
    if (!progress.printed.isEmpty()) {
        const QSet<QString> printed(progress.printed.cbegin(), progress.printed.cend());
        removeElements(elements, printed);
    }
    for (const QString &id : progress.printing) {
        const qsizetype index = elementIndex(elements, id);
        if (index < 0)
            continue;
        QJsonObject job = elements.at(index).toObject();
        job.insert(QStringLiteral("status"), PrintJob::statusName(PrintJobStatus::Printing));
        job.insert(QStringLiteral("last_error"), QJsonValue(QJsonValue::Null));
        elements[index] = job;
    }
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

// The label printer of a label job, as the job recorded it when it was queued. Numbers out of
// what a printer has fall back: a width to the default, a USB device to none.
LabelPrinterSettings labelSettingsFrom(const QJsonObject &payload)
{
    LabelPrinterSettings settings;
    settings.mode = QStringLiteral("local");
    settings.host = JsonRead::text(payload, QStringLiteral("host"));
    settings.port = JsonRead::int32(payload, QStringLiteral("port"), 9100);
    settings.width = LabelPrinterSettings::widthOrDefault(JsonRead::optionalInt64(payload, QStringLiteral("width")));
    settings.language = JsonRead::text(payload, QStringLiteral("language"), QStringLiteral("fr"));
    settings.arabicFontSize = JsonRead::int32(payload, QStringLiteral("arabic_font_size"), 36);
    settings.connection = JsonRead::text(payload, QStringLiteral("connection"), QStringLiteral("network"));
    settings.bluetoothAddress = JsonRead::text(payload, QStringLiteral("bluetooth_address"));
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
        if (job.type == PrintJobType::Label)
            return labelSettingsFrom(job.payload).address().printerKey();
        const QJsonObject printer = objectIn(job.payload, QStringLiteral("printer"));
        return PrinterAddress::fromPrinterEntry(printer).printerKey();
    } catch (const std::exception &) {
        return QStringLiteral("job:") + job.id;
    }
}

namespace {

int saturatedIncrement(int attempts)
{
    return attempts < std::numeric_limits<int>::max() ? attempts + 1 : attempts;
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

QCoro::Task<QJsonArray> PrintQueueService::readArray()
{
    const QString queueKey = key(kQueueKey);
    const std::optional<QString> stored = co_await m_session->store().read(queueKey);
    const QString progressKey = key(kProgressKey);
    const std::optional<QString> progress = co_await m_session->store().read(progressKey);
    QJsonArray elements = storedArray(stored);
    applyProgress(elements, decodeProgress(progress));
    co_return elements;
}

QCoro::Task<> PrintQueueService::writeArray(QJsonArray elements)
{
    const QString text = QString::fromUtf8(QJsonDocument(elements).toJson(QJsonDocument::Compact));
    const QString queueKey = key(kQueueKey);
    co_await m_session->store().write(queueKey, text);
    ++queueRevision;
    // The list just written holds what the progress said (it was read through it).
    const QString progressKey = key(kProgressKey);
    co_await m_session->store().remove(progressKey);
    PrintQueueEvents::instance().notifyChanged();
}

QCoro::Task<PrintQueueService::StoredQueue> PrintQueueService::readQueue()
{
    const QJsonArray elements = co_await readArray();
    DecodedQueue decoded = decodeJobs(elements, clock());
    co_return StoredQueue{std::move(decoded.jobs), std::move(decoded.setAside)};
}

QCoro::Task<QList<PrintJob>> PrintQueueService::jobs()
{
    const StoredQueue stored = co_await readQueue();
    co_return stored.jobs;
}

QCoro::Task<> PrintQueueService::writeQueue(StoredQueue queue)
{
    QJsonArray array;
    for (const PrintJob &job : queue.jobs)
        array.append(job.toJson());
    for (const QJsonValue &element : queue.setAside)
        array.append(element);
    co_await writeArray(array);
}

QCoro::Task<> PrintQueueService::enqueue(PrintJob job)
{
    QList<PrintJob> jobs;
    jobs.append(std::move(job));
    co_await enqueueAll(jobs);
}

QCoro::Task<> PrintQueueService::enqueueAll(QList<PrintJob> jobs)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    StoredQueue stored = co_await readQueue();
    stored.jobs.append(jobs);
    co_await writeQueue(stored);
}

QCoro::Task<PrintFlushResult> PrintQueueService::flush()
{
    if (flushRunning) {
        flushAskedMeanwhile = true;
        PrintFlushResult busy;
        busy.busy = true;
        co_return busy;
    }
    std::exception_ptr failure;
    PrintFlushResult result;
    try {
        result = co_await flushOnce();
    } catch (...) {
        failure = std::current_exception();
    }
    // The next flush starts as this one ends, before anything else can run.
    if (std::exchange(flushAskedMeanwhile, false))
        startFlush();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<PrintFlushResult> PrintQueueService::flushOnce()
{
    PrintFlushResult result;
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
    FlushState state;
    const QList<PrintJob> snapshot = co_await readSnapshot(&state);
    // What a flush of a process that stopped left behind goes into the list before this
    // flush's own progress replaces it.
    co_await takeInProgress();

    // One lane per printer, in the order of each printer's first job: the printers print at
    // the same time, each its own jobs in queue order, so that a slow or dead printer holds up
    // no other one.
    QList<QList<PrintJob>> lanes;
    QHash<QString, qsizetype> laneOfPrinter;
    for (const PrintJob &job : snapshot) {
        const QString printer = printerKeyOf(job);
        const auto lane = laneOfPrinter.constFind(printer);
        if (lane == laneOfPrinter.constEnd()) {
            laneOfPrinter.insert(printer, lanes.size());
            lanes.append(QList<PrintJob>{job});
        } else {
            lanes[*lane].append(job);
        }
    }
    std::vector<QCoro::Task<>> running;
    running.reserve(static_cast<std::size_t>(lanes.size()));
    for (const QList<PrintJob> &lane : std::as_const(lanes))
        running.push_back(printLane(lane, &state, &result));
    // Every lane ends before the flush goes on: they work on its state.
    for (QCoro::Task<> &lane : running)
        co_await std::move(lane);
    if (state.failure)
        std::rethrow_exception(state.failure);

    result.remaining = co_await finishFlush(&state);
    co_return result;
}

QCoro::Task<> PrintQueueService::printLane(QList<PrintJob> lane, FlushState *state, PrintFlushResult *result)
{
    try {
        for (const PrintJob &snapshotJob : lane) {
            if (state->failure)
                co_return; // the store failed: the flush ends
            const QString id = snapshotJob.id;
            const bool picked = co_await markPrinting(id, state);
            if (!picked)
                continue; // removed meanwhile
            const PrintJob printing = snapshotJob.copyWith(PrintJobStatus::Printing);
            std::exception_ptr failure;
            try {
                co_await _print(printing);
            } catch (...) {
                // Whatever stops a print is recorded on its job, never thrown at the caller.
                failure = std::current_exception();
            }
            state->printing.removeOne(id);
            if (failure) {
                const QString message = failureText(failure);
                co_await recordFailure(snapshotJob, message);
                ++result->failed;
                // A printer that failed once in this flush is not tried again: a dead printer
                // would cost a time-out per job. Its later jobs wait for the next flush.
                co_return;
            }
            // Recorded with the next mark, or at the end: a crash in between prints this job
            // again (as it does every job printing then, one per printer).
            state->printed.append(id);
            if (!state->printedText.isEmpty())
                state->printedText += ',';
            OrderedJson(id).appendTo(state->printedText);
            ++result->printed;
        }
    } catch (...) {
        // A storage failure: the other lanes stop at their next job, the flush reports it.
        if (!state->failure)
            state->failure = std::current_exception();
    }
}

QCoro::Task<QList<PrintJob>> PrintQueueService::readSnapshot(FlushState *state)
{
    // Read without waiting for the queue mutex, so that jobs queued once the flush started
    // wait for the next one. The revision is noted first: a list written meanwhile can only
    // make the copy newer than its revision says, which costs one more reading later.
    state->revision = queueRevision;
    state->elements = co_await readArray();
    DecodedQueue decoded = decodeJobs(state->elements, clock());
    for (const PrintJob &job : decoded.jobs)
        state->queued.insert(job.id);
    co_return std::move(decoded.jobs);
}

QCoro::Task<> PrintQueueService::takeInProgress()
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    const QString progressKey = key(kProgressKey);
    const std::optional<QString> progress = co_await m_session->store().read(progressKey);
    if (!progress)
        co_return;
    const QJsonArray stored = co_await readArray();
    co_await writeArray(stored);
}

QCoro::Task<bool> PrintQueueService::markPrinting(QString id, FlushState *state)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    if (state->revision != queueRevision) {
        // The list changed since the flush last looked (a removal, a new job, a failure).
        state->elements = co_await readArray();
        state->queued.clear();
        for (const QJsonValue &element : std::as_const(state->elements))
            state->queued.insert(elementId(element));
        state->revision = queueRevision;
    }
    if (!state->queued.contains(id))
        co_return false;
    state->printing.append(id);
    const QString progressKey = key(kProgressKey);
    const QString text = encodeProgress(state->printedText, state->printing);
    co_await m_session->store().write(progressKey, text);
    state->marked = true;
    // The screen follows the flush job by job.
    PrintQueueEvents::instance().notifyChanged();
    co_return true;
}

QCoro::Task<> PrintQueueService::recordFailure(PrintJob snapshotJob, QString message)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QJsonArray stored = co_await readArray();
    const qsizetype index = elementIndex(stored, snapshotJob.id);
    if (index < 0)
        co_return; // removed while it printed: nothing to record
    // A stored count at the top of the range stays there instead of wrapping around.
    const int attempts = saturatedIncrement(snapshotJob.attempts);
    stored[index] = snapshotJob.copyWith(PrintJobStatus::Failed, attempts, message).toJson();
    co_await writeArray(stored);
}

QCoro::Task<int> PrintQueueService::finishFlush(FlushState *state)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    QJsonArray stored;
    if (state->revision == queueRevision) {
        // Nothing rewrote the list since the flush read it: only the progress changed, and
        // the long list need not be parsed again.
        stored = state->elements;
        const QString progressKey = key(kProgressKey);
        const std::optional<QString> progress = co_await m_session->store().read(progressKey);
        applyProgress(stored, decodeProgress(progress));
    } else {
        stored = co_await readArray();
    }
    const QSet<QString> printedIds(state->printed.cbegin(), state->printed.cend());
    const bool removed = removeElements(stored, printedIds);
    if (removed || state->marked)
        co_await writeArray(stored);
    co_return static_cast<int>(decodeJobs(stored, clock()).jobs.size());
}

QCoro::Task<> PrintQueueService::resetToPending(std::optional<QString> id)
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    StoredQueue stored = co_await readQueue();
    bool changed = false;
    for (PrintJob &job : stored.jobs) {
        if (id && job.id != *id)
            continue;
        job = job.copyWith(PrintJobStatus::Pending);
        changed = true;
    }
    if (changed)
        co_await writeQueue(stored);
}

QCoro::Task<bool> PrintQueueService::hasJobsToPrint()
{
    const QList<PrintJob> stored = co_await jobs();
    co_return std::any_of(stored.cbegin(), stored.cend(),
                          [](const PrintJob &job) { return job.status != PrintJobStatus::Failed; });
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
    StoredQueue stored = co_await readQueue();
    stored.jobs.removeIf([&id](const PrintJob &job) { return job.id == id; });
    co_await writeQueue(stored);
}

// Everything goes, the set-aside elements too: the user asked for an empty queue.
QCoro::Task<> PrintQueueService::clear()
{
    const AsyncMutex::Lock lock = co_await queueMutex().lock();
    const StoredQueue none;
    co_await writeQueue(none);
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
        // The method's name as the cashier saw it; jobs queued before it was kept show the code.
        const QString paymentMethod =
            JsonRead::text(payload, QStringLiteral("payment_method_label"),
                           JsonRead::text(payload, QStringLiteral("payment_method")));
        CashReceiptPrinter receipt(*transport, clock());
        co_await receipt.printOn(currency, order, paymentMethod, printer, restaurantName);
    } else if (job.type == PrintJobType::Preparation) {
        PreparationPrinter preparation(*transport, clock());
        const bool takeAway =
            JsonRead::text(payload, QStringLiteral("service_mode")) == QLatin1String("takeaway");
        co_await preparation.printOn(order, printer, restaurantName, takeAway);
    } else {
        const LabelPrinterSettings settings = labelSettingsFrom(payload);
        LabelPrinter labels(*transport, clock());
        co_await labels.printOrder(order, restaurantName, settings);
    }
}
