/*
 * Bounds the wait for a coroutine that keeps running. A helper coroutine awaits the call and
 * records its outcome in a record shared through shared_ptr, while the waiter sleeps on a local
 * WakeUp until it is woken or runs out of time. The record outlives whichever side ends first. The
 * QPointer to the WakeUp turns null once the waiter's frame is gone, so a late finish wakes
 * nobody.
 */
#include "core/answer_within.h"

#include "core/wake_up.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <exception>
#include <memory>
#include <utility>

namespace {

// Where the call leaves its outcome, whoever still waits for it.
struct Outcome
{
    bool done = false;
    bool givenUp = false;
    std::optional<QJsonObject> answer;
    std::exception_ptr failure;
    QPointer<WakeUp> wakeUp;
    std::function<void(QJsonObject)> lateAnswer;
};

QCoro::Task<> follow(QCoro::Task<QJsonObject> call, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->answer = co_await std::move(call);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    // Past the bound, only an answer goes to lateAnswer; a failure stays in the record and is
    // never rethrown.
    if (outcome->givenUp) {
        if (outcome->answer && outcome->lateAnswer)
            outcome->lateAnswer(*outcome->answer);
        co_return;
    }
    if (outcome->wakeUp)
        outcome->wakeUp->wake();
}

} // namespace

QCoro::Task<std::optional<QJsonObject>> answerWithin(QCoro::Task<QJsonObject> call, std::chrono::milliseconds bound,
                                                     std::function<void(QJsonObject)> lateAnswer)
{
    WakeUp wakeUp;
    const auto outcome = std::make_shared<Outcome>();
    outcome->wakeUp = &wakeUp;
    outcome->lateAnswer = std::move(lateAnswer);
    // The helper is not awaited: it starts at once and runs to its first suspension, so a call
    // that has already finished sets done before the loop begins.
    follow(std::move(call), outcome);
    const QDeadlineTimer deadline(bound);
    while (!outcome->done) {
        if (deadline.hasExpired()) {
            outcome->givenUp = true;
            co_return std::nullopt;
        }
        // ceil keeps a remaining 0.4 ms from rounding down to 0. After each wake-up the loop
        // checks done and the deadline again.
        co_await wakeUp.next(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    }
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return outcome->answer;
}

namespace {

struct Ended
{
    bool done = false;
    QPointer<WakeUp> wakeUp;
};

QCoro::Task<> followTask(QCoro::Task<> task, std::shared_ptr<Ended> ended)
{
    co_await std::move(task);
    ended->done = true;
    if (ended->wakeUp)
        ended->wakeUp->wake();
}

} // namespace

QCoro::Task<bool> waitWithin(QCoro::Task<> task, std::chrono::milliseconds bound)
{
    WakeUp wakeUp;
    const auto ended = std::make_shared<Ended>();
    ended->wakeUp = &wakeUp;
    followTask(std::move(task), ended);
    const QDeadlineTimer deadline(bound);
    while (!ended->done) {
        if (deadline.hasExpired())
            co_return false;
        co_await wakeUp.next(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    }
    co_return true;
}
