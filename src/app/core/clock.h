#pragma once

#include <QDateTime>
#include <QTimeZone>

// Time seam: tests fix "now" and the local zone.
class Clock
{
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    [[nodiscard]] virtual QTimeZone localZone() const = 0;
};

class SystemClock : public Clock
{
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    // The system's zone, looked up again at most every few seconds: the look-up reads the
    // system's settings from disk, and printing asks for it for every ticket.
    [[nodiscard]] QTimeZone localZone() const override;
};
