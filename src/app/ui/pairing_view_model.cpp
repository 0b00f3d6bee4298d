#include "ui/pairing_view_model.h"

#include "core/api_exception.h"
#include "core/interval_timer.h"
#include "core/waiter_api.h"
#include "state/app_controller.h"

#include <QJsonObject>

namespace {

// The text under key when it is one, else nothing.
std::optional<QString> textAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The text under `outer.inner` when `outer` is an object, else nothing.
std::optional<QString> nestedTextAt(const QJsonObject &object, const QString &outer, const QString &inner)
{
    const QJsonValue value = object.value(outer);
    if (!value.isObject())
        return std::nullopt;
    return textAt(value.toObject(), inner);
}

} // namespace

PairingViewModel::PairingViewModel(QObject *parent) : QObject(parent)
{ }

PairingViewModel::~PairingViewModel()
{
    close();
}

void PairingViewModel::setServices(ScreenServices *services)
{
    if (m_services == services)
        return;
    m_services = services;
    emit servicesChanged();
}

bool PairingViewModel::polling() const
{
    return m_timer && m_timer->isActive();
}

void PairingViewModel::open()
{
    if (m_opened || m_closed)
        return;
    m_opened = true;
    startPairing();
}

void PairingViewModel::retry()
{
    if (!retryEnabled() || m_closed)
        return;
    startPairing();
}

void PairingViewModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    stopPolling();
}

void PairingViewModel::stopPolling()
{
    if (m_timer && m_timer->isActive()) {
        m_timer->stop();
        emit changed();
    }
}

QCoro::Task<> PairingViewModel::startPairing()
{
    if (!m_services || !m_services->api())
        co_return;
    const QPointer<PairingViewModel> self(this);
    WaiterApi *api = m_services->api();
    m_loading = true;
    m_error.reset();
    emit changed();

    std::optional<ApiException> failure;
    QJsonObject answer;
    try {
        answer = co_await api->pairStart();
    } catch (const ApiException &error) {
        failure = error;
    }
    // A code that arrives after the screen was closed is dropped; so is its failure.
    if (!self || self->m_closed)
        co_return;
    if (failure) {
        // A running poll timer keeps running: the earlier code stays valid.
        m_loading = false;
        m_error = failure->message();
        emit changed();
        co_return;
    }
    m_uuid = textAt(answer, QStringLiteral("uuid"));
    m_code = textAt(answer, QStringLiteral("code"));
    m_loading = false;
    if (!m_timer && m_services) {
        m_timer = m_services->createTimer(this);
        connect(m_timer, &IntervalTimer::tick, this, [this] { poll(); });
    }
    if (m_timer)
        m_timer->start(kPollPeriod);
    emit changed();
}

QCoro::Task<> PairingViewModel::poll()
{
    // Ticks are not serialised: each one asks on its own, even while an earlier one waits.
    if (m_closed || !m_uuid || m_uuid->isEmpty() || !m_services || !m_services->api())
        co_return;
    const QPointer<PairingViewModel> self(this);
    const QPointer<ScreenServices> services = m_services;
    WaiterApi *api = m_services->api();
    const QString uuid = *m_uuid;

    std::optional<ApiException> failure;
    QJsonObject claim;
    try {
        const QJsonObject status = co_await api->pairStatus(uuid);
        if (!self || self->m_closed)
            co_return;
        if (status.value(QStringLiteral("status")).toString() != QLatin1String("paired"))
            co_return;
        claim = co_await api->pairClaim(uuid);
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!self || self->m_closed)
        co_return;
    if (failure) {
        // Polling stays stopped until the user asks for a new code.
        stopPolling();
        m_error = failure->message();
        emit changed();
        co_return;
    }
    const std::optional<QString> token = textAt(claim, QStringLiteral("token"));
    if (!token || token->isEmpty())
        co_return; // the next tick asks the status and claims again
    // The screen's work is done: polling stops, and answers of ticks still on their way
    // are dropped.
    close();
    const std::optional<QString> clientName = nestedTextAt(claim, QStringLiteral("client"), QStringLiteral("name"));
    const std::optional<QString> terminalUuid = nestedTextAt(claim, QStringLiteral("terminal"), QStringLiteral("uuid"));
    if (!services || !services->controller())
        co_return;
    // The change of phase replaces (and destroys) this screen: nothing of it is touched
    // after this call.
    services->controller()->terminalPaired(clientName, *token, terminalUuid);
}
