#pragma once

#include "core/interval_timer.h"

// A repeating timer whose periods pass when the test says so.
class ManualIntervalTimer : public IntervalTimer
{
public:
    using IntervalTimer::IntervalTimer;

    void start(std::chrono::milliseconds period) override
    {
        m_active = true;
        m_period = period;
        ++m_starts;
    }
    void stop() override { m_active = false; }
    [[nodiscard]] bool isActive() const override { return m_active; }
    [[nodiscard]] std::chrono::milliseconds period() const override { return m_period; }
    [[nodiscard]] int starts() const { return m_starts; }

    // One period elapses: a running timer ticks, a stopped one does not.
    void elapse()
    {
        if (m_active)
            emit tick();
    }

private:
    bool m_active = false;
    std::chrono::milliseconds m_period{0};
    int m_starts = 0;
};
