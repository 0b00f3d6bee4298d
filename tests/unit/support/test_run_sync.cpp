/*
 * Tests runSync, which drives a QCoro task to its end from the synchronous test code and hands
 * back its outcome. Most tasks yield to the event loop once before finishing, so they are resumed
 * later; throwAtOnce throws before any suspension. Together they cover returned values, including
 * a move-only unique_ptr, a void task's side effect, and exceptions rethrown with their own
 * message on both paths.
 */
#include "guarded_test_main.h"
#include "coroutine_helpers.h"
#include "run_sync.h"

#include <QTest>

#include <stdexcept>

namespace {

QCoro::Task<int> valueAfterYield(int value)
{
    co_await yieldToEventLoop();
    co_return value;
}

QCoro::Task<> throwAfterYield()
{
    co_await yieldToEventLoop();
    throw std::runtime_error("late failure");
}

QCoro::Task<int> throwAtOnce()
{
    throw std::runtime_error("early failure");
    // Never reached, but this co_return makes the function a coroutine, so the throw above belongs
    // to the task's body and is what the "before suspending" row gets back through runSync.
    co_return 0;
}

QCoro::Task<std::unique_ptr<int>> moveOnly()
{
    co_await yieldToEventLoop();
    co_return std::make_unique<int>(7);
}

} // namespace

class TestRunSync : public QObject
{
    Q_OBJECT

private slots:
    void returnsTheResult()
    {
        QCOMPARE(runSync(valueAfterYield(5)), 5);
        QCOMPARE(*runSync(moveOnly()), 7);
    }

    void completesVoidTasks()
    {
        bool ran = false;
        auto task = [](bool *ran) -> QCoro::Task<> {
            co_await yieldToEventLoop();
            *ran = true;
        };
        runSync(task(&ran));
        QVERIFY(ran);
    }

    void rethrowsOnTheTestThread_data()
    {
        QTest::addColumn<bool>("suspends");
        QTest::newRow("before suspending") << false;
        QTest::newRow("after suspending") << true;
    }

    void rethrowsOnTheTestThread()
    {
        QFETCH(bool, suspends);
        try {
            if (suspends)
                runSync(throwAfterYield());
            else
                runSync(throwAtOnce());
            // Reached only if runSync returned without throwing.
            QFAIL("no exception");
        } catch (const std::runtime_error &error) {
            // The message tells the two paths apart, so the case fails if the wrong task ran.
            QCOMPARE(QByteArray(error.what()), suspends ? QByteArray("late failure") : QByteArray("early failure"));
        }
    }
};

TAVELO_TEST_GUILESS_MAIN(TestRunSync)
#include "test_run_sync.moc"
