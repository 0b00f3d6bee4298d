#pragma once

#include "i18n/app_strings.h"
#include "printing/print_queue_routing.h"
#include "state/app_state.h"
#include "ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppController;

// What every screen's view-model shares: the services it works with, the application state it
// observes, its transient messages, and the "closed" flag that drops results arriving after
// the screen went away.
class ScreenViewModel : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ScreenServices *services READ services WRITE setServices NOTIFY servicesChanged)

public:
    // How long a transient message stays when the design names no duration.
    static constexpr int kMessageMs = 4000;

    explicit ScreenViewModel(QObject *parent = nullptr);

    [[nodiscard]] ScreenServices *services() const { return m_services; }
    void setServices(ScreenServices *services);

    [[nodiscard]] bool isClosed() const { return m_closed; }
    // The screen is gone: results that arrive later are dropped.
    Q_INVOKABLE void close();

signals:
    void servicesChanged();
    // Anything read from the application state may have changed.
    void appStateChanged();
    // A transient message at the bottom of the screen.
    void message(const QString &text, int durationMs);

protected:
    [[nodiscard]] AppController *controller() const;
    // The controller's state, or an empty state before services are set.
    [[nodiscard]] const AppState &state() const;
    [[nodiscard]] AppStrings strings() const { return state().strings(); }
    [[nodiscard]] QString language() const { return state().locale; }
    // An amount in the restaurant's currency ("MAD" without a restaurant).
    [[nodiscard]] QString money(double amount) const;
    // An amount inside a text of the current language: kept left to right in Arabic lines.
    [[nodiscard]] QString moneyInText(double amount) const;
    // "En ligne"; offline "Hors ligne", followed by " • N" while N orders wait to be sent.
    [[nodiscard]] QString connectionText() const;
    void showMessage(const QString &text, int durationMs = kMessageMs);
    // Whether the signed-in staff member may do what is asked, by the right `allows` reads from
    // the profile; a refusal shows "Vous n'avez pas les droits nécessaires.". Nobody signed in
    // is no refusal. Checked where an action runs, whatever showed its button.
    [[nodiscard]] bool permitted(const std::function<bool(const WaiterProfile &)> &allows);
    // Messages of the print routing, dropped once this screen is closed or gone.
    [[nodiscard]] PrintQueueRouting::MessageSink messageSink();

    // Called after the services changed and after every change of the application state.
    virtual void stateChanged() { }
    virtual void closed() { }

private:
    QPointer<ScreenServices> m_services;
    QMetaObject::Connection m_stateConnection;
    bool m_closed = false;
};
