#pragma once

#include <QCoro/QCoroTask>

#include <memory>

// Serialises coroutines of one event loop around one resource (a file, a store key).
// Waiters get the lock in the order they asked for it. A released lock is handed straight to the
// next waiter, which is resumed later from the event loop, never from inside the releasing call:
// the releasing coroutine finishes its step first and nobody can barge in between.
// The shared state outlives the mutex object, so a lock or a waiter may outlive the mutex.
class AsyncMutex
{
    struct State;

public:
    // Holds the mutex until destroyed or unlocked; movable, not copyable.
    class [[nodiscard]] Lock
    {
    public:
        Lock() = default;
        Lock(Lock &&other) noexcept = default;
        Lock &operator=(Lock &&other) noexcept;
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;
        ~Lock();

        [[nodiscard]] bool ownsLock() const { return m_state != nullptr; }
        // Releases early; a second call does nothing.
        void unlock();

    private:
        friend class AsyncMutex;
        explicit Lock(std::shared_ptr<State> state);

        std::shared_ptr<State> m_state;
    };

    AsyncMutex();
    ~AsyncMutex();
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;

    [[nodiscard]] QCoro::Task<Lock> lock();
    [[nodiscard]] bool isLocked() const;
    [[nodiscard]] int waiterCount() const;

private:
    std::shared_ptr<State> m_state;
};
