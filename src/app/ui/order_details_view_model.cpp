/*
 * Shows one order held as a copy, which the sheet reads through properties that follow the
 * `changed` signal, and runs its actions as coroutines. Confirming a kiosk order either asks the
 * sheet for a table first or goes straight to _confirm. _confirm marks the sheet as confirming,
 * calls the controller and, on success, refreshes the linked orders view-model when asked and
 * requests closing. A finished payment likewise refreshes the lists before closing. Each coroutine
 * keeps a QPointer to the view-model and stops when it is gone or closed after a wait.
 */
#include "ui/order_details_view_model.h"

#include "core/api_exception.h"
#include "state/app_controller.h"
#include "ui/label_printing.h"
#include "ui/order_handle.h"
#include "ui/orders_view_model.h"

#include <QVariantMap>

OrderDetailsViewModel::OrderDetailsViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

QVariant OrderDetailsViewModel::order() const
{
    return m_order ? QVariant::fromValue(*m_order) : QVariant();
}

void OrderDetailsViewModel::setOrder(const QVariant &order)
{
    // Values that hold no order leave the current one in place.
    if (const std::optional<WaiterOrder> given = orderFrom(order))
        setOrder(*given);
}

void OrderDetailsViewModel::setOrder(const WaiterOrder &order)
{
    // Emits even when the same order is given again, so the sheet always re-reads it.
    m_order = order;
    emit orderChanged();
    emit changed();
}

void OrderDetailsViewModel::setOrders(OrdersViewModel *orders)
{
    if (m_orders == orders)
        return;
    m_orders = orders;
    emit orderChanged();
}

void OrderDetailsViewModel::setRefreshAfterConfirmation(bool value)
{
    if (m_refreshAfterConfirmation == value)
        return;
    m_refreshAfterConfirmation = value;
    emit orderChanged();
}

QString OrderDetailsViewModel::summaryText() const
{
    if (!m_order)
        return {};
    // The orders view-model's reference text when it is linked, otherwise the order's own
    // reference.
    const QString reference = m_orders ? m_orders->referenceText(*m_order) : m_order->reference;
    QStringList parts{reference, OrdersViewModel::placeText(*m_order, strings())};
    if (m_order->waiterName && !m_order->waiterName->isEmpty())
        parts.append(*m_order->waiterName);
    return parts.join(QStringLiteral(" · "));
}

bool OrderDetailsViewModel::paid() const
{
    return m_order && OrdersViewModel::isPaid(*m_order);
}

QString OrderDetailsViewModel::paymentText() const
{
    return paid() ? strings().paid() : strings().unpaid();
}

QString OrderDetailsViewModel::kioskTitle() const
{
    if (!kiosk())
        return {};
    const AppStrings texts = strings();
    QString title = texts.kioskOrderTitle();
    // kiosk() being true guarantees m_order is set, so it is dereferenced without a check.
    if (m_order->kioskTerminalName && !m_order->kioskTerminalName->isEmpty())
        title += QStringLiteral(" · ") + *m_order->kioskTerminalName;
    if (m_order->pickupNumber)
        title += QStringLiteral(" · ") + texts.kioskPickup().arg(*m_order->pickupNumber);
    return title;
}

QString OrderDetailsViewModel::kioskStatusText() const
{
    if (!kiosk())
        return {};
    return confirmed() ? strings().kioskOrderConfirmedStatus() : strings().kioskAwaitingConfirmation();
}

QString OrderDetailsViewModel::confirmText() const
{
    if (!kiosk())
        return {};
    // An on-the-spot order that already names a table gets the plain confirm text.
    const bool onTheSpot = m_order->placeLabel == QLatin1String(kOnTheSpot);
    const bool withoutTable = !m_order->tableName || m_order->tableName->isEmpty();
    return onTheSpot && withoutTable ? strings().kioskChooseTableAndConfirm() : strings().kioskConfirmOrder();
}

QVariantList OrderDetailsViewModel::lines() const
{
    QVariantList rows;
    if (!m_order)
        return rows;
    for (const OrderLine &line : m_order->items) {
        // A line with no total shows as zero money.
        rows.append(QVariantMap{{QStringLiteral("quantity"), line.quantity},
                                {QStringLiteral("name"), line.name},
                                {QStringLiteral("options"), line.options.join(QStringLiteral(", "))},
                                {QStringLiteral("totalText"), money(line.lineTotal.value_or(0))}});
    }
    return rows;
}

QString OrderDetailsViewModel::noteText() const
{
    // A note of spaces only counts as blank; a non-blank note is shown untrimmed.
    if (!m_order || m_order->note.value_or(QString()).trimmed().isEmpty())
        return {};
    return strings().note() + QStringLiteral(": ") + *m_order->note;
}

QString OrderDetailsViewModel::totalText() const
{
    return m_order ? money(m_order->total) : QString();
}

bool OrderDetailsViewModel::payVisible() const
{
    const AppState &current = state();
    return m_order && !paid() && current.waiter && current.waiter->canAcceptPayment;
}

QString OrderDetailsViewModel::payText() const
{
    // With no order the amount shown is zero.
    return strings().checkout() + QStringLiteral(" • ") + moneyInText(m_order ? m_order->total : 0);
}

bool OrderDetailsViewModel::printLabelsVisible() const
{
    const AppState &current = state();
    return m_order && current.waiter && current.waiter->canPrintLabels();
}

QVariantList OrderDetailsViewModel::tables() const
{
    QVariantList rows;
    for (const WaiterTable &table : state().tables) {
        rows.append(QVariantMap{{QStringLiteral("id"), table.id},
                                {QStringLiteral("name"), table.name},
                                {QStringLiteral("code"), table.code}});
    }
    return rows;
}

bool OrderDetailsViewModel::needsTable() const
{
    return m_order && m_order->placeLabel == QLatin1String(kOnTheSpot);
}

void OrderDetailsViewModel::confirm()
{
    // Refused while a confirmation is already running, so a double tap sends one request.
    if (!kiosk() || confirmed() || m_confirming || isClosed() || !controller())
        return;
    if (needsTable()) {
        // The picker's answer arrives through chooseTable, which runs the same guards again before
        // confirming.
        emit tablePickerRequested();
        return;
    }
    _confirm(std::nullopt);
}

void OrderDetailsViewModel::chooseTable(const QVariant &tableId)
{
    if (!kiosk() || confirmed() || m_confirming || isClosed() || !controller() || !tableId.isValid()
        || tableId.isNull())
        return;
    _confirm(tableId.toLongLong());
}

void OrderDetailsViewModel::paymentFinished(bool paid, const QString &note)
{
    // A cancelled payment changes nothing, and the sheet stays open.
    if (paid && !isClosed())
        _afterPayment(note);
}

void OrderDetailsViewModel::printLabels()
{
    ScreenServices *target = services();
    WaiterApi *api = target ? target->api() : nullptr;
    if (!m_order || isClosed() || !api)
        return;
    // The values go in as parameters rather than captures. A coroutine's parameters are copied
    // into its frame, while the lambda object itself ends with this statement. The QPointer lets
    // it skip the message when the view-model is gone.
    [](QPointer<OrderDetailsViewModel> self, PrintQueueRouting routing, WaiterApi *api, AppState snapshot,
       WaiterOrder order) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await LabelPrinting::printOrderLabels(routing, *api, snapshot, order);
        } catch (const std::exception &error) {
            if (self && self->controller())
                failure = self->controller()->failureMessage(error);
        }
        if (failure && self)
            self->showMessage(*failure);
    }(this, target->routing(messageSink()), api, state(), *m_order);
}

QCoro::Task<> OrderDetailsViewModel::refreshLists(bool silent)
{
    // A local guarded copy, so a later setOrders does not change which lists this call waits on.
    const QPointer<OrdersViewModel> lists = m_orders;
    if (lists && !lists->isClosed())
        co_await lists->_loadOrders(silent);
}

QCoro::Task<> OrderDetailsViewModel::_confirm(std::optional<qint64> tableId)
{
    const QPointer<OrderDetailsViewModel> self(this);
    AppController *target = controller();
    if (!m_order || !target)
        co_return;
    // The id is taken before the wait, since setOrder may replace m_order meanwhile.
    const qint64 orderId = m_order->id;
    m_confirming = true;
    // confirming turns true at once, so the sheet can show the request in flight and confirm()
    // refuses repeats.
    emit changed();
    std::optional<QString> failure;
    bool alreadyConfirmed = false;
    try {
        co_await target->confirmKioskOrder(orderId, tableId);
    } catch (const ApiException &error) {
        // Another terminal confirmed it first: say so rather than the backend's bare refusal.
        alreadyConfirmed = error.statusCode() == 409;
        failure = alreadyConfirmed ? QString::fromUtf8(kAlreadyConfirmed) : error.message();
    } catch (const std::exception &error) {
        failure = target->failureMessage(error);
    }
    // After the wait, nothing of this object is touched if it was destroyed or closed.
    if (!self || self->isClosed())
        co_return;
    m_confirming = false;
    emit changed();
    if (failure) {
        showMessage(*failure);
        // The lists still show it waiting: they catch up without a second message.
        if (alreadyConfirmed && m_refreshAfterConfirmation)
            co_await refreshLists(true);
        co_return;
    }
    // The lists are refreshed before the success message and the close request.
    if (m_refreshAfterConfirmation)
        co_await refreshLists(false);
    // The refresh waits too, so the object is checked again.
    if (!self || self->isClosed())
        co_return;
    showMessage(strings().kioskOrderConfirmed());
    emit closeRequested();
}

QCoro::Task<> OrderDetailsViewModel::_afterPayment(QString note)
{
    const QPointer<OrderDetailsViewModel> self(this);
    co_await refreshLists(false);
    if (!self || self->isClosed())
        co_return;
    // A note is added after a space: with the note "x", the message is the done text, a space,
    // then "x".
    showMessage(note.isEmpty() ? strings().paymentDone() : strings().paymentDone() + u' ' + note);
    emit closeRequested();
}
