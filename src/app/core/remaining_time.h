#pragma once

#include <QDeadlineTimer>

#include <chrono>

// What is left of a deadline in whole milliseconds, rounded up so that a wait for it never ends
// just before it.
[[nodiscard]] inline std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline)
{
    return std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
}
