/*
 * Shows the restaurant's ticket numbering mode from the application state and changes it through
 * the controller. choose drops repeated, unpermitted or overlapping requests, then starts _change
 * without awaiting it; _change holds saving true and the error cleared while the backend answers.
 * The single changed signal notifies every property.
 */
#include "ui/ticket_settings_view_model.h"

#include "core/api_exception.h"
#include "state/app_controller.h"

#include <exception>

TicketSettingsViewModel::TicketSettingsViewModel(QObject *parent) : PageViewModel(parent)
{
    // Relaying appStateChanged as changed makes QML re-read mode, which comes from the application
    // state.
    connect(this, &PageViewModel::appStateChanged, this, &TicketSettingsViewModel::changed);
}

QString TicketSettingsViewModel::mode() const
{
    return state().ticketNumberMode;
}

void TicketSettingsViewModel::choose(const QString &mode)
{
    if (m_saving || isClosed() || !controller() || mode == this->mode())
        return;
    if (!permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    // The task runs on by itself; m_saving is set before its first await, so a second choose is
    // ignored until it ends.
    _change(mode);
}

QCoro::Task<> TicketSettingsViewModel::_change(QString mode)
{
    // The page may be closed or destroyed while the call is awaited; the guard is checked before
    // members are touched again.
    const QPointer<TicketSettingsViewModel> self(this);
    m_saving = true;
    m_error.clear();
    emit changed();
    std::optional<QString> failure;
    bool unanswered = false;
    try {
        co_await controller()->setTicketNumberMode(mode);
    } catch (const ApiException &error) {
        // No status: the backend did not answer, and this setting needs it.
        unanswered = !error.statusCode().has_value();
        failure = error.message();
    } catch (const std::exception &error) {
        // Storing the backend's answer failed: the page must not stay busy.
        failure = QString::fromUtf8(error.what());
    }
    if (!self || self->isClosed())
        co_return;
    m_saving = false;
    // A missing status code shows a fixed network message. Any other failure shows its own text,
    // and success clears the error.
    if (unanswered)
        m_error = strings().ticketNumberingNeedsNetwork();
    else
        m_error = failure.value_or(QString());
    emit changed();
}
