#pragma once

#include "core/clock.h"

// A clock whose "now" and local zone the test chooses.
class FixedClock : public Clock
{
public:
    FixedClock(QDateTime now, QTimeZone zone) : m_now(std::move(now)), m_zone(std::move(zone)) { }
    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] QTimeZone localZone() const override { return m_zone; }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};
