/*
 * Drives the start-with-Windows switch through asynchronous calls: opening the page starts a read
 * of the entry, and each permitted toggle starts a write. Both coroutines hold the view-model
 * through a QPointer and drop their result if it was destroyed or closed while they awaited.
 */
#include "ui/startup_switch_view_model.h"

#include "core/windows_startup.h"

StartupSwitchViewModel::StartupSwitchViewModel(QObject *parent) : PageViewModel(parent)
{ }

void StartupSwitchViewModel::opened()
{
    _query();
}

QCoro::Task<> StartupSwitchViewModel::_query()
{
    const QPointer<StartupSwitchViewModel> self(this);
    // The entry lives in this frame: it must outlive the query even when the switch goes.
    const std::shared_ptr<WindowsStartup> startup = services()->startup();
    // A missing startup entry counts as disabled, so the switch still becomes ready, showing off.
    bool enabled = false;
    if (startup) {
        const bool answer = co_await startup->isEnabled();
        enabled = answer;
    }
    if (!self || self->isClosed())
        co_return;
    m_checked = enabled;
    m_ready = true;
    emit changed();
}

void StartupSwitchViewModel::toggle(bool enabled)
{
    // switchEnabled is false during a write, so a toggle arriving mid-write is ignored and writes
    // never overlap.
    if (!switchEnabled() || isClosed()
        || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    _write(enabled);
}

QCoro::Task<> StartupSwitchViewModel::_write(bool enabled)
{
    const QPointer<StartupSwitchViewModel> self(this);
    m_writing = true;
    m_checked = enabled; // shown at once; the answer settles it
    emit changed();
    const std::shared_ptr<WindowsStartup> startup = services()->startup();
    bool done = false;
    if (startup) {
        const bool answer = co_await startup->setEnabled(enabled);
        done = answer;
    }
    if (!self || self->isClosed())
        co_return;
    m_writing = false;
    m_checked = done && enabled;
    emit changed();
}
