#include "core/wake_up.h"

#include <QMetaObject>

#include <algorithm>
#include <cassert>
#include <utility>

WakeUp::WakeUp(QObject *parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &WakeUp::wake);
}

// A resumption still posted is dropped with this object (Qt removes an object's posted events).
WakeUp::~WakeUp() = default;

void WakeUp::suspend(std::coroutine_handle<> waiter, std::chrono::milliseconds limit)
{
    assert(!m_waiter && "one waiter at a time");
    m_waiter = waiter;
    m_limit.start(std::max(limit, std::chrono::milliseconds(0)));
}

void WakeUp::wake()
{
    // Only the first wake-up of a wait posts a resumption; the others find it posted already.
    if (!m_waiter || m_resumePosted)
        return;
    m_resumePosted = true;
    QMetaObject::invokeMethod(this, &WakeUp::resumeWaiter, Qt::QueuedConnection);
}

void WakeUp::resumeWaiter()
{
    m_resumePosted = false;
    m_limit.stop();
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    if (waiter)
        waiter.resume(); // may destroy this object: touch nothing after
}
