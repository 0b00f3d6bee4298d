/*
 * Serves the profile tab's properties from the shared application state and passes its actions to
 * the controller, each only when a controller is present, the model is not closed and the profile
 * may see that action. Leaving and the kept-order actions run as coroutines that hold QPointers to
 * this model and the controller and set a busy flag, announced by its signal. After each await
 * they stop if the model is gone (and, for leaving and the kept-order actions, if it is closed),
 * so a late answer changes nothing. stateChanged rereads the kept orders only for a manager whose
 * pending count moved, and every send or discard ends with a fresh read.
 */
#include "ui/profile_view_model.h"

#include "core/api_exception.h"
#include "state/app_controller.h"
#include "update/update_labels.h"

#include "core/clock.h"
#include "ui/orders_view_model.h"

#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>

ProfileViewModel::ProfileViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

QString ProfileViewModel::avatarLetter() const
{
    const AppState &current = state();
    if (!current.waiter || current.waiter->name.isEmpty())
        return QStringLiteral("?");
    // A letter outside the first plane is two code units: keep both.
    const QString name = current.waiter->name;
    // A name beginning with a high surrogate followed by its pair takes two code units, so toUpper
    // sees the whole letter; a lone high surrogate of length one keeps just that unit.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QString ProfileViewModel::name() const
{
    const AppState &current = state();
    return current.waiter ? current.waiter->name : strings().appTitle();
}

QString ProfileViewModel::role() const
{
    const AppState &current = state();
    return current.waiter ? roleName(current.waiter->role, strings()) : QString();
}

// Comparisons are exact and case-sensitive: "Waiter" is not matched and comes back unchanged.
QString ProfileViewModel::roleName(const QString &role, const AppStrings &strings)
{
    if (role == QLatin1String("waiter"))
        return strings.roleWaiter();
    if (role == QLatin1String("manager"))
        return strings.roleManager();
    if (role == QLatin1String("cashier"))
        return strings.roleCashier();
    return role;
}

QString ProfileViewModel::restaurantName() const
{
    const AppState &current = state();
    return current.restaurant ? current.restaurant->name : QString();
}

QVariantList ProfileViewModel::languages() const
{
    const QString current = language();
    // One row per known language code; "selected" holds only for the code equal to the current
    // language.
    QVariantList rows;
    for (const QString &code : AppStrings::languageCodes()) {
        rows.append(QVariantMap{{QStringLiteral("code"), code},
                                {QStringLiteral("name"), AppStrings::languageName(code)},
                                {QStringLiteral("selected"), code == current}});
    }
    return rows;
}

bool ProfileViewModel::settingsVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canAccessSettings;
}

bool ProfileViewModel::printQueueVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->showPrintQueue;
}

bool ProfileViewModel::closeSessionVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->canCloseSession();
}

QString ProfileViewModel::updatesTitle() const
{
    return UpdateLabels::forLocale(language()).title();
}

QString ProfileViewModel::updatesSubtitle() const
{
    return UpdateLabels::forLocale(language()).installedVersion();
}

void ProfileViewModel::setShowProductImages(bool value)
{
    // settingsVisible is checked here too, so a profile without settings access changes nothing
    // even if the switch is reached.
    if (AppController *target = controller(); target && !isClosed() && settingsVisible())
        target->setShowProductImages(value);
}

void ProfileViewModel::closeSession()
{
    // m_leaving keeps a second tap from starting another send while the first is still awaited.
    if (!m_leaving && controller() && !isClosed() && closeSessionVisible())
        _leave(QStringLiteral("closeSession"));
}

void ProfileViewModel::chooseLanguage(const QString &code)
{
    if (AppController *target = controller(); target && !isClosed())
        target->setLocale(code);
}

void ProfileViewModel::logout()
{
    if (!m_leaving && controller() && !isClosed())
        _leave(QStringLiteral("logout"));
}

void ProfileViewModel::leaveAnyway(const QString &kind)
{
    // The controller is checked in leaveNow, which does nothing without one.
    if (!m_leaving && !isClosed())
        leaveNow(kind);
}

void ProfileViewModel::leaveNow(const QString &kind)
{
    AppController *target = controller();
    if (!target)
        return;
    // The visibility is checked again because the state may have changed during the await; any
    // other kind than "closeSession" signs out.
    if (kind == QLatin1String("closeSession")) {
        if (closeSessionVisible())
            target->closeSession();
    } else {
        target->logout();
    }
}

QCoro::Task<> ProfileViewModel::_leave(QString kind)
{
    const QPointer<ProfileViewModel> self(this);
    const QPointer<AppController> target = controller();
    m_leaving = true;
    emit leavingChanged();
    int left = 0;
    try {
        // A failed send leaves `left` at 0, so the code below leaves at once.
        left = co_await target->sendQueuedOrdersBeforeLeaving();
    } catch (const std::exception &) {
        // Nothing could be read: nothing is said to be left.
    }
    if (!self || self->isClosed())
        co_return;
    m_leaving = false;
    emit leavingChanged();
    // With orders left nothing happens yet; the question carries `kind` so leaveAnyway can finish
    // the same way.
    if (left > 0) {
        emit queuedOrdersQuestion(kind, strings().ordersNotSent(left));
        co_return;
    }
    leaveNow(kind);
}

void ProfileViewModel::stateChanged()
{
    // The kept orders change with the queue and with who is signed in.
    const AppState &current = state();
    const int pending = current.pendingCount;
    // m_seenPendingCount starts at -1, so the first state seen for a manager always triggers a
    // read; other profiles never read, but the signal still goes out on every state change.
    if (current.waiter && current.waiter->isManager() && pending != m_seenPendingCount) {
        m_seenPendingCount = pending;
        reloadKeptOrders();
    }
    emit keptOrdersChanged();
}

void ProfileViewModel::reloadKeptOrders()
{
    // reloadKeptOrders skips while m_keptLoading shows a read under way.
    if (!m_keptLoading && controller() && !isClosed())
        _loadKeptOrders();
}

QCoro::Task<> ProfileViewModel::_loadKeptOrders()
{
    const QPointer<ProfileViewModel> self(this);
    const QPointer<AppController> target = controller();
    m_keptLoading = true;
    QList<QueuedOrder::KeptOrder> kept;
    try {
        // A failed read leaves `kept` empty, which clears the list and hides the block.
        kept = co_await target->keptOrders();
    } catch (const std::exception &) { }
    // Only destruction is checked: a closed model still takes the list.
    if (!self)
        co_return;
    m_keptLoading = false;
    m_kept = kept;
    emit keptOrdersChanged();
}

bool ProfileViewModel::keptOrdersVisible() const
{
    const AppState &current = state();
    return current.waiter && current.waiter->isManager() && !m_kept.isEmpty();
}

QString ProfileViewModel::keptOrdersTitle() const
{
    return strings().keptOrders().arg(m_kept.size());
}

QVariantList ProfileViewModel::keptOrderRows() const
{
    const AppStrings texts = strings();
    QVariantList rows;
    for (const QueuedOrder::KeptOrder &order : m_kept) {
        QString who = order.waiterName;
        // Without a name the row shows the id as "#42", or the unknown-staff text when there is no
        // id either.
        if (who.isEmpty())
            who = order.waiterId ? QStringLiteral("#%1").arg(*order.waiterId) : texts.unknownStaff();
        QStringList parts{order.reference, who};
        const AppController *target = controller();
        const QString time = OrdersViewModel::timeText(
            order.createdAt, target ? target->clock().localZone() : QTimeZone::systemTimeZone());
        if (!time.isEmpty())
            parts.append(time);
        parts.append(moneyInText(order.total));
        // In right-to-left texts each part is wrapped in FIRST STRONG ISOLATE and POP DIRECTIONAL
        // ISOLATE, so a Latin reference or an amount keeps its own direction between the " · "
        // separators.
        if (texts.isRtl()) {
            for (QString &part : parts)
                part = QChar(0x2068) + part + QChar(0x2069);
        }
        rows.append(QVariantMap{{QStringLiteral("text"), parts.join(QStringLiteral(" · "))}});
    }
    return rows;
}

QString ProfileViewModel::discardKeptQuestion() const
{
    return strings().discardKeptOrders(m_kept.size());
}

void ProfileViewModel::sendKeptOrders()
{
    // keptOrdersVisible requires a manager and a non-empty list; m_keptBusy allows one send or
    // discard at a time.
    if (!m_keptBusy && keptOrdersVisible() && !isClosed())
        _dealWithKeptOrders(true);
}

void ProfileViewModel::discardKeptOrders()
{
    if (!m_keptBusy && keptOrdersVisible() && !isClosed())
        _dealWithKeptOrders(false);
}

QCoro::Task<> ProfileViewModel::_dealWithKeptOrders(bool send)
{
    const QPointer<ProfileViewModel> self(this);
    const QPointer<AppController> target = controller();
    m_keptBusy = true;
    emit keptOrdersChanged();
    std::optional<QString> failure;
    try {
        if (send)
            co_await target->sendKeptOrders();
        else
            co_await target->discardKeptOrders();
    } catch (const ApiException &error) {
        // A backend error shows its own message; other exceptions go through the controller's
        // failure text, empty if the controller is gone.
        failure = error.message();
    } catch (const std::exception &error) {
        failure = target ? target->failureMessage(error) : QString();
    }
    if (!self || self->isClosed())
        co_return;
    m_keptBusy = false;
    if (failure)
        showMessage(*failure);
    // The list is read again whether the action succeeded or not, so the rows follow the queue as
    // it now is.
    co_await _loadKeptOrders();
}

void ProfileViewModel::changeTerminal()
{
    // changeTerminalVisible is settingsVisible, so only profiles that may reach the settings start
    // the pairing screen.
    if (AppController *target = controller(); target && !isClosed() && changeTerminalVisible())
        target->changeTerminal();
}
