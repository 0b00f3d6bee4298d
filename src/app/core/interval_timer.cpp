/*
 * Wraps one coarse QTimer, forwards its timeout as tick and passes each call straight through.
 */
#include "core/interval_timer.h"

IntervalTimer::IntervalTimer(QObject *parent) : QObject(parent)
{
    // Coarse timers let Qt shift ticks slightly to save wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::tick);
}

void IntervalTimer::start(std::chrono::milliseconds period)
{
    m_timer.start(period);
}

void IntervalTimer::stop()
{
    m_timer.stop();
}

bool IntervalTimer::isActive() const
{
    return m_timer.isActive();
}

std::chrono::milliseconds IntervalTimer::period() const
{
    return m_timer.intervalAsDuration();
}
