#include "state/session_life.h"

#include "core/session_store.h"
#include "core/waiter_api.h"
#include "models/json_format_exception.h"
#include "state/queued_order.h"

#include <QJsonObject>

namespace {

// A terminal on which nobody is signed in: no floor plan, menus, staff member or restaurant, no
// message left over, and nothing running (what ran belonged to the ended session and is dropped).
AppStateChanges sessionLifeSignedOut(AppPhase phase)
{
    return {.phase = phase,
            .tables = QList<WaiterTable>{},
            .menus = QList<WaiterMenu>{},
            .busy = false,
            .pendingCount = 0, // the orders kept are no one's until their staff member is back
            .clearWaiter = true,
            .clearRestaurant = true,
            .clearError = true,
            .clearNotice = true};
}

bool sessionLifeIsNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

SessionLife::SessionLife(StateOwner &owner, SessionStore &session, WaiterApi &api, Hooks hooks)
    : m_owner(owner), m_session(session), m_api(api), m_hooks(std::move(hooks))
{ }

void SessionLife::ensureSession(quint64 generation) const
{
    if (!isCurrent(generation))
        throw SessionEnded{};
}

std::optional<qint64> SessionLife::staffId() const
{
    const AppState &state = m_owner.state();
    if (state.waiter)
        return state.waiter->id;
    return m_staffId;
}

QCoro::Task<bool> SessionLife::adoptStaff(qint64 id)
{
    if (m_staffId == id)
        co_return false;
    m_staffId = id;
    co_await m_session.setStaffId(m_staffId);
    co_return true;
}

QCoro::Task<> SessionLife::init()
{
    const quint64 generation = m_generation;
    const QString locale = co_await m_session.locale();
    const auto terminalToken = co_await m_session.terminalToken();
    if (!isCurrent(generation))
        co_return;
    if (!sessionLifeIsNonEmpty(terminalToken)) {
        m_owner.update({.phase = AppPhase::Pairing, .locale = locale});
        co_return;
    }
    const auto apiToken = co_await m_session.apiToken();
    if (!isCurrent(generation))
        co_return;
    if (!sessionLifeIsNonEmpty(apiToken)) {
        m_owner.update({.phase = AppPhase::Login, .locale = locale});
        co_return;
    }
    // Whose queued orders the start-up may send before the document names the staff member.
    m_staffId = co_await m_session.staffId();
    if (!isCurrent(generation))
        co_return;
    m_owner.update({.phase = AppPhase::Loading, .locale = locale});

    std::optional<ApiException> failure;
    std::optional<QString> unusableAnswer;
    try {
        co_await m_hooks.loadBootstrap();
        co_return;
    } catch (const SessionEnded &) {
        // Dropped below: whatever ended the session has set the screen.
    } catch (const ApiException &error) {
        failure = error;
    } catch (const JsonFormatException &) {
        unusableAnswer = QString::fromUtf8(StateOwner::kInvalidBootstrap);
    }
    if (!isCurrent(generation))
        co_return;
    if (failure && failure->statusCode() == 401) {
        co_await handleUnauthorized(*failure);
        co_return;
    }
    bool cached = false;
    try {
        cached = co_await m_hooks.loadCachedBootstrap();
    } catch (const SessionEnded &) {
        // Dropped below.
    }
    if (cached || !isCurrent(generation))
        co_return;
    const QString message = failure ? failure->message() : *unusableAnswer;
    m_owner.update({.phase = AppPhase::Login, .online = false, .error = message});
}

QCoro::Task<> SessionLife::login(std::optional<QString> pin, std::optional<QString> email,
                                 std::optional<QString> password)
{
    const quint64 generation = m_generation;
    m_owner.update({.busy = true, .clearError = true, .clearNotice = true});
    std::optional<ApiException> failure;
    std::optional<QString> otherFailure;
    try {
        const QJsonObject answer = co_await m_api.login(email, password, pin);
        ensureSession(generation);
        const QString token = answer.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            throw ApiException(QString::fromUtf8(kInvalidLoginAnswer));
        co_await m_session.setApiToken(token);
        ensureSession(generation);
        const QJsonObject waiter = answer.value(QStringLiteral("waiter")).toObject();
        // The orders this person queued, and only those, go out under this session.
        m_staffId = QueuedOrder::integerAt(waiter, QStringLiteral("id"));
        co_await m_session.setStaffId(m_staffId);
        ensureSession(generation);
        const QString waiterName = waiter.value(QStringLiteral("name")).toString();
        co_await m_session.setWaiterName(waiterName);
        ensureSession(generation);
        const QString clientName =
            answer.value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString();
        co_await m_session.setClientName(clientName);
        ensureSession(generation);
        m_owner.update({.online = true, .busy = false});
        co_await m_hooks.loadBootstrap();
    } catch (const SessionEnded &) {
        // Dropped below: whatever ended the session (a change of terminal) has set the screen.
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Left unhandled, a malformed document would keep the sign-in button disabled.
        otherFailure = m_owner.failureMessage(error);
    }
    if (!isCurrent(generation))
        co_return;
    if (failure) {
        AppStateChanges changes{.busy = false, .error = failure->message()};
        if (!failure->statusCode())
            changes.online = false;
        m_owner.update(changes);
    } else if (otherFailure) {
        m_owner.update({.busy = false, .error = otherFailure});
    }
}

QCoro::Task<> SessionLife::logout()
{
    endSession();
    const quint64 generation = m_generation;
    co_await m_api.logout();
    // Another sign-out or a change of terminal ran meanwhile and has done the local part.
    if (!isCurrent(generation))
        co_return;
    // What started while the backend heard of it belongs to the session that ends now.
    const bool signedOutHere = co_await signOutLocally();
    if (signedOutHere)
        m_owner.update(sessionLifeSignedOut(AppPhase::Login));
}

QCoro::Task<bool> SessionLife::signOutLocally()
{
    endSession();
    const quint64 generation = m_generation;
    // The orders still queued stay, marked with whoever took them: sent after that person's
    // next sign-in, or by a manager.
    m_staffId.reset();
    co_await m_session.clearStaff();
    co_return isCurrent(generation);
}

QCoro::Task<> SessionLife::closeSession()
{
    const quint64 generation = m_generation;
    m_owner.update({.busy = true, .clearError = true, .clearNotice = true});
    std::optional<ApiException> failure;
    try {
        co_await m_api.closeSession();
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!isCurrent(generation))
        co_return;
    if (failure) {
        if (failure->statusCode() == 401)
            co_await handleUnauthorized(*failure);
        else
            m_owner.update({.busy = false, .error = failure->message()});
        co_return;
    }
    const bool signedOutHere = co_await signOutLocally();
    if (!signedOutHere)
        co_return;
    const QString notice = m_owner.state().strings().sessionClosed();
    AppStateChanges changes = sessionLifeSignedOut(AppPhase::Login);
    changes.notice = notice;
    changes.clearError = false;
    changes.clearNotice = false;
    m_owner.update(changes);
}

QCoro::Task<> SessionLife::changeTerminal()
{
    endSession();
    const quint64 generation = m_generation;
    co_await m_session.clearAll();
    if (!isCurrent(generation))
        co_return;
    m_owner.update(sessionLifeSignedOut(AppPhase::Pairing));
}

QCoro::Task<> SessionLife::terminalPaired(std::optional<QString> clientName, QString terminalToken,
                                          std::optional<QString> terminalUuid)
{
    co_await m_session.setTerminalToken(terminalToken);
    co_await m_session.setClientName(clientName);
    co_await m_session.setTerminalUuid(terminalUuid);
    m_owner.update({.phase = AppPhase::Login});
}

QCoro::Task<> SessionLife::handleUnauthorized(ApiException error)
{
    endSession();
    const quint64 generation = m_generation;
    const QString code = error.code().value_or(QString());
    if (code == QLatin1String("terminal_unpaired") || code == QLatin1String("missing_terminal_token")) {
        co_await m_session.clearAll();
        if (isCurrent(generation))
            m_owner.update(sessionLifeSignedOut(AppPhase::Pairing));
        co_return;
    }
    m_staffId.reset();
    co_await m_session.clearStaff();
    if (!isCurrent(generation))
        co_return;
    // Only the staff member is rejected: the restaurant stays, so the login page still names it.
    AppStateChanges changes = sessionLifeSignedOut(AppPhase::Login);
    changes.online = false;
    changes.clearRestaurant = false;
    changes.clearNotice = false;
    if (code == QLatin1String("session_closed"))
        changes.notice = m_owner.state().strings().sessionClosed();
    m_owner.update(changes);
}
