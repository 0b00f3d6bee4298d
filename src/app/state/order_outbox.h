#pragma once

#include "core/api_exception.h"
#include "core/async_mutex.h"
#include "models/waiter_order.h"
#include "state/queued_order.h"
#include "state/state_owner.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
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

// The orders on their way to the backend: sent within the answer bound, or queued and printed
// here when no answer comes; the queued orders flushed, paid while queued, and kept for the
// staff member who took them.
class OrderOutbox : public QObject
{
public:
    // What the outbox asks of the rest of the terminal.
    struct Hooks
    {
        // The reaction to rejected credentials.
        std::function<QCoro::Task<>(ApiException)> unauthorized;
    };

    OrderOutbox(StateOwner &owner, SessionStore &session, WaiterApi &api, OfflineStore &offline, const Clock &clock,
                Hooks hooks, QObject *parent = nullptr);

    // Sends an order, or builds and queues it locally when the backend gives no answer within
    // the answer bound (or the terminal is offline). A request that answers after the bound
    // settles the queue entry (its client uuid lets the backend recognise a later send).
    QCoro::Task<WaiterOrder> sendOrder(QList<OrderRequestLine> items, QString note, QString preparationPrintMode,
                                       std::optional<QString> serviceMode, std::optional<qint64> tableId);
    // Builds the order locally, queues it and shows it on its table.
    QCoro::Task<WaiterOrder> createOfflineOrder(QList<OrderRequestLine> items, QString note,
                                                QString preparationPrintMode, std::optional<QString> serviceMode,
                                                std::optional<qint64> tableId, QString clientUuid,
                                                QString localReference);
    // Records the payment of an order that is still queued; the next flush sends it.
    QCoro::Task<PendingPaymentOutcome> payPendingOrder(WaiterOrder order, QString paymentMethod);

    // Sends the queued orders of the staff member signed in, oldest first. Flushes never
    // overlap: a flush asked for while one runs starts when that one has ended, and reads the
    // queue afresh. Each entry is read again just before it is sent; the flush stops quietly
    // when the session ends. Removals of sent entries reach the disk in batches (at the latest
    // when the flush ends): after a crash an order the backend has may be sent again (its
    // client uuid deduplicates it), never lost.
    QCoro::Task<> flushOwnOrders();
    // Tries to send the staff member's queued orders for the answer bound at most, and answers
    // how many of theirs are still queued.
    QCoro::Task<int> sendBeforeLeaving();
    QCoro::Task<QList<QueuedOrder::KeptOrder>> keptOrders();
    // A manager's choices for the orders kept for others; nothing for other profiles.
    QCoro::Task<> sendKeptOrders();
    QCoro::Task<int> discardKeptOrders();
    QCoro::Task<QSet<QString>> ordersSentFromQueue();
    // The queued orders (with their lines), then the cached ones.
    QCoro::Task<QList<WaiterOrder>> offlineOrderList();

    // The tables with the queued orders of the current staff member laid over them.
    [[nodiscard]] QList<WaiterTable> withPendingOrders(QList<WaiterTable> tables,
                                                       const QList<QJsonObject> &entries) const;

    void setAnswerBound(std::chrono::milliseconds bound) { m_answerBound = bound; }
    [[nodiscard]] std::chrono::milliseconds answerBound() const { return m_answerBound; }
    static constexpr std::chrono::milliseconds kAnswerBound{3000};
    static constexpr auto kUnknownOfflineOrder = "Commande hors ligne inconnue.";

private:
    enum class QueueScope { OwnOrders, KeptOrders };
    QCoro::Task<> flushEntries(QueueScope scope);
    QCoro::Task<> flushQueue(quint64 generation, QueueScope scope);
    QCoro::Task<> sendQueue(quint64 generation, QueueScope scope);
    QCoro::Task<> sendPendingOrder(QJsonObject entry, QString clientUuid, QString receiptPrintMode, quint64 generation);
    // An order whose answer came after the bound: its queue entry is settled once it is queued.
    void settleLateOrder(QString clientUuid, QJsonObject order);
    QCoro::Task<> settleQueuedOrder(QString clientUuid, QJsonObject order);
    void mergePendingOrderIntoState(const WaiterOrder &order);
    [[nodiscard]] QList<OrderLine> priceLines(const QList<OrderRequestLine> &items) const;
    [[nodiscard]] qint64 nextLocalId();

    StateOwner &m_owner;
    SessionStore &m_session;
    WaiterApi &m_api;
    OfflineStore &m_offline;
    const Clock &m_clock;
    Hooks m_hooks;
    AsyncMutex m_flushMutex;
    qint64 m_lastLocalId = 0; // local ids only go down, also within one millisecond
    // The backend's id of every order a flush of this run sent, by client uuid.
    QHash<QString, qint64> m_sentOrders;
    std::chrono::milliseconds m_answerBound = kAnswerBound;
    struct LateOrder
    {
        bool queued = false;               // its entry is in the queue
        std::optional<QJsonObject> answer; // came while it was being queued
    };
    QHash<QString, LateOrder> m_lateOrders;
};
