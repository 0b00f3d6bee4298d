#pragma once

#include "update/update_app_config.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Clock;
class IntervalTimer;
class UpdateLauncher;
class UpdateService;

// What the update gate and the updates screen work with: a maker of update services (one per
// operation), the launcher that hands files to the installer, the clock, the source of timers,
// and the news that the program came back to the foreground. The application makes one for
// the whole run; tests make theirs with fakes.
class UpdateEnvironment : public QObject
{
    Q_OBJECT
public:
    using ServiceFactory = std::function<std::unique_ptr<UpdateService>()>;
    using TimerFactory = std::function<IntervalTimer *(QObject *parent)>;

    UpdateEnvironment(ServiceFactory services, UpdateLauncher &launcher, const Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] std::unique_ptr<UpdateService> createService() const;
    [[nodiscard]] UpdateLauncher &launcher() const { return m_launcher; }
    [[nodiscard]] const Clock &clock() const { return m_clock; }
    [[nodiscard]] UpdateAppConfig config() const { return m_config; }

    // A new stopped timer owned by parent (a real one unless a factory was set).
    [[nodiscard]] IntervalTimer *createTimer(QObject *parent) const;
    void setTimerFactory(TimerFactory factory) { m_timers = std::move(factory); }

    // Follows the application's state: a return to the active state announces the foreground.
    void followApplicationState();

signals:
    // The program came back to the foreground.
    void foregroundReturned();

private:
    ServiceFactory m_services;
    UpdateLauncher &m_launcher;
    const Clock &m_clock;
    UpdateAppConfig m_config;
    TimerFactory m_timers;
};
