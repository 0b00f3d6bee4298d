/*
 * Holds the update environment for QML, plus the screenOpen flag that the updates screen follows.
 * openScreen and closeScreen emit only on a real change. install makes the engine the instance's
 * parent and publishes the instance as a root context property.
 */
#include "ui/update_services.h"

#include "update/update_environment.h"

#include <QQmlContext>
#include <QQmlEngine>

UpdateServices::UpdateServices(UpdateEnvironment &environment, QObject *parent)
    : QObject(parent), m_environment(&environment)
{ }

UpdateEnvironment *UpdateServices::environment() const
{
    return m_environment;
}

void UpdateServices::openScreen()
{
    if (m_screenOpen)
        return;
    m_screenOpen = true;
    emit screenOpenChanged();
}

void UpdateServices::closeScreen()
{
    if (!m_screenOpen)
        return;
    m_screenOpen = false;
    emit screenOpenChanged();
}

UpdateServices *UpdateServices::install(QQmlEngine &engine, UpdateEnvironment &environment)
{
    auto *services = new UpdateServices(environment, &engine);
    engine.rootContext()->setContextProperty(QStringLiteral("updates"), services);
    return services;
}
