#pragma once

#include <QCoro/QCoroTask>

// What the terminal still holds when an update wants to end it.
struct HeldWork
{
    int unsentOrders = 0;  // orders taken here and not on the backend yet
    bool printing = false; // a print still runs

    [[nodiscard]] bool isClear() const { return unsentOrders == 0 && !printing; }
    bool operator==(const HeldWork &) const = default;
};

// Finishes the terminal's work before an update ends it: sends the queued orders and the print
// queue within a bounded time and tells what is still held.
class UpdateWorkGuard
{
public:
    virtual ~UpdateWorkGuard() = default;
    virtual QCoro::Task<HeldWork> finishWork() = 0;
};
