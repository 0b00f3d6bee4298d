#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

// Lets one coroutine wait for the first of any number of signals, or for a time limit.
// Connect the signals to wake(). The waiter is resumed exactly once per wait, later from the
// event loop (never inside the signal that woke it), however many wake-ups arrive in one pass;
// a wake-up while nobody waits is dropped, so the waiter must look at what it waits for before
// each wait. Awaiting qCoro() on a signal instead queues one resumption per emission, and the
// second one resumes a frame that no longer waits.
class WakeUp : public QObject
{
    Q_OBJECT

public:
    explicit WakeUp(QObject *parent = nullptr);
    ~WakeUp() override;
    WakeUp(const WakeUp &) = delete;
    WakeUp &operator=(const WakeUp &) = delete;

    // The awaiter is a plain pointer: g++ 12 copies awaitables returned by await_transform.
    class Awaiter
    {
    public:
        Awaiter(WakeUp *owner, std::chrono::milliseconds limit) : m_owner(owner), m_limit(limit) { }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { m_owner->suspend(waiter, m_limit); }
        void await_resume() const noexcept { }

    private:
        WakeUp *m_owner;
        std::chrono::milliseconds m_limit;
    };

    // Waits until wake() or until the limit has passed. One waiter at a time.
    [[nodiscard]] Awaiter next(std::chrono::milliseconds limit) { return Awaiter(this, limit); }

    [[nodiscard]] bool isWaiting() const { return static_cast<bool>(m_waiter); }

public slots:
    void wake();

private:
    void suspend(std::coroutine_handle<> waiter, std::chrono::milliseconds limit);
    void resumeWaiter();

    QTimer m_limit;
    std::coroutine_handle<> m_waiter;
    bool m_resumePosted = false;
};
