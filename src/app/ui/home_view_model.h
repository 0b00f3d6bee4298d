#pragma once

#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QQmlParserStatus>
#include <QVariant>

#include <chrono>
#include <optional>

class IntervalTimer;

// The home screen's frame: title and online status, the offline banner and the permission
// strip, the selected tab, the 20-second refresh and the refresh when the program comes back
// to the foreground, and the opening of the order screen.
class HomeViewModel : public ScreenViewModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY appStateChanged)
    Q_PROPERTY(bool online READ online NOTIFY appStateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY appStateChanged)
    Q_PROPERTY(bool offlineBannerVisible READ offlineBannerVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool permissionStripVisible READ permissionStripVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY appStateChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE selectTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{20000};
    enum Tab { TablesTab = 0, OrdersTab = 1, ProfileTab = 2 };
    Q_ENUM(Tab)

    static constexpr auto kTakeAwayRefused =
        "Les commandes à emporter sont désactivées pour les serveurs. Activez-les dans l’espace client.";
    static constexpr auto kTableRequired = "Ce compte serveur doit choisir une table : activez le mode direct "
                                           "pour saisir une commande sans numéro de table.";

    explicit HomeViewModel(QObject *parent = nullptr);

    // The restaurant's name, or the application's title when none is known.
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool online() const { return state().online; }
    // "En ligne"; offline "Hors ligne", followed by " • N" while N orders wait to be sent.
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] bool offlineBannerVisible() const { return !state().online; }
    // A signed-in profile without the right to take orders (informs only).
    [[nodiscard]] bool permissionStripVisible() const;
    [[nodiscard]] bool refreshEnabled() const { return !state().busy; }
    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    // Selecting the orders tab also reloads the orders, silently.
    void selectTab(int tab);
    // The refresh button's reload is running.
    [[nodiscard]] bool refreshing() const { return m_refreshing; }

    // The refresh button: full reload, then the orders, silently, whatever the tab.
    Q_INVOKABLE void refresh();
    // The offline banner's retry: full reload.
    Q_INVOKABLE void retry();
    // Whether the order screen may open for this table (an id, or nothing), and service mode
    // ("takeaway" or empty). Without a table a profile may be refused; the reason is shown
    // as a message and the answer is false.
    Q_INVOKABLE bool openOrder(const QVariant &tableId, const QString &serviceMode);
    // The order screen has closed, however it closed.
    Q_INVOKABLE void orderScreenClosed();
    // The platform reports a change of the application state; becoming active again
    // refreshes the floor plan like a timer tick.
    void applicationStateChanged(Qt::ApplicationState applicationState);

    // Starts the refresh timer and listens for the return to the foreground; the page calls
    // it once when it is shown.
    Q_INVOKABLE void open();
    [[nodiscard]] bool timerRunning() const;

    void classBegin() override { }
    void componentComplete() override { open(); }

signals:
    void selectedTabChanged();
    void refreshingChanged();
    // The orders tab's lists are to be reloaded silently (after a refresh, on the timer while
    // that tab is selected, when it is selected, after an order screen closed).
    void ordersReloadRequested();

protected:
    void closed() override;
    // A new error of the signed-in screens (a failed refresh, session close or storage write)
    // is shown once, as a transient message.
    void stateChanged() override;

private:
    QCoro::Task<> _refresh();
    // The floor-plan poll of a timer tick or a return to the foreground (`_autoRefresh`), or
    // the one after an order screen closed, then the orders as the case asks.
    QCoro::Task<> _pollFloorPlan(bool afterOrderScreen);

    IntervalTimer *m_timer = nullptr;
    std::optional<QString> m_shownError;
    int m_selectedTab = TablesTab;
    bool m_opened = false;
    bool m_refreshing = false;
};
