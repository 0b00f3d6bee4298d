#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class UpdateEnvironment;

// What the update banner and the updates screen work with, published to QML as the context
// property "updates". The updates screen opens over the current page, under the banner:
//
//     updates.openScreen()   // e.g. from the profile tab's updates entry
//
// and closes with its back button (updates.closeScreen()).
class UpdateServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Update services are provided by the application")
    Q_PROPERTY(bool screenOpen READ screenOpen NOTIFY screenOpenChanged)

public:
    explicit UpdateServices(UpdateEnvironment &environment, QObject *parent = nullptr);

    [[nodiscard]] UpdateEnvironment *environment() const;
    [[nodiscard]] bool screenOpen() const { return m_screenOpen; }

    Q_INVOKABLE void openScreen();
    Q_INVOKABLE void closeScreen();

    // Creates services owned by the engine and publishes them as "updates".
    static UpdateServices *install(QQmlEngine &engine, UpdateEnvironment &environment);

signals:
    void screenOpenChanged();

private:
    QPointer<UpdateEnvironment> m_environment;
    bool m_screenOpen = false;
};
