#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

// runSync(task) spins a local event loop until the task finishes, then returns its result on the
// test thread or rethrows its exception there, so QCOMPARE / QVERIFY_THROWS_EXCEPTION can check it
// (QCoro::waitFor hangs when the task throws). Needs a Q(Core)Application; a task that never
// finishes hangs the test until CTest's time-out.
namespace runsync_detail {

template<typename T>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

} // namespace runsync_detail

template<typename T>
T runSync(QCoro::Task<T> task)
{
    QEventLoop loop;
    runsync_detail::Outcome<T> outcome;
    QCoro::Task<> runner = runsync_detail::capture(std::move(task), &outcome, &loop);
    if (!outcome.done)
        loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}
