#pragma once

#include "printing/print_job.h"
#include "printing/print_queue_printers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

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
// may be made on demand. Every read-change-write of the list goes through one mutex for the
// whole process, so changes made while a flush prints (an enqueue, a remove) are never lost.
// Flushes are single-flight across the process.
class PrintQueueService
{
public:
    PrintQueueService(SessionStore &session, PrintQueuePrinters printers);

    // The stored jobs in queue order; an unreadable stored list reads as empty.
    QCoro::Task<QList<PrintJob>> jobs();
    QCoro::Task<> enqueue(PrintJob job);
    // Prints every job of the queue once, in order, whatever its status; removes the printed
    // ones and records failures (status failed, attempts + 1, last error) on the others. Print
    // failures never escape; storage failures do. Busy at once when another flush runs, also
    // while that one is still reading the pause flag.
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

    // True while a flush of this process runs.
    [[nodiscard]] static bool flushInProgress();

    static constexpr auto kQueueKey = "waiter_print_queue";
    static constexpr auto kPausedKey = "waiter_print_queue_paused";

private:
    [[nodiscard]] const Clock &clock() const { return *m_printers.clock; }
    // Prints one job through its renderer; throws the renderer's failure.
    QCoro::Task<> _print(PrintJob job);

    // Writes the whole list; callers hold the queue mutex since they read it first.
    QCoro::Task<> writeJobs(QList<PrintJob> jobs);
    // Steps of a flush, each one locked read-change-write of the stored list.
    QCoro::Task<std::optional<PrintJob>> markPrinting(QString id);
    QCoro::Task<> recordFailure(PrintJob snapshotJob, QString message);
    // One job by id, or every job when there is no id.
    QCoro::Task<> resetToPending(std::optional<QString> id);

    static QCoro::Task<> flushDetached(PrintQueueService service);
    static AsyncMutex &queueMutex();

    SessionStore *m_session;
    PrintQueuePrinters m_printers;
};
