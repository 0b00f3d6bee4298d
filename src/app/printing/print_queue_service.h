#pragma once

#include "printing/print_job.h"
#include "printing/print_queue_printers.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <exception>
#include <optional>

class AsyncMutex;
class Clock;
class SessionStore;

// What one flush did.
struct PrintFlushResult
{
    int printed = 0;
    int failed = 0;
    int remaining = 0; // jobs left in the queue
    bool paused = false;
    bool busy = false; // another flush was running: this one did nothing

    bool operator==(const PrintFlushResult &) const = default;
};

// The persistent print queue: a JSON list of jobs in the secure store, read, changed and
// written back whole by every operation; nothing is kept in memory, so any number of services
// may be made on demand. A running flush records each printed job under a small key of its own
// (kProgressKey), which every read applies and the next write of the list takes in. Every read-change-write of the list
// goes through one mutex for the whole process, so changes made while a flush prints (an enqueue, a remove) are never
// lost. Flushes are single-flight across the process.
class PrintQueueService
{
public:
    PrintQueueService(SessionStore &session, PrintQueuePrinters printers);

    // The stored jobs in queue order; an unreadable stored list reads as empty.
    QCoro::Task<QList<PrintJob>> jobs();
    QCoro::Task<> enqueue(PrintJob job);
    // Appends the jobs in one write, so a crash keeps all of them or none.
    QCoro::Task<> enqueueAll(QList<PrintJob> jobs);
    // Prints every job of the queue once, whatever its status; removes the printed ones and
    // records failures (status failed, attempts + 1, last error) on the others. The printers
    // print at the same time, each its own jobs in queue order. Once a printer has failed, its
    // later jobs wait for the next flush, untouched, while the other printers' jobs go on.
    // Print failures never escape; storage failures do. Busy at once when another flush runs,
    // also while that one is still reading the pause flag; the running one then starts another
    // flush as it ends, so that what was queued meanwhile prints without anyone asking again. A
    // printed job is recorded in the same write that marks a next one as printing, so a crash
    // can print again at most the jobs printing at that moment (one per printer), never lose one.
    QCoro::Task<PrintFlushResult> flush();
    // Sets the job (or every job) back to pending without error, attempts kept, then flushes.
    QCoro::Task<PrintFlushResult> retry(QString id);
    QCoro::Task<PrintFlushResult> retryAll();
    QCoro::Task<> remove(QString id);
    QCoro::Task<> clear();
    QCoro::Task<bool> paused();
    QCoro::Task<> setPaused(bool paused);

    // Starts a flush without waiting for it. The flush works on its own copy of this service;
    // a storage failure ends it silently (the jobs stay queued for the next flush).
    void startFlush() const;

    // Prints one job through its renderer on this service's transport, as a flush would, without
    // reading or changing the stored queue; throws the renderer's failure. With a transport that
    // keeps the bytes, this is what the job prints (the job picture of the print queue screen).
    QCoro::Task<> printDirect(PrintJob job);

    // Whether a job waits that is not failed: pending, or left printing by a run that stopped.
    QCoro::Task<bool> hasJobsToPrint();

    // True while a flush of this process runs.
    [[nodiscard]] static bool flushInProgress();
    // The printer a job goes to, as PrinterAddress::printerKey. A payload too damaged to name
    // one gets a key of its own, so its failure holds up no other job.
    [[nodiscard]] static QString printerKeyOf(const PrintJob &job);

    static constexpr auto kQueueKey = "waiter_print_queue";
    static constexpr auto kPausedKey = "waiter_print_queue_paused";
    // A running flush's progress (printed ids, the job printing), applied over the list.
    static constexpr auto kProgressKey = "waiter_print_queue_flush";

private:
    [[nodiscard]] const Clock &clock() const { return *m_printers.clock; }
    // One pass over the queue, holding the flush flag.
    QCoro::Task<PrintFlushResult> flushOnce();
    // Prints one job through its renderer; throws the renderer's failure.
    QCoro::Task<> _print(PrintJob job);

    // The stored list as read: the readable jobs, and the elements that could not be read as a
    // job, kept aside so that they stay in the stored text for inspection.
    struct StoredQueue
    {
        QList<PrintJob> jobs;
        QJsonArray setAside;
    };
    QCoro::Task<StoredQueue> readQueue();
    // The stored array as it stands (empty when unreadable), and its write.
    QCoro::Task<QJsonArray> readArray();
    QCoro::Task<> writeArray(QJsonArray elements);
    // Writes the whole list, the set-aside elements after the jobs; callers hold the queue
    // mutex since they read it first.
    QCoro::Task<> writeQueue(StoredQueue queue);
    // Where a running flush stands: the ids it found queued at the list's last revision it
    // read, the jobs printing now and those it printed.
    struct FlushState
    {
        quint64 revision = 0;
        QJsonArray elements; // the stored list at that revision, as read
        QSet<QString> queued;
        QStringList printing; // one per printer at most
        QStringList printed;
        QByteArray printedText;     // the printed ids as JSON strings, comma-separated
        bool marked = false;        // the progress key was written
        std::exception_ptr failure; // a storage failure, which ends the flush
    };
    // Prints one printer's jobs in order, until one fails.
    QCoro::Task<> printLane(QList<PrintJob> lane, FlushState *state, PrintFlushResult *result);
    // The jobs to print, with the list's revision.
    QCoro::Task<QList<PrintJob>> readSnapshot(FlushState *state);
    // Steps of a flush, each under the queue mutex. Marking a job as printing stores the
    // flush's progress (small), re-reading the list only if it changed; false when the job is
    // no longer queued.
    QCoro::Task<bool> markPrinting(QString id, FlushState *state);
    // Writes the list through a progress left by an earlier flush, if any.
    QCoro::Task<> takeInProgress();
    QCoro::Task<> recordFailure(PrintJob snapshotJob, QString message);
    // Drops the printed jobs from the stored list, which takes in the progress when any was
    // stored; returns the number of jobs left.
    QCoro::Task<int> finishFlush(FlushState *state);
    // One job by id, or every job when there is no id.
    QCoro::Task<> resetToPending(std::optional<QString> id);

    static QCoro::Task<> flushDetached(PrintQueueService service);
    static AsyncMutex &queueMutex();

    SessionStore *m_session;
    PrintQueuePrinters m_printers;
};
