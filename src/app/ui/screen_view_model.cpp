/*
 * Holds the behaviour every screen view-model shares. Services arrive through the QML property,
 * and from then on the controller's stateChanged is forwarded to the subclass hook and to
 * appStateChanged until close. State reads fall back to a shared empty AppState while no
 * controller is reachable, and messages stop once the model is closed.
 */
#include "ui/screen_view_model.h"

#include "i18n/money_format.h"
#include "state/app_controller.h"

ScreenViewModel::ScreenViewModel(QObject *parent) : QObject(parent)
{ }

void ScreenViewModel::setServices(ScreenServices *services)
{
    if (m_services == services)
        return;
    // Only one controller connection exists at a time: the old one is dropped before switching,
    // and setting null leaves none.
    disconnect(m_stateConnection);
    m_services = services;
    if (AppController *observed = controller()) {
        m_stateConnection = connect(observed, &AppController::stateChanged, this, [this] {
            stateChanged();
            emit appStateChanged();
        });
    }
    emit servicesChanged();
    // Subclasses refresh at once from the new services instead of waiting for the controller's
    // next change.
    stateChanged();
    emit appStateChanged();
}

void ScreenViewModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // A screen that is gone has nothing to redraw.
    disconnect(m_stateConnection);
    closed();
}

AppController *ScreenViewModel::controller() const
{
    return m_services ? m_services->controller() : nullptr;
}

const AppState &ScreenViewModel::state() const
{
    // Being static, it keeps the returned reference valid after the call returns.
    static const AppState empty;
    const AppController *observed = controller();
    return observed ? observed->state() : empty;
}

QString ScreenViewModel::money(double amount) const
{
    const AppState &current = state();
    return formatMoney(amount, current.restaurant ? current.restaurant->currency : QStringLiteral("MAD"));
}

QString ScreenViewModel::moneyInText(double amount) const
{
    return strings().isRtl() ? isolateLtr(money(amount)) : money(amount);
}

bool ScreenViewModel::permitted(const std::function<bool(const WaiterProfile &)> &allows)
{
    const AppState &current = state();
    // No signed-in waiter counts as permitted, and allows is then never called.
    if (!current.waiter || allows(*current.waiter))
        return true;
    showMessage(strings().permissionsMissing());
    return false;
}

QString ScreenViewModel::connectionText() const
{
    const AppState &current = state();
    const AppStrings texts = strings();
    if (current.online)
        return texts.online();
    if (current.pendingCount >= 1)
        return texts.offline() + QStringLiteral(" • ") + QString::number(current.pendingCount);
    return texts.offline();
}

void ScreenViewModel::showMessage(const QString &text, int durationMs)
{
    if (!m_closed)
        emit message(text, durationMs);
}

PrintQueueRouting::MessageSink ScreenViewModel::messageSink()
{
    const QPointer<ScreenViewModel> self(this);
    return [self](const QString &text) {
        if (self)
            self->showMessage(text);
    };
}
