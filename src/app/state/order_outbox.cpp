#include "state/order_outbox.h"

#include "core/answer_within.h"
#include "core/clock.h"
#include "core/offline_store.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_read.h"
#include "state/local_pricing.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <exception>

using namespace QueuedOrder;

namespace {

// Deferred removals of sent orders are written at least this often while a flush runs, and never
// in more than a twentieth of its time: a crash sends again at most the orders of that interval.
constexpr qint64 kOutboxCommitIntervalMs = 1000;
constexpr qint64 kOutboxCommitCostShare = 20;

std::optional<qint64> outboxProfileId(const AppState &state)
{
    if (!state.waiter)
        return std::nullopt;
    return state.waiter->id;
}

// A queued entry whose lines do not all read (a damaged queue file) is refused here as the
// backend refuses an order it cannot take: it stays in the queue with this error, never sent in part.
ApiException unreadableOutboxEntry()
{
    return ApiException(QStringLiteral("Commande illisible dans la file : une ligne ne se lit pas."),
                        QStringLiteral("unreadable_entry"), 422);
}

std::optional<QString> outboxTableNameOf(const QList<WaiterTable> &tables, const std::optional<qint64> &tableId)
{
    if (!tableId)
        return std::nullopt;
    for (const WaiterTable &table : tables) {
        if (table.id == *tableId)
            return table.name;
    }
    return std::nullopt;
}

ApiException outboxUnreachable()
{
    return ApiException(QString::fromUtf8(ApiException::kUnreachableMessage));
}

} // namespace

OrderOutbox::OrderOutbox(StateOwner &owner, SessionStore &session, WaiterApi &api, OfflineStore &offline,
                         const Clock &clock, Hooks hooks, QObject *parent)
    : QObject(parent),
      m_owner(owner),
      m_session(session),
      m_api(api),
      m_offline(offline),
      m_clock(clock),
      m_hooks(std::move(hooks))
{ }

qint64 OrderOutbox::nextLocalId()
{
    // The clock counts milliseconds: two orders within one would otherwise share an id.
    const qint64 fromClock = -m_clock.now().toMSecsSinceEpoch() * 1000;
    m_lastLocalId = m_lastLocalId == 0 ? fromClock : std::min(fromClock, m_lastLocalId - 1);
    return m_lastLocalId;
}

QCoro::Task<WaiterOrder> OrderOutbox::sendOrder(QList<OrderRequestLine> items, QString note,
                                                QString preparationPrintMode, std::optional<QString> serviceMode,
                                                std::optional<qint64> tableId)
{
    const quint64 generation = m_owner.sessionGeneration();
    const QString reference = co_await m_session.nextLocalReference();
    const QString clientUuid = newClientUuid();
    // Nothing is sent or queued for a session that ended meanwhile (its screen is gone).
    if (!m_owner.isCurrent(generation))
        throw outboxUnreachable();
    std::optional<ApiException> failure;
    if (m_owner.state().online) {
        const QDateTime now = m_clock.now();
        const QString mode = serviceMode.value_or(QString());
        // The waiter waits for the backend a moment at most; past it the order is queued and
        // printed here, and an answer that comes later settles the queue entry.
        const QPointer<OrderOutbox> self(this);
        const auto lateAnswer = [self, clientUuid](QJsonObject order) {
            if (self)
                self->settleLateOrder(clientUuid, order);
        };
        try {
            QCoro::Task<QJsonObject> call =
                m_api.createOrder(clientUuid, items, reference, note, now, preparationPrintMode, mode, tableId);
            const std::optional<QJsonObject> answer = co_await answerWithin(std::move(call), m_answerBound, lateAnswer);
            if (answer)
                co_return WaiterOrder::fromJson(*answer);
            m_lateOrders.insert(clientUuid, LateOrder{});
            failure = outboxUnreachable();
        } catch (const ApiException &error) {
            failure = error;
        }
        if (!m_owner.isCurrent(generation))
            throw *failure;
        if (failure->statusCode() == 401)
            co_await m_hooks.unauthorized(*failure);
        if (failure->statusCode())
            throw *failure;
    }
    // Offline, or no answer: the order may or may not have arrived; the same client uuid lets
    // the backend recognise it when the queue sends it again.
    bool ended = false;
    WaiterOrder local;
    try {
        local =
            co_await createOfflineOrder(items, note, preparationPrintMode, serviceMode, tableId, clientUuid, reference);
    } catch (const SessionEnded &) {
        ended = true;
    }
    // An answer that came while the order was being queued settles the entry now.
    if (const auto late = m_lateOrders.find(clientUuid); late != m_lateOrders.end()) {
        const std::optional<QJsonObject> answer = late->answer;
        if (answer) {
            m_lateOrders.erase(late);
            co_await settleQueuedOrder(clientUuid, *answer);
        } else {
            late->queued = true;
        }
    }
    if (ended)
        throw failure.value_or(outboxUnreachable());
    co_return local;
}

void OrderOutbox::settleLateOrder(QString clientUuid, QJsonObject order)
{
    const auto late = m_lateOrders.find(clientUuid);
    if (late == m_lateOrders.end())
        return;
    if (!late->queued) {
        late->answer = order; // the order is still being queued: settled once it is
        return;
    }
    m_lateOrders.erase(late);
    // Nobody waits for it: a failure leaves the entry queued, and the next flush sends it (the
    // backend recognises it by its client uuid).
    [](QPointer<OrderOutbox> self, QString uuid, QJsonObject answer) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->settleQueuedOrder(uuid, answer);
        } catch (const std::exception &) { }
    }(this, clientUuid, order);
}

QCoro::Task<> OrderOutbox::settleQueuedOrder(QString clientUuid, QJsonObject order)
{
    const std::optional<qint64> serverId = integerAt(order, QStringLiteral("id"));
    if (!serverId)
        co_return; // an answer without an id settles nothing: the flush sends the entry again
    const quint64 generation = m_owner.sessionGeneration();
    m_sentOrders.insert(clientUuid, *serverId);
    const QJsonObject created{{kServerId, *serverId}};
    const bool queued = co_await m_offline.updatePendingOrder(clientUuid, created);
    if (!queued)
        co_return; // a flush sent it meanwhile
    // A payment recorded while it waited keeps it queued, now with its server id: the next
    // flush pays it without creating it again.
    OfflineStore::EntryTest paid = [](const QJsonObject &entry) { return hasValue(entry, kPaymentMethod); };
    co_await m_offline.removePendingOrderUnless(clientUuid, paid);
    const QStringList settled{clientUuid};
    co_await m_offline.recordSentFromQueue(settled);
    if (!m_owner.isCurrent(generation))
        co_return;
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    if (m_owner.isCurrent(generation))
        m_owner.update({.pendingCount = countOf(pending, m_owner.staffId())});
}

QList<OrderLine> OrderOutbox::priceLines(const QList<OrderRequestLine> &items) const
{
    return LocalPricing::linesOf(items, m_owner.state().menus, m_owner.state().locale);
}

QCoro::Task<WaiterOrder> OrderOutbox::createOfflineOrder(QList<OrderRequestLine> items, QString note,
                                                         QString preparationPrintMode,
                                                         std::optional<QString> serviceMode,
                                                         std::optional<qint64> tableId, QString clientUuid,
                                                         QString localReference)
{
    const quint64 generation = m_owner.sessionGeneration();
    WaiterOrder order;
    order.items = priceLines(items);
    for (const OrderLine &line : std::as_const(order.items)) {
        order.total += line.lineTotal.value_or(0);
        order.itemsCount += line.quantity;
    }
    order.id = nextLocalId();
    order.createdAt = m_clock.now().toUTC().toString(Qt::ISODateWithMs);
    if (!tableId) {
        const AppStrings strings = m_owner.state().strings();
        order.placeLabel = serviceMode == QLatin1String("takeaway") ? strings.takeAway() : strings.tableOrderHint();
    }
    order.reference = localReference;
    order.localReference = localReference;
    order.clientUuid = clientUuid;
    order.status = QStringLiteral("pending");
    order.paymentStatus = QStringLiteral("unpaid");
    order.note = note;
    order.tableName = outboxTableNameOf(m_owner.state().tables, tableId);
    order.waiterId = outboxProfileId(m_owner.state());
    if (m_owner.state().waiter)
        order.waiterName = m_owner.state().waiter->name;

    const QJsonObject entry = entryOf(order, items, tableId, serviceMode, preparationPrintMode);
    co_await m_offline.enqueueOrder(entry);
    m_owner.ensureSession(generation);
    mergePendingOrderIntoState(order);
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    m_owner.ensureSession(generation);
    m_owner.update({.online = false, .pendingCount = countOf(pending, m_owner.staffId()), .clearError = true});
    co_return order;
}

void OrderOutbox::mergePendingOrderIntoState(const WaiterOrder &order)
{
    if (!order.tableName)
        return;
    QList<WaiterTable> tables = m_owner.state().tables;
    for (WaiterTable &table : tables) {
        if (table.name != *order.tableName)
            continue;
        table.status = QStringLiteral("occupied");
        table.openOrders.append(OpenOrderSummary{.id = order.id, .itemsCount = order.itemsCount});
    }
    m_owner.update({.tables = tables});
}

QList<WaiterTable> OrderOutbox::withPendingOrders(QList<WaiterTable> tables, const QList<QJsonObject> &entries) const
{
    return QueuedOrder::withPendingOrders(std::move(tables), entries, m_owner.staffId());
}

QCoro::Task<> OrderOutbox::flushOwnOrders()
{
    co_await flushEntries(QueueScope::OwnOrders);
}

QCoro::Task<> OrderOutbox::flushEntries(QueueScope scope)
{
    const quint64 generation = m_owner.sessionGeneration();
    // Single flight: a second flush waits here, then reads what the first one left. Joining the
    // running flush instead would miss orders queued after it had read the queue.
    const AsyncMutex::Lock lock = co_await m_flushMutex.lock();
    if (!m_owner.isCurrent(generation))
        co_return;
    co_await flushQueue(generation, scope);
}

QCoro::Task<> OrderOutbox::flushQueue(quint64 generation, QueueScope scope)
{
    std::exception_ptr failure;
    try {
        co_await sendQueue(generation, scope);
    } catch (const SessionEnded &) {
        // Stopped: nothing more goes out for a session that has ended.
    } catch (...) {
        failure = std::current_exception();
    }
    // What the backend has acknowledged leaves the file before the flush ends, whatever ended it.
    std::exception_ptr commitFailure;
    try {
        co_await m_offline.commitPendingOrders();
    } catch (...) {
        commitFailure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (commitFailure)
        std::rethrow_exception(commitFailure);
}

QCoro::Task<> OrderOutbox::sendQueue(quint64 generation, QueueScope scope)
{
    const QList<QJsonObject> entries = co_await m_offline.pendingOrders();
    m_owner.ensureSession(generation);
    if (entries.isEmpty())
        co_return;
    const QString receiptPrintMode = co_await m_session.receiptPrintMode();
    m_owner.ensureSession(generation);
    // The orders of the staff member signed in, never another's under this session; or, for a
    // manager who chose to, those kept for the others.
    const std::optional<qint64> staffId = m_owner.staffId();
    const auto chosen = [scope, &staffId](const QJsonObject &entry) {
        return belongsTo(entry, staffId) == (scope == QueueScope::OwnOrders);
    };
    QStringList sentUuids;

    QElapsedTimer sinceCommit;
    sinceCommit.start();
    qint64 commitCostMs = 0;
    for (const QJsonObject &listed : entries) {
        const QString clientUuid = textAt(listed, kClientUuid).value_or(QString());
        if (clientUuid.isEmpty()) {
            if (chosen(listed)) {
                OfflineStore::EntryTest keepNone = [](const QJsonObject &) { return false; };
                co_await m_offline.removePendingOrderUnless(clientUuid, keepNone, OfflineStore::Durability::Deferred);
                m_owner.ensureSession(generation);
            }
            continue;
        }
        // The entry as it is now: a manager may have discarded it, a payment may have joined it.
        const std::optional<QJsonObject> current = co_await m_offline.pendingOrder(clientUuid);
        m_owner.ensureSession(generation);
        if (!current || !chosen(*current) || hasValue(*current, kError))
            continue;
        std::optional<ApiException> failure;
        try {
            co_await sendPendingOrder(*current, clientUuid, receiptPrintMode, generation);
            sentUuids.append(clientUuid);
        } catch (const ApiException &error) {
            failure = error;
        }
        if (failure) {
            m_owner.ensureSession(generation);
            if (failure->statusCode() == 401)
                throw *failure;
            if (!failure->statusCode())
                break; // the backend went away: this entry and the later ones wait for the next flush
            const QJsonObject refusal{{kError, failure->message()}};
            co_await m_offline.updatePendingOrder(clientUuid, refusal);
            m_owner.ensureSession(generation);
        }
        if (sinceCommit.elapsed() >= std::max(kOutboxCommitIntervalMs, kOutboxCommitCostShare * commitCostMs)) {
            QElapsedTimer commit;
            commit.start();
            co_await m_offline.commitPendingOrders();
            m_owner.ensureSession(generation);
            commitCostMs = commit.elapsed();
            sinceCommit.restart();
        }
    }
    if (!sentUuids.isEmpty())
        co_await m_offline.recordSentFromQueue(sentUuids);
    const QList<QJsonObject> left = co_await m_offline.pendingOrders();
    m_owner.ensureSession(generation);
    m_owner.update({.pendingCount = countOf(left, staffId)});
}

QCoro::Task<> OrderOutbox::sendPendingOrder(QJsonObject entry, QString clientUuid, QString receiptPrintMode,
                                            quint64 generation)
{
    std::optional<qint64> serverId = integerAt(entry, kServerId);
    if (!serverId) {
        const std::optional<Submission> submission = submissionOf(entry);
        if (!submission)
            throw unreadableOutboxEntry();
        const QJsonObject order = co_await m_api.createOrder(
            clientUuid, submission->items, submission->reference, submission->note, submission->occurredAt,
            submission->preparationPrintMode, submission->serviceMode, submission->tableId);
        m_owner.ensureSession(generation);
        serverId = integerAt(order, QStringLiteral("id"));
        if (serverId) {
            // The backend deduplicates by client uuid: until the removal below is on disk, a crash
            // only makes the order go out again.
            const QJsonObject created{{kServerId, *serverId}};
            co_await m_offline.updatePendingOrder(clientUuid, created, OfflineStore::Durability::Deferred);
            m_owner.ensureSession(generation);
        }
    }
    if (serverId)
        m_sentOrders.insert(clientUuid, *serverId);
    const QString paymentMethod = textAt(entry, kPaymentMethod).value_or(QString());
    if (serverId && !paymentMethod.isEmpty()) {
        co_await m_api.payOrder(*serverId, paymentMethod, receiptPrintMode);
        m_owner.ensureSession(generation);
    }
    // A payment recorded while this entry was being sent keeps it queued (now with its server
    // id), so the next flush pays it instead of the payment being dropped with the entry.
    OfflineStore::EntryTest paidMeanwhile = [paymentMethod](const QJsonObject &current) {
        return textAt(current, kPaymentMethod).value_or(QString()) != paymentMethod;
    };
    co_await m_offline.removePendingOrderUnless(clientUuid, paidMeanwhile, OfflineStore::Durability::Deferred);
}

QCoro::Task<PendingPaymentOutcome> OrderOutbox::payPendingOrder(WaiterOrder order, QString paymentMethod)
{
    const quint64 generation = m_owner.sessionGeneration();
    const QString clientUuid = order.clientUuid.value_or(QString());
    if (clientUuid.isEmpty())
        throw ApiException(QString::fromUtf8(kUnknownOfflineOrder));
    const QJsonObject payment{{kPaymentMethod, paymentMethod}};
    const bool recorded = co_await m_offline.updatePendingOrder(clientUuid, payment);
    if (!recorded) {
        // Already sent by a flush (or discarded): the table stays as the backend shows it, and
        // the payment is to be taken online.
        PendingPaymentOutcome outcome{.recorded = false};
        const auto sent = m_sentOrders.constFind(clientUuid);
        if (sent != m_sentOrders.constEnd())
            outcome.sentOrderId = *sent;
        co_return outcome;
    }
    if (m_owner.isCurrent(generation)) {
        QList<WaiterTable> tables = m_owner.state().tables;
        for (WaiterTable &table : tables) {
            const qsizetype removed =
                table.openOrders.removeIf([&order](const OpenOrderSummary &open) { return open.id == order.id; });
            if (removed > 0)
                table.status = QStringLiteral("free");
        }
        m_owner.update({.tables = tables});
    }
    co_return PendingPaymentOutcome{};
}

QCoro::Task<int> OrderOutbox::sendBeforeLeaving()
{
    const quint64 generation = m_owner.sessionGeneration();
    // With the backend away, trying would only keep the person waiting.
    if (m_owner.state().online) {
        QCoro::Task<> flush = [](QPointer<OrderOutbox> self) -> QCoro::Task<> {
            try {
                if (self)
                    co_await self->flushOwnOrders();
            } catch (const std::exception &) {
                // What could not go stays queued: the count below says so.
            }
        }(this);
        co_await waitWithin(std::move(flush), m_answerBound);
    }
    if (!m_owner.isCurrent(generation))
        co_return 0;
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    co_return countOf(pending, m_owner.staffId());
}

QCoro::Task<QList<QueuedOrder::KeptOrder>> OrderOutbox::keptOrders()
{
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    co_return QueuedOrder::keptOrders(pending, m_owner.staffId());
}

QCoro::Task<> OrderOutbox::sendKeptOrders()
{
    if (!m_owner.state().waiter || !m_owner.state().waiter->isManager())
        co_return;
    co_await flushEntries(QueueScope::KeptOrders);
}

QCoro::Task<int> OrderOutbox::discardKeptOrders()
{
    if (!m_owner.state().waiter || !m_owner.state().waiter->isManager())
        co_return 0;
    const quint64 generation = m_owner.sessionGeneration();
    const std::optional<qint64> staffId = m_owner.staffId();
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    const QList<QueuedOrder::KeptOrder> kept = QueuedOrder::keptOrders(pending, staffId);
    for (const QueuedOrder::KeptOrder &order : kept) {
        // Only if it is still somebody else's: a flush may have sent it meanwhile.
        OfflineStore::EntryTest ownNow = [staffId](const QJsonObject &entry) { return belongsTo(entry, staffId); };
        co_await m_offline.removePendingOrderUnless(order.clientUuid, ownNow);
    }
    if (m_owner.isCurrent(generation)) {
        const QList<QJsonObject> left = co_await m_offline.pendingOrders();
        if (m_owner.isCurrent(generation))
            m_owner.update({.pendingCount = countOf(left, staffId)});
    }
    co_return static_cast<int>(kept.size());
}

QCoro::Task<QSet<QString>> OrderOutbox::ordersSentFromQueue()
{
    co_return co_await m_offline.sentFromQueue();
}

QCoro::Task<QList<WaiterOrder>> OrderOutbox::offlineOrderList()
{
    const QList<QJsonObject> pending = co_await m_offline.pendingOrders();
    const QList<QJsonObject> cached = co_await m_offline.cachedOrders();
    const auto pricing = [this](const QList<OrderRequestLine> &items) { return priceLines(items); };
    QList<WaiterOrder> orders = asWaiterOrders(pending, m_owner.state().tables, m_owner.state().waiter, pricing);
    for (const QJsonObject &json : cached) {
        // The cache is only a fallback: an order that no longer reads is left out.
        try {
            orders.append(WaiterOrder::fromJson(json));
        } catch (const JsonFormatException &) { }
    }
    co_return orders;
}
