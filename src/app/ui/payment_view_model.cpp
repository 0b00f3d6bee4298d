/*
 * Drives the payment sheet for one order. setOrder and stateChanged both call initialise, which
 * runs once the order and the services are both known; it picks the first offered method and puts
 * the total in the received field. The cash text is filtered, read with either decimal separator
 * and compared with the total in cents to give the change. pay checks permission and any cash
 * shortfall, then _pay records the payment, online or through the controller for a queued order,
 * queues the cash receipts, closes the sheet, refreshes the tables and emits finished once;
 * dismiss emits finished(false) instead.
 */
#include "ui/payment_view_model.h"

#include "core/answer_within.h"
#include "core/api_exception.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "state/app_controller.h"
#include "ui/cash_receipt_printing.h"
#include "ui/order_handle.h"

#include <cmath>
#include <memory>

namespace {

// Amounts are compared in cents, so 0.1 + 0.2 received for a total of 0.30 is enough.
qint64 cents(double amount)
{
    // llround rounds to the nearest integer, with halves going away from zero, so a floating error
    // smaller than half a cent disappears before two amounts are compared.
    return qint64(std::llround(amount * 100.0));
}

} // namespace

PaymentViewModel::PaymentViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

QVariant PaymentViewModel::order() const
{
    return m_order ? QVariant::fromValue(*m_order) : QVariant();
}

void PaymentViewModel::setOrder(const QVariant &order)
{
    // A QVariant from which orderFrom gives no order leaves the sheet as it was.
    if (const std::optional<WaiterOrder> given = orderFrom(order))
        setOrder(*given);
}

void PaymentViewModel::setOrder(const WaiterOrder &order)
{
    m_order = order;
    // Clearing the flag makes initialise run again, so a new order resets the method, the received
    // text and the error even if the sheet had already started.
    m_initialised = false;
    initialise();
}

void PaymentViewModel::stateChanged()
{
    // Before the sheet has started, a state change may be the moment the services arrive, so
    // initialise is tried then.
    if (m_initialised) {
        // The texts follow the language and the currency; the choices stay.
        emit orderChanged();
        emit methodChanged();
        emit receivedChanged();
        return;
    }
    initialise();
}

void PaymentViewModel::initialise()
{
    // The flag keeps later state changes from resetting the method and the amount the user chose.
    if (m_initialised || !m_order || !services())
        return;
    m_initialised = true;
    const AppState &current = state();
    // Without a restaurant in the state the list is empty: no method is selected, so
    // confirmEnabled stays false.
    m_methods = offeredMethods(current.restaurant ? current.restaurant->paymentMethods : QList<PaymentMethodOption>());
    m_method = m_methods.isEmpty() ? std::nullopt : std::optional<QString>(m_methods.first().key);
    // A total of 12.5 gives "12.50", so the change starts at zero.
    m_received = QString::number(m_order->total, 'f', 2);
    m_error.reset();
    emit orderChanged();
    emit methodChanged();
    emit receivedChanged();
    emit errorChanged();
    emit payingChanged();
}

QString PaymentViewModel::detailText() const
{
    if (!m_order)
        return {};
    // An empty label counts as absent, just like a missing one.
    QString place = m_order->placeLabel.value_or(QString());
    if (place.isEmpty())
        place = m_order->tableName.value_or(QString());
    if (place.isEmpty())
        place = strings().takeAway();
    return m_order->reference + QStringLiteral(" · ") + place;
}

QString PaymentViewModel::totalText() const
{
    return money(total());
}

QVariantList PaymentViewModel::methods() const
{
    // The strings are read once for all rows; selected compares the optional method, so no row is
    // selected when none is chosen.
    const AppStrings texts = strings();
    QVariantList rows;
    for (const PaymentMethodOption &option : m_methods)
        rows.append(QVariantMap{{QStringLiteral("key"), option.key},
                                {QStringLiteral("label"), methodLabel(option, texts)},
                                {QStringLiteral("selected"), m_method == option.key}});
    return rows;
}

void PaymentViewModel::selectMethod(const QString &key)
{
    for (const PaymentMethodOption &option : m_methods) {
        // An unknown key, or the key already chosen, changes nothing and emits nothing.
        if (option.key == key && m_method != key) {
            m_method = key;
            // "Montant insuffisant." speaks of the cash received: another method has no shortfall.
            if (m_errorAboutCash && !isCash())
                setError(std::nullopt);
            emit methodChanged();
            // confirmEnabled depends on a method being chosen, so payingChanged is emitted too.
            emit payingChanged();
            return;
        }
    }
}

void PaymentViewModel::setReceived(const QString &received)
{
    QString kept;
    // "12,5 €" keeps "12,5"; a minus sign is dropped, so the text can never be read as negative.
    for (const QChar c : received) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',')
            kept.append(c);
    }
    // Also announced when only refused characters went away, so the field shows the kept text.
    if (kept == m_received && kept == received)
        return;
    m_received = kept;
    emit receivedChanged();
}

void PaymentViewModel::exactAmount()
{
    m_received = QString::number(total(), 'f', 2);
    emit receivedChanged();
}

double PaymentViewModel::receivedValue() const
{
    // Both "12,5" and "12.5" read as 12.5; text with two separators, such as "1.2,3", fails to
    // parse and counts as 0.
    QString text = m_received.trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Empty, unreadable, infinite or negative input reads as 0, so cash then falls short of any
    // positive total.
    if (!ok || !std::isfinite(value) || value < 0)
        return 0;
    return value;
}

QString PaymentViewModel::changeText() const
{
    // A total of 12.50 and "20" received give 2000 - 1250 = 750 cents, shown as 7.50; a shortfall
    // shows 0 rather than a negative change.
    const qint64 change = cents(receivedValue()) - cents(total());
    return money(change >= 0 ? double(change) / 100.0 : 0.0);
}

bool PaymentViewModel::changeNegative() const
{
    // Received "12.499" rounds to 1250 cents, so against 12.50 it does not count as short.
    return cents(receivedValue()) < cents(total());
}

void PaymentViewModel::setError(std::optional<QString> error, bool aboutCash)
{
    // The cash flag is only kept together with an error, so clearing the error clears the flag as
    // well.
    m_errorAboutCash = error && aboutCash;
    m_error = std::move(error);
    emit errorChanged();
}

void PaymentViewModel::setPaying(bool paying)
{
    if (m_paying == paying)
        return;
    m_paying = paying;
    emit payingChanged();
}

void PaymentViewModel::pay()
{
    // A payment already running, or having no method chosen, makes a second tap do nothing.
    if (!m_method || m_paying || !m_order || isClosed() || !services())
        return;
    // Wherever the sheet was opened from, only staff who may take payments take one.
    const AppState &current = state();
    // When the state holds no waiter, the permission check is skipped.
    if (current.waiter && !current.waiter->canAcceptPayment) {
        setError(strings().permissionsMissing());
        return;
    }
    if (isCash() && changeNegative()) {
        // Marking the error as cash-related lets selectMethod clear it when another method is
        // chosen.
        setError(strings().insufficientAmount(), true);
        return;
    }
    setPaying(true);
    setError(std::nullopt);
    // QCoro tasks start eagerly, so _pay runs up to its first suspension and finishes later;
    // meanwhile m_paying blocks another pay.
    _pay();
}

void PaymentViewModel::dismiss()
{
    // m_answered makes finished fire only once, whether the sheet is dismissed or paid.
    if (m_answered)
        return;
    m_answered = true;
    close();
    emit finished(false, QString());
}

QCoro::Task<> PaymentViewModel::_pay()
{
    // Everything used after a suspension is copied or guarded first, because the sheet may be
    // closed or destroyed while the backend answers.
    const QPointer<PaymentViewModel> self(this);
    const QPointer<ScreenServices> services = this->services();
    const QPointer<AppController> target = controller();
    WaiterApi *api = services->api();
    SessionStore &session = services->session();
    const WaiterOrder order = *m_order;
    const QString method = *m_method;

    std::optional<QString> failure;
    try {
        const QString receiptMode = co_await session.receiptPrintMode();
        // A negative id marks an order still queued on this terminal, whose payment the controller
        // records.
        if (order.id < 0) {
            if (!target)
                co_return;
            const PendingPaymentOutcome outcome = co_await target->payPendingOrder(order, method);
            if (!outcome.recorded && outcome.sentOrderId) {
                // A flush sent the order meanwhile: it is paid online by its server id, waiting
                // for the backend no longer than a send does (paying twice changes nothing).
                const qint64 sentId = *outcome.sentOrderId;
                QCoro::Task<QJsonObject> payment = api->payOrder(sentId, method, receiptMode);
                const std::optional<QJsonObject> answer =
                    co_await answerWithin(std::move(payment), target->answerBound());
                if (!answer)
                    throw ApiException(QString::fromUtf8(ApiException::kUnreachableMessage));
            } else if (!outcome.recorded) {
                // The payment was neither recorded nor sent, so the sheet shows the text saying
                // the payment was already sent.
                failure = self ? self->strings().paymentAlreadySent() : QString();
            }
        } else {
            co_await api->payOrder(order.id, method, receiptMode);
        }
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        // Not a backend answer (local storage): nothing tells that the payment was taken.
        failure = QString();
    }
    // If the sheet was closed or destroyed meanwhile, the result is dropped, failures included.
    if (!self || self->isClosed())
        co_return;
    if (failure) {
        setPaying(false);
        // An empty failure text, which comes from errors that are not backend answers, shows the
        // generic payment error instead.
        setError(failure->isEmpty() ? strings().paymentError() : *failure);
        co_return;
    }

    // What the routing says goes with the confirmation of the payment, after the sheet closed.
    const auto note = std::make_shared<QString>();
    // The routing's callback writes into the shared note, which stays alive for later callbacks
    // and is passed on with finished.
    const PrintQueueRouting routing = services->routing([note](const QString &text) { *note = text; });
    const AppState snapshot = state();
    try {
        co_await CashReceiptPrinting::printCashReceipts(routing, snapshot, order, method);
    } catch (const std::exception &) {
        // The payment is taken; a receipt that could not be queued is not a failed payment.
    }
    if (!self || self->isClosed())
        co_return;
    // The sheet is marked answered before it closes, so a later dismiss cannot emit a second
    // finished.
    m_answered = true;
    close();
    emit closeRequested();
    if (target) {
        try {
            // A failed refresh is ignored, since the payment has already been taken.
            co_await target->refreshTables();
        } catch (const std::exception &) { }
    }
    // self is checked again because the sheet may be gone after the refresh; emitting here means
    // listeners see the refreshed floor plan.
    if (self)
        emit self->finished(true, *note);
}

QList<PaymentMethodOption> PaymentViewModel::offeredMethods(const QList<PaymentMethodOption> &methods)
{
    QList<PaymentMethodOption> offered;
    for (const PaymentMethodOption &option : methods) {
        // Only "online" is removed; the remaining methods keep their order, duplicates included.
        if (option.key != QLatin1String("online"))
            offered.append(option);
    }
    return offered;
}

QString PaymentViewModel::methodLabel(const PaymentMethodOption &method, const AppStrings &strings)
{
    if (method.key == QLatin1String("cash"))
        return strings.paymentCash();
    if (method.key == QLatin1String("card"))
        return strings.paymentCard();
    // Keys other than cash and card use the option's own label in the current language.
    return method.label(strings.language());
}
