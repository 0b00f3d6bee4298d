/*
 * Backs the orders list: the waiter's own or everyone's orders, an optional waiter filter, a box
 * of kiosk orders and the sum still to collect. Loading goes through _loadOrders, which fetches
 * the orders, then the client ids sent from the offline queue, then the kiosk orders, and stores
 * the list only if the scope and the filter still match what was asked. changeScope and
 * changeWaiterFilter clear the list and start a load. The QML reads the cards built by card() and
 * re-reads everything on the single changed signal. The filter's waiter names come from the last
 * unfiltered load of all orders.
 */
#include "ui/orders_view_model.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "state/app_controller.h"
#include "ui/order_handle.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace {

const QString kMe = QStringLiteral("me");
const QString kAll = QStringLiteral("all");

} // namespace

OrdersViewModel::OrdersViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

void OrdersViewModel::stateChanged()
{
    const AppState &current = state();
    // The default scope is chosen once, at the first state that has a waiter: a profile that
    // cannot take orders but may see all orders starts on all, unless orders are already shown.
    if (!m_scopeChosen && current.waiter) {
        m_scopeChosen = true;
        if (!current.waiter->canTakeOrders() && current.waiter->canViewAllOrders() && m_orders.isEmpty())
            m_scope = kAll;
    }
    emit changed();
}

bool OrdersViewModel::canViewAllOrders() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canViewAllOrders();
}

QVariantList OrdersViewModel::waiterEntries() const
{
    // The first entry, with a null id, stands for all waiters; that is why waiterIndex adds one to
    // a name's position.
    QVariantList entries{QVariantMap{{QStringLiteral("id"), QVariant::fromValue(nullptr)},
                                     {QStringLiteral("name"), strings().allWaiters()}}};
    for (const auto &[id, name] : m_waiterNames)
        entries.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return entries;
}

// With names [(7, A), (9, B)] a filter of 9 gives 2; a filtered id missing from the names gives
// -1.
int OrdersViewModel::waiterIndex() const
{
    if (!m_waiterFilter)
        return 0;
    for (int i = 0; i < m_waiterNames.size(); ++i) {
        if (m_waiterNames.at(i).first == *m_waiterFilter)
            return i + 1;
    }
    return -1;
}

bool OrdersViewModel::isPaid(const WaiterOrder &order)
{
    return order.paymentStatus == QLatin1String("paid");
}

QString OrdersViewModel::placeText(const WaiterOrder &order, const AppStrings &strings)
{
    // Falls back from the place label to the table name to the takeaway text; an empty string
    // counts as missing.
    if (order.placeLabel && !order.placeLabel->isEmpty())
        return *order.placeLabel;
    if (order.tableName && !order.tableName->isEmpty())
        return *order.tableName;
    return strings.takeAway();
}

QString OrdersViewModel::timeText(const std::optional<QString> &createdAt, const QTimeZone &zone)
{
    if (!createdAt)
        return {};
    // A missing or unparsable time gives empty text, and card then leaves the time out.
    QDateTime moment = QDateTime::fromString(*createdAt, Qt::ISODateWithMs);
    if (!moment.isValid())
        return {};
    // A time without an offset is already the terminal's local time.
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeZone(zone);
    // A time of 10:15 with offset Z shows as 12:15 in a zone two hours ahead.
    return moment.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

QTimeZone OrdersViewModel::localZone() const
{
    const AppController *target = controller();
    // Without a controller the system time zone is used.
    return target ? target->clock().localZone() : QTimeZone::systemTimeZone();
}

QVariantMap OrdersViewModel::card(const WaiterOrder &order, int index) const
{
    const AppStrings texts = strings();
    const bool unpaid = !isPaid(order);
    QString kioskBadge;
    // The kiosk badge shows the pickup number when the order has one.
    if (order.isKiosk())
        kioskBadge = order.pickupNumber ? texts.kioskBadgeNumber().arg(*order.pickupNumber) : texts.kioskBadge();
    QStringList detail{texts.itemCount(order.itemsCount)};
    if (order.waiterName && !order.waiterName->isEmpty())
        detail.append(texts.waiter() + QStringLiteral(": ") + *order.waiterName);
    const QString time = timeText(order.createdAt, localZone());
    if (!time.isEmpty())
        detail.append(time);
    // In a right-to-left line each part keeps its own direction (a Latin name, a time).
    if (texts.isRtl()) {
        for (QString &part : detail)
            part = QChar(0x2068) + part + QChar(0x2069);
    }
    const QString note = order.note.value_or(QString()).trimmed();
    // `index` is the card's position in the list it came from (m_orders or m_kioskOrders), to be
    // passed back to orderAt or kioskOrderAt.
    return QVariantMap{
        {QStringLiteral("index"), index},
        {QStringLiteral("title"), placeText(order, texts) + QStringLiteral(" · ") + referenceText(order)},
        {QStringLiteral("totalText"), money(order.total)},
        {QStringLiteral("unpaid"), unpaid},
        {QStringLiteral("kiosk"), order.isKiosk()},
        {QStringLiteral("kioskBadge"), kioskBadge},
        {QStringLiteral("awaitingConfirmation"), order.isKiosk() && !order.confirmedAt},
        {QStringLiteral("awaitingText"), texts.kioskToConfirm()},
        {QStringLiteral("paymentText"), unpaid ? texts.unpaid() : texts.paid()},
        {QStringLiteral("detailText"), detail.join(QStringLiteral(" · "))},
        {QStringLiteral("note"), note},
    };
}

QString OrdersViewModel::referenceText(const WaiterOrder &order) const
{
    const QString local = order.localReference.value_or(QString());
    // The local reference is added only when it differs from the server reference and the order's
    // client uuid was sent from the offline queue, giving "R (L)".
    if (local.isEmpty() || local == order.reference || !order.clientUuid
        || !m_sentFromQueue.contains(*order.clientUuid))
        return order.reference;
    return order.reference + QStringLiteral(" (") + local + QLatin1Char(')');
}

QVariantList OrdersViewModel::orderCards() const
{
    QVariantList cards;
    for (int i = 0; i < m_orders.size(); ++i)
        cards.append(card(m_orders.at(i), i));
    return cards;
}

QString OrdersViewModel::kioskHeader() const
{
    // Counts every unconfirmed kiosk order, including those past the shown cards.
    const auto waiting = std::count_if(m_kioskOrders.cbegin(), m_kioskOrders.cend(),
                                       [](const WaiterOrder &order) { return !order.confirmedAt; });
    return strings().kioskHeader().arg(waiting);
}

QVariantList OrdersViewModel::kioskCards() const
{
    QVariantList cards;
    // With 7 kiosk orders and 3 cards shown, 3 cards are built and kioskMoreText covers the other
    // 4.
    for (int i = 0; i < m_kioskOrders.size() && i < m_kioskCardsShown; ++i)
        cards.append(card(m_kioskOrders.at(i), i));
    return cards;
}

QString OrdersViewModel::kioskMoreText() const
{
    if (m_kioskOrders.size() <= m_kioskCardsShown)
        return {};
    return strings().kioskMoreOrders(m_kioskOrders.size() - m_kioskCardsShown);
}

void OrdersViewModel::setKioskCardsShown(int shown)
{
    // Kept within 1 to kKioskCardsShown; an unchanged value emits nothing.
    shown = std::clamp(shown, 1, kKioskCardsShown);
    if (shown == m_kioskCardsShown)
        return;
    m_kioskCardsShown = shown;
    emit changed();
}

int OrdersViewModel::kioskCardsFitting(qreal tabHeight)
{
    // The box's header and margins, then about 85 a card.
    constexpr qreal kBoxFrame = 60;
    constexpr qreal kCardHeight = 85;
    // Half the tab goes to the box: a 600 tab gives (300 − 60) / 85 = 2.8, so 2 cards; a small tab
    // still gets 1.
    const int fitting = int((tabHeight / 2 - kBoxFrame) / kCardHeight);
    return std::clamp(fitting, 1, kKioskCardsShown);
}

int OrdersViewModel::unpaidCount() const
{
    return int(
        std::count_if(m_orders.cbegin(), m_orders.cend(), [](const WaiterOrder &order) { return !isPaid(order); }));
}

QString OrdersViewModel::toCollectText() const
{
    return QStringLiteral("%1 %2").arg(unpaidCount()).arg(strings().toCollect());
}

QString OrdersViewModel::toCollectTotal() const
{
    // Only unpaid orders are added up; an empty list gives money(0).
    double sum = 0;
    for (const WaiterOrder &order : m_orders) {
        if (!isPaid(order))
            sum += order.total;
    }
    return money(sum);
}

QVariant OrdersViewModel::orderAt(int index) const
{
    // An index out of range gives an invalid QVariant.
    if (index < 0 || index >= m_orders.size())
        return {};
    return QVariant::fromValue(m_orders.at(index));
}

QVariant OrdersViewModel::kioskOrderAt(int index) const
{
    if (index < 0 || index >= m_kioskOrders.size())
        return {};
    return QVariant::fromValue(m_kioskOrders.at(index));
}

void OrdersViewModel::loadOrders(bool silent)
{
    if (isClosed() || !controller())
        return;
    _loadOrders(silent);
}

void OrdersViewModel::changeScope(const QString &scope)
{
    if (!isClosed() && controller())
        _changeScope(scope);
}

void OrdersViewModel::changeWaiterFilter(const QVariant &waiterId)
{
    if (isClosed() || !controller())
        return;
    // A null or invalid id clears the filter.
    std::optional<qint64> id;
    if (waiterId.isValid() && !waiterId.isNull())
        id = waiterId.toLongLong();
    _changeWaiterFilter(id);
}

QCoro::Task<> OrdersViewModel::_changeScope(QString scope)
{
    // Everybody's orders only for a profile that may see them.
    if (scope == m_scope || (scope != kMe && scope != kAll) || (scope == kAll && !canViewAllOrders()))
        co_return;
    // A new scope drops the waiter filter and empties the list, so the old scope's orders are not
    // shown while the new ones load.
    m_scope = scope;
    m_waiterFilter.reset();
    m_orders.clear();
    emit changed();
    co_await _loadOrders();
}

QCoro::Task<> OrdersViewModel::_changeWaiterFilter(std::optional<qint64> waiterId)
{
    // The same filter again does nothing; a different one empties the list before loading.
    if (waiterId == m_waiterFilter)
        co_return;
    m_waiterFilter = waiterId;
    m_orders.clear();
    emit changed();
    co_await _loadOrders();
}

QCoro::Task<> OrdersViewModel::_loadOrders(bool silent)
{
    // One load at a time: a request made meanwhile is dropped, not queued.
    AppController *target = controller();
    if (m_loading || isClosed() || !target)
        co_return;
    const QPointer<OrdersViewModel> self(this);
    // m_loading is cleared only on an open screen after the last fetch, so the guard holds through
    // all three awaits.
    m_loading = true;
    emit changed();

    const QString scope = m_scope;
    // The scope and filter are captured so the result can be checked for staleness once the
    // fetches return.
    const std::optional<qint64> waiterId = m_waiterFilter;
    std::optional<QString> failure;
    QList<WaiterOrder> orders;
    try {
        orders = co_await target->fetchOrders(scope, waiterId);
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        // Errors that are not backend refusals are turned into text by the controller.
        failure = target->failureMessage(error);
    }
    if (!self || self->isClosed())
        co_return;
    QSet<QString> sentFromQueue;
    // The queue set and the kiosk list are fetched only after the orders arrived; their own
    // failures are swallowed.
    if (!failure) {
        try {
            sentFromQueue = co_await target->ordersSentFromQueue();
        } catch (const std::exception &) {
            // Without it, the orders show their references alone.
        }
    }
    if (!self || self->isClosed())
        co_return;
    QList<WaiterOrder> kiosk;
    if (!failure) {
        try {
            kiosk = co_await target->fetchKioskOrders();
        } catch (const std::exception &) {
            // Without the kiosk list the box is simply not shown.
        }
    }
    if (!self || self->isClosed())
        co_return;
    m_loading = false;
    // On failure the shown orders and kiosk box stay as they were; `silent` only suppresses the
    // message.
    if (failure) {
        emit changed();
        if (!silent)
            showMessage(failure->isEmpty() ? strings().orderError() : *failure);
        co_return;
    }
    // The kiosk list does not depend on the scope or the filter, so it is stored even from a stale
    // load.
    m_kioskOrders = kiosk;
    // The scope or the filter changed while this list was on its way (their own load was
    // dropped): it is not the list asked for now, so it is not shown; the current one is
    // loaded instead.
    const bool stale = scope != m_scope || waiterId != m_waiterFilter;
    if (!stale) {
        m_orders = orders;
        m_sentFromQueue = sentFromQueue;
        // Names are rebuilt only from an unfiltered load of all orders, so a filtered list cannot
        // shrink the choices; a repeated waiter id keeps its first place and takes its latest
        // name.
        if (m_scope == kAll && !m_waiterFilter) {
            m_waiterNames.clear();
            for (const WaiterOrder &order : std::as_const(m_orders)) {
                if (!order.waiterId || !order.waiterName)
                    continue;
                const auto known = std::find_if(m_waiterNames.begin(), m_waiterNames.end(),
                                                [&order](const auto &entry) { return entry.first == *order.waiterId; });
                if (known != m_waiterNames.end())
                    known->second = *order.waiterName;
                else
                    m_waiterNames.append({*order.waiterId, *order.waiterName});
            }
        }
    }
    emit changed();
    // m_loading is already false here, so this reload for the current scope and filter does run.
    if (stale)
        co_await _loadOrders(silent);
}
