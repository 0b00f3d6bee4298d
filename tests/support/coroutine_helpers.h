#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <vector>

// Suspends the calling coroutine until the event loop runs again, with no timer: the smallest
// "other work may happen here" point for tests about interleaving.
struct EventLoopYield
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

inline QCoro::Task<> yieldToEventLoop()
{
    co_await EventLoopYield{};
}

// Awaits already started tasks one after the other; they still run concurrently.
inline QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks)
{
    for (auto &task : tasks)
        co_await task;
}

// Lets the event loop run until the condition holds; the caller bounds the wait (runSync's
// deadline). For waiting on work that another thread completes, such as file writes.
inline QCoro::Task<> yieldUntil(std::function<bool()> condition)
{
    while (!condition())
        co_await yieldToEventLoop();
}
