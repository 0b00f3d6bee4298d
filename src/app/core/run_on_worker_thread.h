#pragma once

#include <QCoro/QCoroTask>
#include <QThread>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace workerthread_detail {

template <typename T>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

// We resume inside the thread's own finished() delivery, so the QThread must not be deleted there.
struct DeleteLater
{
    void operator()(QThread *thread) const { thread->deleteLater(); }
};

// Awaits QThread::finished. Connected on construction, before the thread starts, so an early end
// is not missed; the connection is queued to the QThread object, so the waiter resumes in the
// thread that made it. (qCoro() on this signal would bind its QPrivateSignal tag to a null pointer.)
class ThreadFinished
{
public:
    explicit ThreadFinished(QThread *thread)
    {
        m_connection = QObject::connect(
            thread, &QThread::finished, thread,
            [this] {
                m_finished = true;
                if (m_waiter)
                    std::exchange(m_waiter, {}).resume(); // may destroy *this: touch nothing after
            },
            Qt::QueuedConnection);
    }
    ~ThreadFinished() { QObject::disconnect(m_connection); }
    ThreadFinished(const ThreadFinished &) = delete;
    ThreadFinished &operator=(const ThreadFinished &) = delete;

    // The awaiter is a plain pointer: g++ 12 copies awaitables returned by await_transform.
    class Awaiter
    {
    public:
        explicit Awaiter(ThreadFinished *owner) : m_owner(owner) { }
        bool await_ready() const noexcept { return m_owner->m_finished; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_owner->m_waiter = waiter; }
        void await_resume() const noexcept { }

    private:
        ThreadFinished *m_owner;
    };
    [[nodiscard]] Awaiter operator co_await() { return Awaiter(this); }

private:
    QMetaObject::Connection m_connection;
    std::coroutine_handle<> m_waiter;
    bool m_finished = false;
};

} // namespace workerthread_detail

// Runs blocking work (disk, fsync) on a thread of its own so the event loop keeps going; the
// caller resumes on its own thread with the result, or with the work's exception rethrown.
// The work runs while the event loop goes on: let it capture by value what it needs.
template <typename Work>
auto runOnWorkerThread(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    auto outcome = std::make_shared<workerthread_detail::Outcome<Result>>();
    auto body = [outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->value.emplace(true);
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    std::unique_ptr<QThread, workerthread_detail::DeleteLater> thread(QThread::create(std::move(body)));
    workerthread_detail::ThreadFinished finished(thread.get());
    thread->start();
    co_await finished;
    thread->wait(); // finished() comes just before the thread really ends
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}
