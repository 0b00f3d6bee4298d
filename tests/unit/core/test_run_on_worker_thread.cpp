/*
 * Checks runOnWorkerThread: the work runs on a thread other than the caller's, the awaiting
 * coroutine resumes on the caller's thread with the work's result, work returning void still
 * completes, and an exception thrown by the work is rethrown to whoever awaits it.
 */
#include "guarded_test_main.h"
#include "core/run_on_worker_thread.h"

#include "run_sync.h"

#include <QTest>

#include <stdexcept>

namespace {

struct Where
{
    QThread *work = nullptr;
    QThread *resumed = nullptr;
    int value = 0;
};

QCoro::Task<Where> observe()
{
    Where where;
    // Capturing where by reference holds because observe's frame stays alive until the awaited
    // work has finished.
    auto work = [&where] {
        where.work = QThread::currentThread();
        return 42;
    };
    where.value = co_await runOnWorkerThread(std::move(work));
    where.resumed = QThread::currentThread();
    co_return where;
}

} // namespace

class TestRunOnWorkerThread : public QObject
{
    Q_OBJECT

private slots:
    void runsElsewhereAndResumesHere()
    {
        const Where where = runSync(observe());
        QCOMPARE(where.value, 42);
        QVERIFY(where.work != nullptr);
        QVERIFY(where.work != QThread::currentThread());
        QCOMPARE(where.resumed, QThread::currentThread());
    }

    void voidWorkCompletes()
    {
        int calls = 0;
        runSync(runOnWorkerThread([&calls] { ++calls; }));
        QCOMPARE(calls, 1);
    }

    void exceptionReachesTheCaller()
    {
        try {
            runSync(runOnWorkerThread([]() -> int { throw std::invalid_argument("bad input"); }));
            QFAIL("no exception");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("bad input"));
        }
    }
};

TAVELO_TEST_GUILESS_MAIN(TestRunOnWorkerThread)
#include "test_run_on_worker_thread.moc"
