/*
 * A Clock whose time and zone change only through setNow, setZone and advance, so a test controls
 * every reading.
 */
#pragma once

#include "core/clock.h"

#include <chrono>

// A clock that stands still until the test moves it.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()),
                         QTimeZone zone = QTimeZone::utc())
        : m_now(std::move(now)), m_zone(std::move(zone))
    { }

    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] QTimeZone localZone() const override { return m_zone; }

    void setNow(QDateTime now) { m_now = std::move(now); }
    void setZone(QTimeZone zone) { m_zone = std::move(zone); }
    // Moves by whole milliseconds: 1500 ms turns 12:00:00 into 12:00:01.500, and a negative step
    // moves back.
    void advance(std::chrono::milliseconds step) { m_now = m_now.addMSecs(step.count()); }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};
