/*
 * Hands out update services and timers through factories set by the owner, and turns the
 * application's state changes into one foregroundReturned signal per return.
 */
#include "update/update_environment.h"

#include "core/interval_timer.h"
#include "update/update_service.h"

#include <QGuiApplication>

UpdateEnvironment::UpdateEnvironment(ServiceFactory services, UpdateLauncher &launcher, const Clock &clock,
                                     QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_launcher(launcher), m_clock(clock)
{ }

std::unique_ptr<UpdateService> UpdateEnvironment::createService() const
{
    return m_services();
}

IntervalTimer *UpdateEnvironment::createTimer(QObject *parent) const
{
    if (m_timers)
        return m_timers(parent);
    return new IntervalTimer(parent);
}

void UpdateEnvironment::followApplicationState()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a GUI application, as under a plain core application, nothing is followed.
    if (!application)
        return;
    // The previous state lives in a shared pointer the lambda copies, so it persists between
    // calls; only a change from a non-active state to active emits, so repeated active reports
    // emit once.
    auto previous = std::make_shared<Qt::ApplicationState>(QGuiApplication::applicationState());
    connect(application, &QGuiApplication::applicationStateChanged, this, [this, previous](Qt::ApplicationState state) {
        const bool returned = state == Qt::ApplicationActive && *previous != Qt::ApplicationActive;
        *previous = state;
        if (returned)
            emit foregroundReturned();
    });
}
