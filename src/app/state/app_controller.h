#pragma once

#include "core/api_exception.h"
#include "models/waiter_order.h"
#include "state/app_state.h"
#include "state/bootstrap_loader.h"
#include "state/order_outbox.h"
#include "state/queued_order.h"
#include "state/session_life.h"
#include "state/state_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <optional>

class Clock;
class OfflineStore;
class SessionStore;
class WaiterApi;

// Owns the one application state. Screens call its operations; only it replaces the state,
// always through copyWith, and it signals every replacement once. The work is done by one
// helper per duty, which sees the controller only as the state's owner (StateOwner): the
// session's life (SessionLife, which keeps the session generation), the bootstrap document and
// its refreshes (BootstrapLoader), and the orders on their way to the backend (OrderOutbox).
class AppController : public QObject, private StateOwner
{
    Q_OBJECT
public:
    using SessionEnded = ::SessionEnded;

    AppController(SessionStore &session, WaiterApi &api, OfflineStore &offline, const Clock &clock,
                  QObject *parent = nullptr);

    [[nodiscard]] const AppState &state() const override { return m_state; }

    // Starts the start-up decision without waiting for it (the state begins in `loading`).
    void start();

    QCoro::Task<> login(std::optional<QString> pin, std::optional<QString> email = std::nullopt,
                        std::optional<QString> password = std::nullopt);
    QCoro::Task<> logout();
    QCoro::Task<> closeSession();
    QCoro::Task<> changeTerminal();
    QCoro::Task<> terminalPaired(std::optional<QString> clientName, QString terminalToken,
                                 std::optional<QString> terminalUuid);
    QCoro::Task<> setLocale(QString code);
    QCoro::Task<> setShowProductImages(bool value);
    // Backend failures reach the caller; nothing changes then.
    QCoro::Task<> setTicketNumberMode(QString mode);

    // Reloads the whole bootstrap document (after sending the queued orders); does nothing
    // while busy or before the home screen.
    QCoro::Task<> refresh();
    // Polls the floor plan; the first success after a period offline starts the reconnection
    // synchronisation without waiting for it.
    QCoro::Task<> refreshTables();
    QCoro::Task<> afterOrderSent();

    // Sends an order, or builds and queues it locally when the backend gives no answer within
    // the answer bound (or the terminal is offline). A request that answers after the bound
    // settles the queue entry (its client uuid lets the backend recognise a later send). Items
    // are objects with `item_id`, `quantity` and `options`.
    QCoro::Task<WaiterOrder> sendOrder(QList<OrderRequestLine> items, QString note, QString preparationPrintMode,
                                       std::optional<QString> serviceMode = std::nullopt,
                                       std::optional<qint64> tableId = std::nullopt);
    // Records the payment of an order that is still queued; the next flush sends it. When a
    // flush has already sent the order, nothing is recorded and the outcome says so, with the
    // backend's id of the order when this terminal learnt it.
    // Virtual so that tests of the payment sheet can answer every outcome.
    virtual QCoro::Task<PendingPaymentOutcome> payPendingOrder(WaiterOrder order, QString paymentMethod);
    // The backend's order list, or, without an answer, the queued (with their lines) and then
    // the cached orders.
    QCoro::Task<QList<WaiterOrder>> fetchOrders(QString scope, std::optional<qint64> waiterId = std::nullopt);

    // Before the staff member leaves (sign-out, close of the session): tries to send their
    // queued orders under the current session, for the answer bound at most, and answers how
    // many of theirs are still queued.
    QCoro::Task<int> sendQueuedOrdersBeforeLeaving();
    // The orders queued by other staff members (or by nobody an entry names), kept on this
    // terminal for them.
    QCoro::Task<QList<QueuedOrder::KeptOrder>> keptOrders();
    // A manager's choices for the kept orders: send them under the manager's own session, or
    // discard them (answers how many). Nothing for other profiles.
    QCoro::Task<> sendKeptOrders();
    QCoro::Task<int> discardKeptOrders();
    // The client uuids of the orders this terminal queued and later sent (their tickets carry
    // the local reference).
    QCoro::Task<QSet<QString>> ordersSentFromQueue();

    // How long sending an order (and paying a queued one) waits for the backend's answer.
    void setAnswerBound(std::chrono::milliseconds bound) { m_outbox.setAnswerBound(bound); }
    [[nodiscard]] std::chrono::milliseconds answerBound() const { return m_outbox.answerBound(); }
    static constexpr std::chrono::milliseconds kAnswerBound = OrderOutbox::kAnswerBound;
    QCoro::Task<QList<WaiterOrder>> fetchKioskOrders();
    QCoro::Task<WaiterOrder> confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId = std::nullopt);

    // Now and the terminal's time zone, as the screens show times.
    [[nodiscard]] const Clock &clock() const { return m_clock; }

    // Completes when the start-up decision has been made (tests and tools).
    QCoro::Task<> _init();

    static constexpr auto kInvalidLoginAnswer = SessionLife::kInvalidLoginAnswer;
    static constexpr auto kInvalidBootstrap = StateOwner::kInvalidBootstrap;
    static constexpr auto kUnknownOfflineOrder = OrderOutbox::kUnknownOfflineOrder;

    // The text shown for a failure that is not the backend's (a file or the secure store that
    // failed), in the current language.
    [[nodiscard]] QString failureMessage(const std::exception &error) const
    {
        return StateOwner::failureMessage(error);
    }

signals:
    void stateChanged();
    // The background synchronisation after a reconnection has ended (whatever its outcome):
    // the queued orders that could be sent are on the backend now.
    void reconnectionSynchronised();

protected:
    // Loading and applying the restaurant's bootstrap document. Failures reach the caller.
    virtual QCoro::Task<> _loadBootstrap();
    // True when a stored copy of the document was applied (offline start).
    virtual QCoro::Task<bool> _loadCachedBootstrap();

    // Throws SessionEnded (and has stopped writing) when the session ends while it runs.
    // `readMenus`: the document's menus already read as records (the document then has none).
    QCoro::Task<> _applyBootstrap(QJsonObject document, bool online,
                                  std::optional<QList<WaiterMenu>> readMenus = std::nullopt);
    QCoro::Task<> _handleUnauthorized(ApiException error);

    // Sends the queued orders of the staff member signed in (OrderOutbox::flushOwnOrders).
    QCoro::Task<> _flushPendingOrders();
    QCoro::Task<> _syncAfterReconnect();
    QCoro::Task<WaiterOrder> _createOfflineOrder(QList<OrderRequestLine> items, QString note,
                                                 QString preparationPrintMode, std::optional<QString> serviceMode,
                                                 std::optional<qint64> tableId, QString clientUuid,
                                                 QString localReference);
    // The tables with the queued orders of the current staff member laid over them.
    [[nodiscard]] QList<WaiterTable> _withPendingOrders(QList<WaiterTable> tables,
                                                        const QList<QJsonObject> &entries) const;

    void update(const AppStateChanges &changes) override;
    [[nodiscard]] SessionStore &session() const { return m_session; }
    [[nodiscard]] WaiterApi &api() const { return m_api; }
    [[nodiscard]] OfflineStore &offlineStore() const { return m_offline; }

private:
    [[nodiscard]] quint64 sessionGeneration() const override { return m_sessionLife.generation(); }
    [[nodiscard]] std::optional<qint64> staffId() const override { return m_sessionLife.staffId(); }

    SessionStore &m_session;
    WaiterApi &m_api;
    OfflineStore &m_offline;
    const Clock &m_clock;
    AppState m_state;
    SessionLife m_sessionLife;
    BootstrapLoader m_bootstrap;
    OrderOutbox m_outbox;
};
