#include "guarded_test_main.h"
#include "core/wake_up.h"
#include "printing/socket_progress.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Waits again and again, as the transport's loops do, counting how often it was resumed.
struct Waiter
{
    int resumptions = 0;
    bool stop = false;
    bool finished = false;
};

template <typename Waitable>
QCoro::Task<> waitRepeatedly(Waitable *waitable, Waiter *waiter, std::chrono::milliseconds limit)
{
    while (!waiter->stop) {
        co_await waitable->next(limit);
        ++waiter->resumptions;
    }
    waiter->finished = true;
}

QCoro::Task<> waitOnce(WakeUp *wakeUp, Waiter *waiter, std::chrono::milliseconds limit)
{
    co_await wakeUp->next(limit);
    ++waiter->resumptions;
    waiter->finished = true;
}

// Delivers every event already posted, timers excepted: a second resumption queued in the
// same pass as the first would run here.
void deliverPostedEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace

class TestWakeUp : public QObject
{
    Q_OBJECT

private slots:
    // Several wake-ups in one pass of the event loop resume the waiter once; the others must
    // not resume the frame again once it waits anew (with qCoro() on a signal the second
    // queued resumption did, and memory was corrupted).
    void severalWakeUpsInOnePassResumeOnce_data()
    {
        QTest::addColumn<int>("wakeUps");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }
    void severalWakeUpsInOnePassResumeOnce()
    {
        QFETCH(int, wakeUps);
        WakeUp wakeUp;
        Waiter waiter;
        auto task = waitRepeatedly(&wakeUp, &waiter, 60s);
        QVERIFY(wakeUp.isWaiting());

        for (int i = 0; i < wakeUps; ++i)
            wakeUp.wake();
        QCOMPARE(waiter.resumptions, 0); // never inside the signal itself
        deliverPostedEvents();

        QCOMPARE(waiter.resumptions, 1);
        QVERIFY(wakeUp.isWaiting());

        waiter.stop = true;
        wakeUp.wake();
        QVERIFY(QTest::qWaitFor([&] { return waiter.finished; }, 10000));
        QCOMPARE(waiter.resumptions, 2);
    }

    // The socket's signals (state, error, written bytes) arriving together wake the transport
    // once per pass.
    void socketSignalsInOnePassResumeOnce()
    {
        QTcpSocket socket;
        Waiter waiter;
        {
            SocketProgress progress(&socket);
            auto task = waitRepeatedly(&progress, &waiter, 60s);

            emit socket.stateChanged(QAbstractSocket::ConnectedState);
            emit socket.bytesWritten(16);
            emit socket.errorOccurred(QAbstractSocket::RemoteHostClosedError);
            emit socket.bytesWritten(16);
            deliverPostedEvents();
            QCOMPARE(waiter.resumptions, 1);

            emit socket.bytesWritten(16);
            deliverPostedEvents();
            QCOMPARE(waiter.resumptions, 2);

            waiter.stop = true;
            emit socket.stateChanged(QAbstractSocket::UnconnectedState);
            QVERIFY(QTest::qWaitFor([&] { return waiter.finished; }, 10000));
        }
        // Once the waiter is gone, the socket's signals reach nobody.
        emit socket.bytesWritten(16);
        deliverPostedEvents();
        QCOMPARE(waiter.resumptions, 3);
    }

    // A wake-up while nobody waits is dropped: the waiter looks at its subject before waiting.
    void wakeUpWithoutWaiterIsDropped()
    {
        WakeUp wakeUp;
        wakeUp.wake();
        Waiter waiter;
        auto task = waitRepeatedly(&wakeUp, &waiter, 60s);
        deliverPostedEvents();
        QCOMPARE(waiter.resumptions, 0);

        waiter.stop = true;
        wakeUp.wake();
        QVERIFY(QTest::qWaitFor([&] { return waiter.finished; }, 10000));
        QCOMPARE(waiter.resumptions, 1);
    }

    // The limit resumes the waiter when nothing else does; a wake-up in the same pass as the
    // limit still resumes it once.
    void limitResumes_data()
    {
        QTest::addColumn<bool>("alsoWoken");
        QTest::newRow("limit alone") << false;
        QTest::newRow("limit and a wake-up") << true;
    }
    void limitResumes()
    {
        QFETCH(bool, alsoWoken);
        WakeUp wakeUp;
        Waiter waiter;
        auto task = waitOnce(&wakeUp, &waiter, 0ms);
        if (alsoWoken)
            wakeUp.wake();
        QVERIFY(QTest::qWaitFor([&] { return waiter.finished; }, 10000));
        QTest::qWait(50); // a second resumption of the finished frame would crash here
        QCOMPARE(waiter.resumptions, 1);
        QVERIFY(!wakeUp.isWaiting());
    }
};

TAVELO_TEST_GUILESS_MAIN(TestWakeUp)
#include "test_wake_up.moc"
