#include "ui/page_view_model.h"

#include "state/app_controller.h"

PageViewModel::PageViewModel(QObject *parent) : QObject(parent) {}

void PageViewModel::setServices(ScreenServices *services)
{
    if (m_services == services)
        return;
    disconnect(m_stateConnection);
    m_services = services;
    if (AppController *observed = controller())
        m_stateConnection = connect(observed, &AppController::stateChanged, this, &PageViewModel::appStateChanged);
    emit servicesChanged();
    emit appStateChanged();
}

void PageViewModel::open()
{
    if (m_opened || m_closed || !m_services)
        return;
    m_opened = true;
    opened();
}

void PageViewModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // A page that is gone has nothing to redraw.
    disconnect(m_stateConnection);
    closed();
}

AppController *PageViewModel::controller() const
{
    return m_services ? m_services->controller() : nullptr;
}

const AppState &PageViewModel::state() const
{
    static const AppState empty;
    const AppController *observed = controller();
    return observed ? observed->state() : empty;
}

AppStrings PageViewModel::strings() const
{
    return state().strings();
}
