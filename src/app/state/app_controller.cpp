/*
 * Owns the application state and hands each screen operation to one of three helpers: SessionLife
 * for sign-in and the session generation, BootstrapLoader for the bootstrap document and its
 * refreshes, and OrderOutbox for sending and queuing orders. The helpers reach back through the
 * StateOwner interface and the hooks given in the constructor. update replaces the state through
 * copyWith and emits stateChanged once per call. The few operations done here directly (ticket
 * mode, order lists, kiosk orders) record the session generation before awaiting the backend and
 * drop a result that arrives after the session changed.
 */
#include "state/app_controller.h"

#include "core/offline_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_read.h"

#include <QJsonArray>

#include <exception>

namespace {

// The list holds one order per array element, in array order, each read with its path (orders[0],
// orders[1], …) as its label.
QList<WaiterOrder> controllerOrdersFrom(const QJsonArray &answer)
{
    QList<WaiterOrder> orders;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        const QString path = QStringLiteral("orders[%1]").arg(i);
        const QJsonObject element = JsonRead::elementObject(answer.at(i), path);
        orders.append(JsonRead::nested(path, [&element] { return WaiterOrder::fromJson(element); }));
    }
    return orders;
}

} // namespace

// The hook lambdas capture this and touch m_sessionLife and m_outbox only when they are called, so
// m_bootstrap can name m_outbox even though m_outbox is built after it.
AppController::AppController(SessionStore &session, WaiterApi &api, OfflineStore &offline, const Clock &clock,
                             QObject *parent)
    : QObject(parent),
      m_session(session),
      m_api(api),
      m_offline(offline),
      m_clock(clock),
      m_sessionLife(*this, session, api,
                    {.loadBootstrap = [this] { return _loadBootstrap(); },
                     .loadCachedBootstrap = [this] { return _loadCachedBootstrap(); }}),
      m_bootstrap(*this, session, api, offline,
                  {.loadBootstrap = [this] { return _loadBootstrap(); },
                   .flushOwnOrders = [this] { return m_outbox.flushOwnOrders(); },
                   .unauthorized = [this](ApiException error) { return _handleUnauthorized(std::move(error)); },
                   .adoptStaff = [this](qint64 id) { return m_sessionLife.adoptStaff(id); },
                   .synchronised = [this] { emit reconnectionSynchronised(); }}),
      m_outbox(*this, session, api, offline, clock,
               {.unauthorized = [this](ApiException error) { return _handleUnauthorized(std::move(error)); }})
{
    // update calls setLanguage only when the locale changes, so the API gets the initial locale
    // ("fr" by default) here, once.
    m_api.setLanguage(m_state.locale);
}

void AppController::update(const AppStateChanges &changes)
{
    const QString locale = m_state.locale;
    m_state = m_state.copyWith(changes);
    if (m_state.locale != locale)
        m_api.setLanguage(m_state.locale);
    emit stateChanged();
}

void AppController::start()
{
    // Nobody awaits start-up: a failure that escapes it must still leave a usable screen.
    [](AppController *self) -> QCoro::Task<> {
        // The failure is kept and acted on after the try, so the phase check below sees the state
        // as _init left it.
        std::optional<QString> failure;
        try {
            co_await self->_init();
        } catch (const std::exception &error) {
            failure = self->failureMessage(error);
        }
        // Only a start still in Loading moves to Login with the message; if _init had already
        // reached Pairing, Login or Ready before throwing, that screen stays and the message is
        // dropped.
        if (failure && self->m_state.phase == AppPhase::Loading)
            self->update({.phase = AppPhase::Login, .error = failure});
    }(this);
}

QCoro::Task<> AppController::_init()
{
    co_await m_sessionLife.init();
}

QCoro::Task<> AppController::login(std::optional<QString> pin, std::optional<QString> email,
                                   std::optional<QString> password)
{
    co_await m_sessionLife.login(std::move(pin), std::move(email), std::move(password));
}

QCoro::Task<> AppController::logout()
{
    co_await m_sessionLife.logout();
}

QCoro::Task<> AppController::closeSession()
{
    co_await m_sessionLife.closeSession();
}

QCoro::Task<> AppController::changeTerminal()
{
    co_await m_sessionLife.changeTerminal();
}

QCoro::Task<> AppController::terminalPaired(std::optional<QString> clientName, QString terminalToken,
                                            std::optional<QString> terminalUuid)
{
    co_await m_sessionLife.terminalPaired(std::move(clientName), std::move(terminalToken), std::move(terminalUuid));
}

QCoro::Task<> AppController::_handleUnauthorized(ApiException error)
{
    co_await m_sessionLife.handleUnauthorized(std::move(error));
}

QCoro::Task<> AppController::setLocale(QString code)
{
    // The choice is stored before the state changes; if storing throws, the shown language and the
    // API's language stay as they were.
    co_await m_session.setLocale(code);
    update({.locale = code});
}

QCoro::Task<> AppController::setShowProductImages(bool value)
{
    co_await m_session.setShowProductImagesOverride(value);
    update({.showProductImages = value});
}

QCoro::Task<> AppController::setTicketNumberMode(QString mode)
{
    // The backend answers the mode it actually uses, and that answer, not the requested mode, is
    // stored and shown; the generation check after each await keeps a session that ended meanwhile
    // from storing or showing it.
    const quint64 generation = sessionGeneration();
    const QString effective = co_await m_api.updateTicketNumberMode(mode);
    if (!isCurrent(generation))
        co_return;
    co_await m_session.setTicketNumberMode(effective);
    if (!isCurrent(generation))
        co_return;
    update({.ticketNumberMode = effective});
}

// ---- The bootstrap document and its refreshes ----

QCoro::Task<> AppController::_loadBootstrap()
{
    co_await m_bootstrap.load();
}

QCoro::Task<bool> AppController::_loadCachedBootstrap()
{
    const bool applied = co_await m_bootstrap.loadCached();
    co_return applied;
}

QCoro::Task<> AppController::_applyBootstrap(QJsonObject document, bool online,
                                             std::optional<QList<WaiterMenu>> readMenus)
{
    co_await m_bootstrap.apply(std::move(document), online, std::move(readMenus));
}

QCoro::Task<> AppController::refresh()
{
    co_await m_bootstrap.refresh();
}

QCoro::Task<> AppController::refreshTables()
{
    co_await m_bootstrap.refreshTables();
}

QCoro::Task<> AppController::afterOrderSent()
{
    // After an order only the floor plan is polled, not the whole bootstrap document.
    co_await refreshTables();
}

QCoro::Task<> AppController::_syncAfterReconnect()
{
    co_await m_bootstrap.syncAfterReconnect();
}

// ---- Orders and the offline queue ----

QCoro::Task<WaiterOrder> AppController::sendOrder(QList<OrderRequestLine> items, QString note,
                                                  QString preparationPrintMode, std::optional<QString> serviceMode,
                                                  std::optional<qint64> tableId)
{
    const WaiterOrder order = co_await m_outbox.sendOrder(
        std::move(items), std::move(note), std::move(preparationPrintMode), std::move(serviceMode), tableId);
    co_return order;
}

QCoro::Task<WaiterOrder> AppController::_createOfflineOrder(QList<OrderRequestLine> items, QString note,
                                                            QString preparationPrintMode,
                                                            std::optional<QString> serviceMode,
                                                            std::optional<qint64> tableId, QString clientUuid,
                                                            QString localReference)
{
    const WaiterOrder order = co_await m_outbox.createOfflineOrder(
        std::move(items), std::move(note), std::move(preparationPrintMode), std::move(serviceMode), tableId,
        std::move(clientUuid), std::move(localReference));
    co_return order;
}

QList<WaiterTable> AppController::_withPendingOrders(QList<WaiterTable> tables, const QList<QJsonObject> &entries) const
{
    return m_outbox.withPendingOrders(std::move(tables), entries);
}

QCoro::Task<> AppController::_flushPendingOrders()
{
    co_await m_outbox.flushOwnOrders();
}

QCoro::Task<PendingPaymentOutcome> AppController::payPendingOrder(WaiterOrder order, QString paymentMethod)
{
    const PendingPaymentOutcome outcome = co_await m_outbox.payPendingOrder(std::move(order), std::move(paymentMethod));
    co_return outcome;
}

QCoro::Task<int> AppController::sendQueuedOrdersBeforeLeaving()
{
    const int left = co_await m_outbox.sendBeforeLeaving();
    co_return left;
}

QCoro::Task<QList<QueuedOrder::KeptOrder>> AppController::keptOrders()
{
    const QList<QueuedOrder::KeptOrder> kept = co_await m_outbox.keptOrders();
    co_return kept;
}

QCoro::Task<> AppController::sendKeptOrders()
{
    co_await m_outbox.sendKeptOrders();
}

QCoro::Task<int> AppController::discardKeptOrders()
{
    const int discarded = co_await m_outbox.discardKeptOrders();
    co_return discarded;
}

QCoro::Task<QSet<QString>> AppController::ordersSentFromQueue()
{
    const QSet<QString> sent = co_await m_outbox.ordersSentFromQueue();
    co_return sent;
}

QCoro::Task<QList<WaiterOrder>> AppController::fetchOrders(QString scope, std::optional<qint64> waiterId)
{
    // Offline, the backend is not asked: the list comes from the outbox's queued and cached
    // orders.
    if (!m_state.online) {
        QList<WaiterOrder> local = co_await m_outbox.offlineOrderList();
        co_return local;
    }
    const quint64 generation = sessionGeneration();
    std::optional<ApiException> failure;
    QJsonArray answer;
    try {
        answer = co_await m_api.orders(scope, waiterId);
    } catch (const ApiException &error) {
        failure = error;
    }
    // The list of a session that has ended is neither kept nor shown.
    if (!isCurrent(generation))
        co_return QList<WaiterOrder>{};
    // A status code of zero counts as no answer and falls back to the local list; any other code
    // is thrown. For example, 401 runs _handleUnauthorized and then throws, 500 throws at once,
    // and 0 returns the local list.
    if (failure) {
        if (failure->statusCode() == 401)
            co_await _handleUnauthorized(*failure);
        if (failure->statusCode())
            throw *failure;
        QList<WaiterOrder> local = co_await m_outbox.offlineOrderList();
        co_return local;
    }
    // A successful list is cached as ordered JSON before being returned, so a later fetch without
    // an answer can fall back on it.
    const QList<WaiterOrder> orders = controllerOrdersFrom(answer);
    QList<OrderedJson> cache;
    cache.reserve(orders.size());
    for (const WaiterOrder &order : orders)
        cache.append(order.toOrderedJson());
    co_await m_offline.cacheOrders(cache);
    co_return orders;
}

QCoro::Task<QList<WaiterOrder>> AppController::fetchKioskOrders()
{
    QList<WaiterOrder> orders;
    // Offline gives an empty list; online, backend failures reach the caller, with no generation
    // check.
    if (!m_state.online)
        co_return orders;
    const QJsonArray answer = co_await m_api.kioskOrders();
    orders = controllerOrdersFrom(answer);
    co_return orders;
}

QCoro::Task<WaiterOrder> AppController::confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId)
{
    // Unlike the other fetches, this makes no online check and no session generation check.
    const QJsonObject answer = co_await m_api.confirmKioskOrder(orderId, tableId);
    co_return WaiterOrder::fromJson(answer);
}
