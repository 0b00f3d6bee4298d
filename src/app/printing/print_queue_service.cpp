#include "printing/print_queue_service.h"

#include "core/async_mutex.h"
#include "core/clock.h"
#include "core/session_store.h"
#include "models/ordered_json.h"
#include "printing/cash_receipt_printer.h"
#include "printing/label_printer.h"
#include "printing/preparation_printer.h"
#include "printing/print_queue_events.h"
#include "printing/print_queue_list.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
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

int saturatedIncrement(int attempts)
{
    return attempts < std::numeric_limits<int>::max() ? attempts + 1 : attempts;
}

} // namespace

PrintQueueService::PrintQueueService(SessionStore &session, PrintQueuePrinters printers)
    : m_session(&session), m_printers(std::move(printers))
{ }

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
    QJsonArray elements = PrintQueueList::storedArray(stored);
    PrintQueueList::applyProgress(elements, PrintQueueList::decodeProgress(progress));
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
    PrintQueueList::DecodedQueue decoded = PrintQueueList::decodeJobs(elements, clock());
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
    PrintQueueList::DecodedQueue decoded = PrintQueueList::decodeJobs(state->elements, clock());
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
            state->queued.insert(PrintQueueList::elementId(element));
        state->revision = queueRevision;
    }
    if (!state->queued.contains(id))
        co_return false;
    state->printing.append(id);
    const QString progressKey = key(kProgressKey);
    const QString text = PrintQueueList::encodeProgress(state->printedText, state->printing);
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
    const qsizetype index = PrintQueueList::elementIndex(stored, snapshotJob.id);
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
        PrintQueueList::applyProgress(stored, PrintQueueList::decodeProgress(progress));
    } else {
        stored = co_await readArray();
    }
    const QSet<QString> printedIds(state->printed.cbegin(), state->printed.cend());
    const bool removed = PrintQueueList::removeElements(stored, printedIds);
    if (removed || state->marked)
        co_await writeArray(stored);
    co_return static_cast<int>(PrintQueueList::decodeJobs(stored, clock()).jobs.size());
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
