#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppController;
class IntervalTimer;
class QQmlEngine;
class WaiterApi;

// What the screens' view-models work with: the controller, the backend client and the source
// of their timers. The application provides one to QML as the context property "screens";
// tests build their own with fakes.
class ScreenServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen services are provided by the application")
public:
    using TimerFactory = std::function<IntervalTimer *(QObject *parent)>;

    ScreenServices(AppController &controller, WaiterApi &api, QObject *parent = nullptr);

    [[nodiscard]] AppController *controller() const;
    [[nodiscard]] WaiterApi *api() const;

    // A new stopped timer owned by parent (a real one unless a factory was set).
    [[nodiscard]] IntervalTimer *createTimer(QObject *parent) const;
    void setTimerFactory(TimerFactory factory) { m_timerFactory = std::move(factory); }

    // Creates services owned by the engine and publishes them as "screens".
    static ScreenServices *install(QQmlEngine &engine, AppController &controller, WaiterApi &api);

private:
    QPointer<AppController> m_controller;
    QPointer<WaiterApi> m_api;
    TimerFactory m_timerFactory;
};
