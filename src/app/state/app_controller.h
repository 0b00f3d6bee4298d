#pragma once

#include "core/api_exception.h"
#include "core/async_mutex.h"
#include "models/waiter_order.h"
#include "state/app_state.h"
#include "state/queued_order.h"

#include <QCoro/QCoroTask>
#include <QHash>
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

// What became of a payment recorded for an order taken offline.
struct PendingPaymentOutcome
{
    // False when the order had already left the queue (a flush sent it): nothing was recorded,
    // and the payment is to be taken online for the sent order.
    bool recorded = true;
    // The backend's id of the sent order, when this terminal knows it.
    std::optional<qint64> sentOrderId;
};

// Owns the one application state. Screens call its operations; only it replaces the state,
// always through copyWith, and it signals every replacement once.
//
// Sessions: every way a session ends (sign-out, session close, change of terminal, rejected
// credentials) raises the session generation. An operation notes the generation it started in
// and, after every wait on the backend, drops its result before it touches the stores or the
// state when the generation has changed meanwhile: nothing of an ended session comes back.
class AppController : public QObject
{
    Q_OBJECT
public:
    // Thrown inside the controller when the session an operation started in ended while it
    // waited; the public operations drop it (or report it as their contract says).
    struct SessionEnded
    {
    };

    AppController(SessionStore &session, WaiterApi &api, OfflineStore &offline, const Clock &clock,
                  QObject *parent = nullptr);

    [[nodiscard]] const AppState &state() const { return m_state; }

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
    QCoro::Task<WaiterOrder> sendOrder(QList<QJsonObject> items, QString note, QString preparationPrintMode,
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
    void setAnswerBound(std::chrono::milliseconds bound) { m_answerBound = bound; }
    [[nodiscard]] std::chrono::milliseconds answerBound() const { return m_answerBound; }
    static constexpr std::chrono::milliseconds kAnswerBound{3000};
    QCoro::Task<QList<WaiterOrder>> fetchKioskOrders();
    QCoro::Task<WaiterOrder> confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId = std::nullopt);

    // Now and the terminal's time zone, as the screens show times.
    [[nodiscard]] const Clock &clock() const { return m_clock; }

    // Completes when the start-up decision has been made (tests and tools).
    QCoro::Task<> _init();

    static constexpr auto kInvalidLoginAnswer = "Réponse de connexion invalide.";
    static constexpr auto kInvalidBootstrap = "Réponse du serveur invalide.";
    static constexpr auto kUnknownOfflineOrder = "Commande hors ligne inconnue.";

    // The text shown for a failure that is not the backend's (a file or the secure store that
    // failed), in the current language.
    [[nodiscard]] QString failureMessage(const std::exception &error) const;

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

    // Sends the queued orders, oldest first. Flushes never overlap: a flush asked for while
    // one runs starts when that one has ended, and reads the queue afresh. Each entry is read
    // again just before it is sent; the flush stops quietly when the session ends. Removals of
    // sent entries reach the disk in batches (at the latest when the flush ends): after a crash
    // an order the backend has may be sent again (its client uuid deduplicates it), never lost.
    QCoro::Task<> _flushPendingOrders();
    // Which entries a flush sends: the signed-in staff member's, or (a manager's choice) those
    // kept for the others.
    enum class QueueScope { OwnOrders, KeptOrders };
    QCoro::Task<> _flushEntries(QueueScope scope);
    QCoro::Task<> _syncAfterReconnect();
    QCoro::Task<WaiterOrder> _createOfflineOrder(QList<QJsonObject> items, QString note,
                                                 QString preparationPrintMode, std::optional<QString> serviceMode,
                                                 std::optional<qint64> tableId, QString clientUuid,
                                                 QString localReference);
    // The tables with the queued orders of the current staff member laid over them.
    [[nodiscard]] QList<WaiterTable> _withPendingOrders(QList<WaiterTable> tables,
                                                        const QList<QJsonObject> &entries) const;

    void update(const AppStateChanges &changes);
    [[nodiscard]] SessionStore &session() const { return m_session; }
    [[nodiscard]] WaiterApi &api() const { return m_api; }
    [[nodiscard]] OfflineStore &offlineStore() const { return m_offline; }

private:
    // The session generation (see the class comment).
    void endSession() { ++m_sessionGeneration; }
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == m_sessionGeneration; }
    // Throws SessionEnded when the session of `generation` has ended.
    void ensureSession(quint64 generation) const;
    // Ends the session on this terminal: raises the generation, discards the queue and removes
    // the staff credentials. False when another end of session overtook it meanwhile.
    QCoro::Task<bool> signOutLocally();

    QCoro::Task<> _flushQueue(quint64 generation, QueueScope scope);
    QCoro::Task<> _sendQueue(quint64 generation, QueueScope scope);
    // An order whose answer came after the bound: its queue entry is settled once it is queued.
    void _settleLateOrder(QString clientUuid, QJsonObject order);
    QCoro::Task<> _settleQueuedOrder(QString clientUuid, QJsonObject order);
    // The staff member signed in: the profile's id, or before the document names it, the id
    // of the sign-in.
    [[nodiscard]] std::optional<qint64> _staffId() const;
    QCoro::Task<> _sendPendingOrder(QJsonObject entry, QString clientUuid, QString receiptPrintMode,
                                    quint64 generation);
    void _mergePendingOrderIntoState(const WaiterOrder &order);
    QCoro::Task<QList<WaiterOrder>> _offlineOrderList();
    [[nodiscard]] QList<OrderLine> _priceLines(const QList<QJsonObject> &items) const;
    [[nodiscard]] qint64 _nextLocalId();
    [[nodiscard]] static QString _uuidV4();

    SessionStore &m_session;
    WaiterApi &m_api;
    OfflineStore &m_offline;
    const Clock &m_clock;
    AppState m_state;
    AsyncMutex m_flushMutex;
    qint64 m_lastLocalId = 0; // local ids only go down, also within one millisecond
    quint64 m_sessionGeneration = 0;
    // The backend's id of every order a flush of this run sent, by client uuid.
    QHash<QString, qint64> m_sentOrders;
    std::chrono::milliseconds m_answerBound = kAnswerBound;
    std::optional<qint64> m_staffId;
    struct LateOrder
    {
        bool queued = false; // its entry is in the queue
        std::optional<QJsonObject> answer; // came while it was being queued
    };
    QHash<QString, LateOrder> m_lateOrders;
};
