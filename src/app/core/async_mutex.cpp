#include "core/async_mutex.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <deque>

struct AsyncMutex::State
{
    bool locked = false;
    std::deque<std::coroutine_handle<>> waiters;

    void release()
    {
        if (waiters.empty()) {
            locked = false;
            return;
        }
        // The lock stays taken: it now belongs to the first waiter.
        const std::coroutine_handle<> next = waiters.front();
        waiters.pop_front();
        QMetaObject::invokeMethod(
            resumeContext(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    // Not owned by the state: the resumed coroutine may drop the last reference to the state
    // while the hand-over is still being delivered to this object.
    static QObject *resumeContext()
    {
        thread_local QObject context;
        return &context;
    }
};

namespace {

struct Acquire
{
    bool &locked;
    std::deque<std::coroutine_handle<>> &waiters;

    bool await_ready() noexcept
    {
        if (locked)
            return false;
        locked = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { waiters.push_back(waiter); }
    void await_resume() noexcept { }
};

} // namespace

AsyncMutex::Lock::Lock(std::shared_ptr<State> state) : m_state(std::move(state))
{ }

AsyncMutex::Lock &AsyncMutex::Lock::operator=(Lock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_state = std::move(other.m_state);
    }
    return *this;
}

AsyncMutex::Lock::~Lock()
{
    unlock();
}

void AsyncMutex::Lock::unlock()
{
    if (!m_state)
        return;
    const std::shared_ptr<State> state = std::move(m_state);
    state->release();
}

AsyncMutex::AsyncMutex() : m_state(std::make_shared<State>())
{ }

AsyncMutex::~AsyncMutex() = default;

QCoro::Task<AsyncMutex::Lock> AsyncMutex::lock()
{
    // The frame keeps the state alive while it waits, even if the mutex goes away.
    std::shared_ptr<State> state = m_state;
    Acquire acquire{state->locked, state->waiters}; // named: g++ 12 mishandles braced temporaries in co_await
    co_await acquire;
    co_return Lock(std::move(state));
}

bool AsyncMutex::isLocked() const
{
    return m_state->locked;
}

int AsyncMutex::waiterCount() const
{
    return static_cast<int>(m_state->waiters.size());
}
