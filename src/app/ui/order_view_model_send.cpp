/*
 * Sends the cart as an order and runs what follows a send on the order screen. sendOrder turns the
 * cart lines into request lines, fetches the preparation print mode from the session and hands
 * everything to the controller; a failure is shown as a message and yields nothing. cartSentOrder
 * keeps the created order and starts _afterSend, which prints preparation tickets and then either
 * asks for the sent dialog or closes. chooseAfterSend routes the dialog's answer to label
 * printing, to payment (which ends in paymentFinished) or to closing. The coroutines hold a
 * QPointer to the screen and check it after each await, because the screen may be gone by then.
 */
#include "ui/order_view_model.h"

#include "core/api_exception.h"
#include "core/session_store.h"
#include "state/app_controller.h"
#include "ui/label_printing.h"
#include "ui/order_handle.h"
#include "ui/preparation_printing.h"

QCoro::Task<std::optional<WaiterOrder>> OrderViewModel::sendOrder(QList<CartLine> lines, QString note)
{
    // An empty cart, or a missing service or controller, yields nothing and shows no message.
    if (lines.isEmpty() || !services() || !controller())
        co_return std::nullopt;
    // Guarded pointers: `self` is checked before a failure is shown, and `target` before the order
    // goes out, since either may be destroyed during the awaits.
    const QPointer<OrderViewModel> self(this);
    const QPointer<AppController> target = controller();
    SessionStore &session = services()->session();
    const std::optional<WaiterTable> table = m_table;
    // An empty service mode is sent as no value, just as having no table sends no table id.
    const std::optional<QString> serviceMode =
        m_serviceMode.isEmpty() ? std::nullopt : std::optional<QString>(m_serviceMode);
    const std::optional<qint64> tableId = table ? std::optional<qint64>(table->id) : std::nullopt;

    QList<OrderRequestLine> items;
    items.reserve(lines.size());
    for (const CartLine &line : lines)
        items.append(line.requestLine());

    std::optional<QString> failure;
    std::optional<WaiterOrder> created;
    try {
        // The print mode is awaited first and converted before it is sent along; if the controller
        // vanished during that wait, nothing is sent.
        const QString mode = SessionStore::preparationModeSent(co_await session.preparationPrintMode());
        if (!target)
            co_return std::nullopt;
        const WaiterOrder order = co_await target->sendOrder(items, note, mode, serviceMode, tableId);
        created = order;
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        // Not a backend refusal (the local queue could not be written): nothing was taken.
        failure = QString();
    }
    // A refusal with text shows that text; an empty failure (or an empty backend message) shows
    // the generic order error. Either way it is shown only while the screen is open.
    if (failure) {
        if (self && !self->isClosed())
            self->showMessage(failure->isEmpty() ? self->strings().orderError() : *failure);
        co_return std::nullopt;
    }
    co_return created;
}

void OrderViewModel::cartSentOrder(const WaiterOrder &order)
{
    // The order is kept even on a closed screen, so sentOrder and sentTitle can still answer; the
    // follow-up runs only while the screen is open.
    m_sent = order;
    emit sentChanged();
    if (!isClosed())
        _afterSend(order);
}

QCoro::Task<> OrderViewModel::_afterSend(WaiterOrder order)
{
    const QPointer<OrderViewModel> self(this);
    // The routing and a snapshot of the state are taken before the await, so the tickets use the
    // state as it was at the send.
    const PrintQueueRouting routing = services()->routing(messageSink());
    const AppState snapshot = state();
    const std::optional<QString> serviceMode =
        m_serviceMode.isEmpty() ? std::nullopt : std::optional<QString>(m_serviceMode);
    try {
        co_await PreparationPrinting::printPreparationTickets(routing, snapshot, order, serviceMode);
    } catch (const std::exception &error) {
        // The jobs could not be stored; the order itself was sent.
        if (self)
            self->showMessage(QString::fromUtf8(error.what()));
    }
    // Printing may outlast the screen; nothing more is done once it has closed.
    if (!self || self->isClosed())
        co_return;
    // With the confirmation setting on, the dialog's answer decides through chooseAfterSend;
    // otherwise the screen closes as sent.
    if (state().waiterShowOrderSentConfirmation) {
        emit orderSentDialogRequested();
        co_return;
    }
    finish(true);
}

QString OrderViewModel::sentTitle() const
{
    if (m_sent && m_sent->id < 0)
        return strings().orderQueued();
    return strings().orderSent();
}

bool OrderViewModel::sentPrintLabelsVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canPrintLabels();
}

bool OrderViewModel::sentCheckoutVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canAcceptPayment;
}

void OrderViewModel::chooseAfterSend(const QString &choice)
{
    // Ignored before a send, after finishing, or on a closed screen, so a second answer cannot
    // close twice or reopen payment.
    if (!m_sent || m_finished || isClosed())
        return;
    // A choice whose button is hidden for this waiter, or any unknown string, falls through to
    // closing.
    if (choice == QLatin1String("print") && sentPrintLabelsVisible()) {
        _printLabelsAndClose(*m_sent);
        return;
    }
    if (choice == QLatin1String("pay") && sentCheckoutVisible()) {
        emit paymentRequested();
        return;
    }
    finish(true);
}

QCoro::Task<> OrderViewModel::_printLabelsAndClose(WaiterOrder order)
{
    const QPointer<OrderViewModel> self(this);
    WaiterApi *api = services()->api();
    const PrintQueueRouting routing = services()->routing(messageSink());
    const AppState snapshot = state();
    try {
        // A failed label print is shown, but the screen still closes as sent.
        co_await LabelPrinting::printOrderLabels(routing, *api, snapshot, order);
    } catch (const std::exception &error) {
        if (self)
            self->showMessage(QString::fromUtf8(error.what()));
    }
    if (self && !self->isClosed())
        self->finish(true);
}

void OrderViewModel::paymentFinished(bool paid, const QString &note)
{
    if (m_finished || isClosed())
        return;
    // Unpaid closes without a message; paid with a note "X" shows the done text, a space, then
    // "X".
    if (paid)
        showMessage(note.isEmpty() ? strings().paymentDone() : strings().paymentDone() + u' ' + note);
    finish(true);
}

QVariant OrderViewModel::sentOrder() const
{
    return m_sent ? QVariant::fromValue(*m_sent) : QVariant();
}
