#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <optional>

// Waits for a backend call that has started, for at most `bound`. The call runs on to its end
// either way (there is no cancelling it): an answer that comes after the bound goes to
// `lateAnswer`, when given; a late failure is dropped. Within the bound, the call's failure
// reaches the caller; past it, the result is nothing.
QCoro::Task<std::optional<QJsonObject>> answerWithin(QCoro::Task<QJsonObject> call, std::chrono::milliseconds bound,
                                                     std::function<void(QJsonObject)> lateAnswer = {});

// Waits for a task that has started, for at most `bound`; true when it ended within it. The
// task runs on either way; it must not fail (nobody would see it).
QCoro::Task<bool> waitWithin(QCoro::Task<> task, std::chrono::milliseconds bound);
