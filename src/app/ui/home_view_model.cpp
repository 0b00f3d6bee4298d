/*
 * Drives the home screen's frame. open(), called from componentComplete, creates a timer through
 * the services that polls the floor plan every kRefreshPeriod and listens for the return to the
 * foreground; closed() stops both. The refresh button and the polls await the AppController, then
 * ask for a silent orders reload through ordersReloadRequested. stateChanged shows each new state
 * error once. openOrder checks the waiter's rights before an order screen without a table opens.
 */
#include "ui/home_view_model.h"

#include "core/interval_timer.h"
#include "state/app_controller.h"

#include <QGuiApplication>

HomeViewModel::HomeViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

QString HomeViewModel::title() const
{
    const AppState &current = state();
    // An empty restaurant name counts as no name.
    if (current.restaurant && !current.restaurant->name.isEmpty())
        return current.restaurant->name;
    return strings().appTitle();
}

void HomeViewModel::stateChanged()
{
    const std::optional<QString> &error = state().error;
    // Compared with the last error seen, so the same error is not repeated on every state change.
    // A cleared error resets this, so a later identical error shows again.
    if (error == m_shownError)
        return;
    m_shownError = error;
    // An empty error, or one arriving after close, is remembered but not shown.
    if (error && !error->isEmpty() && !isClosed())
        showMessage(*error);
}

QString HomeViewModel::statusText() const
{
    return connectionText();
}

bool HomeViewModel::permissionStripVisible() const
{
    const AppState &current = state();
    // With no waiter profile the strip stays hidden.
    return current.waiter && !current.waiter->canTakeOrders();
}

void HomeViewModel::selectTab(int tab)
{
    // Values outside the three tabs are ignored.
    if (tab < TablesTab || tab > ProfileTab)
        return;
    if (tab != m_selectedTab) {
        m_selectedTab = tab;
        emit selectedTabChanged();
    }
    // The reload fires even when the orders tab was already selected, so selecting it again
    // reloads.
    if (tab == OrdersTab)
        emit ordersReloadRequested();
}

void HomeViewModel::open()
{
    // Runs once. Without services nothing starts and m_opened stays false, so a later call can
    // still start the timer.
    if (m_opened || isClosed() || !services())
        return;
    m_opened = true;
    m_timer = services()->createTimer(this);
    // A tick polls the floor plan only, not the full reload of the refresh button.
    connect(m_timer, &IntervalTimer::tick, this, [this] { _pollFloorPlan(false); });
    m_timer->start(kRefreshPeriod);
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState applicationState) { applicationStateChanged(applicationState); });
    }
}

bool HomeViewModel::timerRunning() const
{
    return m_timer && m_timer->isActive();
}

void HomeViewModel::closed()
{
    if (m_timer)
        m_timer->stop();
    // Removes every connection from the application object to this screen, the foreground listener
    // included.
    if (qGuiApp)
        disconnect(qGuiApp, nullptr, this, nullptr);
}

void HomeViewModel::applicationStateChanged(Qt::ApplicationState applicationState)
{
    // A return to the foreground before open() or after close triggers nothing.
    if (applicationState == Qt::ApplicationActive && m_opened && !isClosed())
        _pollFloorPlan(false);
}

void HomeViewModel::refresh()
{
    // refreshEnabled is false while the state is busy, so a press during a reload is ignored.
    if (!refreshEnabled() || isClosed() || !controller())
        return;
    _refresh();
}

void HomeViewModel::retry()
{
    // Unlike refresh(), retry skips the busy check and the refreshing flag and starts the
    // controller's reload directly.
    if (AppController *target = controller(); target && !isClosed())
        target->refresh();
}

bool HomeViewModel::openOrder(const QVariant &tableId, const QString &serviceMode)
{
    if (isClosed())
        return false;
    // A null or invalid QVariant means no table.
    const bool withTable = tableId.isValid() && !tableId.isNull();
    const AppState &current = state();
    // Without a table, takeaway needs canTakeAway and any other mode needs canOrderWithoutTable.
    // Without a waiter profile neither is checked.
    if (!withTable && current.waiter) {
        if (serviceMode == QLatin1String("takeaway") && !current.waiter->canTakeAway) {
            showMessage(QString::fromUtf8(kTakeAwayRefused));
            return false;
        }
        if (serviceMode != QLatin1String("takeaway") && !current.waiter->canOrderWithoutTable) {
            showMessage(QString::fromUtf8(kTableRequired));
            return false;
        }
    }
    return true;
}

void HomeViewModel::orderScreenClosed()
{
    if (!isClosed())
        _pollFloorPlan(true);
}

QCoro::Task<> HomeViewModel::_refresh()
{
    const QPointer<HomeViewModel> self(this);
    AppController *target = controller();
    m_refreshing = true;
    emit refreshingChanged();
    try {
        co_await target->refresh();
    } catch (const std::exception &) {
        // The controller reports its failures through the state.
    }
    // The screen may be destroyed during the reload; afterwards a closed screen is left as is.
    if (!self || self->isClosed())
        co_return;
    m_refreshing = false;
    emit refreshingChanged();
    emit ordersReloadRequested();
}

QCoro::Task<> HomeViewModel::_pollFloorPlan(bool afterOrderScreen)
{
    const QPointer<HomeViewModel> self(this);
    AppController *target = controller();
    if (!target)
        co_return;
    try {
        // After an order screen the controller's afterOrderSent runs in place of the plain table
        // refresh.
        if (afterOrderScreen)
            co_await target->afterOrderSent();
        else
            co_await target->refreshTables();
    } catch (const std::exception &) {
        // The controller reports its failures through the state.
    }
    if (!self || self->isClosed())
        co_return;
    // After an order screen the orders follow whatever the tab; a tick reloads them only
    // while their tab is shown.
    if (afterOrderScreen || m_selectedTab == OrdersTab)
        emit ordersReloadRequested();
}
