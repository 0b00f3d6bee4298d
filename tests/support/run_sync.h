#pragma once

// Runs a coroutine to completion on the test thread, spinning the event loop, and rethrows
// its exception there. QCoro::waitFor would hang on an exception, and QVERIFY cannot be used
// inside a coroutine, so tests compute results with this and assert afterwards.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

template <typename T>
T runSync(QCoro::Task<T> task, int timeoutMs = 60000)
{
    struct Outcome
    {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    } outcome;

    auto body = [](QCoro::Task<T> inner, Outcome &out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(inner);
            else
                out.value = co_await std::move(inner);
        } catch (...) {
            out.error = std::current_exception();
        }
        out.done = true;
    };
    auto running = body(std::move(task), outcome);

    const QDeadlineTimer deadline(timeoutMs);
    QTimer wakeUp; // keeps the blocking wait below from sleeping past the deadline
    wakeUp.start(20);
    while (!outcome.done) {
        if (deadline.hasExpired())
            throw std::runtime_error("runSync: the task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// Runs the task and returns the exception it threw as E, or nothing when it did not throw E.
template <typename E, typename T>
std::optional<E> runSyncExpecting(QCoro::Task<T> task, int timeoutMs = 60000)
{
    try {
        runSync(std::move(task), timeoutMs);
    } catch (const E &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace testsupport

using testsupport::runSync;
using testsupport::runSyncExpecting;
