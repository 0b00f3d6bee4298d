/*
 * Tests AsyncMutex, a lock awaited by QCoro coroutines, using the runSync and awaitAll helpers to
 * drive tasks to completion. Helper coroutines take the lock, record or change shared state, then
 * yield to the event loop so that other tasks interleave. The tests check mutual exclusion against
 * an unlocked control run and first-come ordering of waiters. They also check that a release hands
 * the lock to the queued waiter through the event loop, so a later lock() cannot jump ahead. The
 * last group covers the Lock guard's move, repeated unlock and outliving of the mutex.
 */
#include "guarded_test_main.h"
#include "core/async_mutex.h"

#include "coroutine_helpers.h"
#include "run_sync.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace {

// Read, let other work run, write back: the classic lost update when two of these interleave.
QCoro::Task<> incrementSlowly(int *counter, AsyncMutex *mutex)
{
    // The guard starts empty so the unlocked control path can skip locking. When a mutex is given,
    // the guard releases it as the coroutine ends.
    AsyncMutex::Lock lock;
    if (mutex)
        lock = co_await mutex->lock();
    const int seen = *counter;
    // This is the suspension where another worker can read the same stale value. With the lock
    // held, the other workers queue instead.
    co_await yieldToEventLoop();
    *counter = seen + 1;
}

// name is taken by value, so the coroutine frame keeps its own copy after the caller's temporary
// is gone.
QCoro::Task<> recordWhenLocked(AsyncMutex *mutex, QStringList *events, QString name)
{
    const AsyncMutex::Lock lock = co_await mutex->lock();
    events->append(name);
    // The lock is held across an event-loop turn, so the next waiter cannot run until this guard
    // is destroyed.
    co_await yieldToEventLoop();
}

} // namespace

class TestAsyncMutex : public QObject
{
    Q_OBJECT

private slots:
    void readModifyWrite_data()
    {
        QTest::addColumn<bool>("useMutex");
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("expected");
        QTest::newRow("two with mutex") << true << 2 << 2;
        QTest::newRow("ten with mutex") << true << 10 << 10;
        // Control: without the mutex every worker reads 0 before any writes, so all but one update
        // are lost. This proves the scenario really interleaves.
        QTest::newRow("two without mutex lose one") << false << 2 << 1;
        QTest::newRow("ten without mutex lose nine") << false << 10 << 1;
    }

    void readModifyWrite()
    {
        QFETCH(bool, useMutex);
        QFETCH(int, workers);
        QFETCH(int, expected);

        AsyncMutex mutex;
        int counter = 0;
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < workers; ++i)
            tasks.push_back(incrementSlowly(&counter, useMutex ? &mutex : nullptr));
        // The tasks are all handed to awaitAll together, so their suspensions can interleave.
        runSync(awaitAll(std::move(tasks)));

        QCOMPARE(counter, expected);
        // The last guard to go must leave the mutex free.
        QVERIFY(!mutex.isLocked());
    }

    void waitersGetTheLockInArrivalOrder()
    {
        AsyncMutex mutex;
        QStringList events;
        AsyncMutex::Lock held = runSync(mutex.lock());

        std::vector<QCoro::Task<>> tasks;
        for (const char *name : {"a", "b", "c", "d"})
            tasks.push_back(recordWhenLocked(&mutex, &events, QString::fromLatin1(name)));
        // Each task has queued at its co_await on lock(), and none has the lock yet.
        QCOMPARE(mutex.waiterCount(), 4);
        QVERIFY(events.isEmpty());

        held.unlock();
        // Handed over through the event loop, not run inside unlock().
        QVERIFY(events.isEmpty());
        // The mutex is still locked because ownership passed straight to waiter "a" and never
        // became free.
        QVERIFY(mutex.isLocked());

        runSync(awaitAll(std::move(tasks)));
        QCOMPARE(events, QStringList({"a", "b", "c", "d"}));
        QVERIFY(!mutex.isLocked());
        QCOMPARE(mutex.waiterCount(), 0);
    }

    void noBargingBetweenHandOverAndResume()
    {
        AsyncMutex mutex;
        QStringList events;
        AsyncMutex::Lock held = runSync(mutex.lock());
        QCoro::Task<> first = recordWhenLocked(&mutex, &events, QStringLiteral("queued"));

        held.unlock();
        // Asked for after the release but before the queued waiter ran: must wait its turn.
        QCoro::Task<AsyncMutex::Lock> late = mutex.lock();
        // late stays pending although the mutex was released, because ownership is already
        // promised to the queued waiter.
        QVERIFY(!late.isReady());

        runSync(std::move(first));
        // late completes only after first has finished and dropped its guard.
        const AsyncMutex::Lock lateLock = runSync(std::move(late));
        QVERIFY(lateLock.ownsLock());
        QCOMPARE(events, QStringList({"queued"}));
    }

    void releasingCoroutineFinishesItsStepBeforeTheWaiterRuns()
    {
        AsyncMutex mutex;
        QStringList events;
        auto holder = [](AsyncMutex *mutex, QStringList *events) -> QCoro::Task<> {
            AsyncMutex::Lock lock = co_await mutex->lock();
            co_await yieldToEventLoop(); // let the waiter queue up
            lock.unlock();
            events->append(QStringLiteral("holder after unlock"));
            co_await yieldToEventLoop();
            events->append(QStringLiteral("holder resumed"));
        };
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(holder(&mutex, &events));
        tasks.push_back(recordWhenLocked(&mutex, &events, QStringLiteral("waiter")));
        runSync(awaitAll(std::move(tasks)));

        // The holder keeps running after unlock until its next suspension. The waiter takes the
        // lock at that yield and records before the holder resumes.
        QCOMPARE(events, QStringList({"holder after unlock", "waiter", "holder resumed"}));
    }

    void releasedLockWithNoWaitersIsFreeAtOnce()
    {
        AsyncMutex mutex;
        {
            const AsyncMutex::Lock lock = runSync(mutex.lock());
            QVERIFY(lock.ownsLock());
            QVERIFY(mutex.isLocked());
        }
        QVERIFY(!mutex.isLocked());

        QCoro::Task<AsyncMutex::Lock> again = mutex.lock();
        QVERIFY(again.isReady()); // no event loop turn needed
        AsyncMutex::Lock lock = runSync(std::move(again));
        lock.unlock();
        lock.unlock(); // a second unlock does nothing
        QVERIFY(!lock.ownsLock());
        QVERIFY(!mutex.isLocked());
    }

    void movedLockReleasesOnce()
    {
        AsyncMutex mutex;
        AsyncMutex::Lock target;
        {
            AsyncMutex::Lock source = runSync(mutex.lock());
            // The move hands ownership to target and leaves source empty, so leaving the block
            // must not release the lock.
            target = std::move(source);
            QVERIFY(!source.ownsLock());
        }
        QVERIFY(mutex.isLocked()); // the moved-from guard released nothing

        QStringList events;
        QCoro::Task<> waiter = recordWhenLocked(&mutex, &events, QStringLiteral("waiter"));
        AsyncMutex::Lock other;
        // target held the lock, so assigning an empty guard over it must release the lock and wake
        // the queued waiter.
        target = std::move(other); // assigning over a held guard releases it
        QVERIFY(!target.ownsLock());
        runSync(std::move(waiter));
        QCOMPARE(events, QStringList({"waiter"}));
        QVERIFY(!mutex.isLocked());
    }

    void lockAndWaiterMayOutliveTheMutex()
    {
        auto mutex = std::make_unique<AsyncMutex>();
        QStringList events;
        AsyncMutex::Lock held = runSync(mutex->lock());
        QCoro::Task<> waiter = recordWhenLocked(mutex.get(), &events, QStringLiteral("waiter"));

        // The mutex is destroyed while it is locked and has a queued waiter. The guard and the
        // waiter must still complete afterwards.
        mutex.reset();
        QVERIFY(events.isEmpty());
        held.unlock();
        runSync(std::move(waiter));
        QCOMPARE(events, QStringList({"waiter"}));
    }
};

TAVELO_TEST_GUILESS_MAIN(TestAsyncMutex)
#include "test_async_mutex.moc"
