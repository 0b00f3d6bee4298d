#pragma once

#include "i18n/app_strings.h"
#include "ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppController;
struct AppState;

// What the view-models of the printing and settings pages share: the services they work with,
// the application state they observe, their transient messages, the opening once the page is
// complete, and the "closed" flag that drops results arriving after the page went away.
class PageViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(ScreenServices *services READ services WRITE setServices NOTIFY servicesChanged)

public:
    // How long a transient message stays.
    static constexpr int kMessageMs = 4000;

    explicit PageViewModel(QObject *parent = nullptr);

    [[nodiscard]] ScreenServices *services() const { return m_services; }
    void setServices(ScreenServices *services);

    // Runs the page's first work (loading) once; QML calls it when the page is complete.
    Q_INVOKABLE void open();
    [[nodiscard]] bool isOpened() const { return m_opened; }
    // The page is gone: results that arrive later are dropped.
    Q_INVOKABLE void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }

    void classBegin() override {}
    void componentComplete() override { open(); }

signals:
    void servicesChanged();
    // Anything read from the application state may have changed.
    void appStateChanged();
    // A transient message at the bottom of the window.
    void message(const QString &text, int durationMs);

protected:
    [[nodiscard]] AppController *controller() const;
    // The controller's state, or an empty state before services are set.
    [[nodiscard]] const AppState &state() const;
    [[nodiscard]] AppStrings strings() const;
    void showMessage(const QString &text) { emit message(text, kMessageMs); }

    // The page's first work, once services are set.
    virtual void opened() {}
    virtual void closed() {}

private:
    QPointer<ScreenServices> m_services;
    QMetaObject::Connection m_stateConnection;
    bool m_opened = false;
    bool m_closed = false;
};
