/*
 * Every overridden backend operation packs its parameters into a QVariantMap under the key names
 * used below and passes it, with the operation name, to reply(). reply() records the call and
 * suspends through HeldCall while the operation is held. It then asks respond() for the answer: a
 * responder, else a scripted value or failure, else a null value. Each operation converts the JSON
 * value to the type it returns. hold() and release() share m_held and m_waiting, and release()
 * clears the hold and queues the resumption of every waiting call on the event loop.
 */
#include "fake_waiter_api.h"

#include "core/app_config.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaObject>

// Suspends a call of a held operation until release() resumes it from the event loop.
struct FakeWaiterApi::HeldCall
{
    FakeWaiterApi *api;
    QString operation;

    // The hold is checked when the call reaches its co_await, so a call made before hold() or
    // after release() never suspends.
    bool await_ready() const { return !api->m_held.contains(operation); }
    // The handle stays in m_waiting until release() takes it out and schedules its resumption.
    void await_suspend(std::coroutine_handle<> waiter) { api->m_waiting[operation].append(waiter); }
    void await_resume() const noexcept { }
};

// The base class needs a configuration, but the overrides below answer from the script and never
// call the base class, so they do not contact this address.
FakeWaiterApi::FakeWaiterApi(SessionStore &session)
    : WaiterApi(AppConfig(QStringLiteral("http://127.0.0.1:9")), session)
{ }

void FakeWaiterApi::release(const QString &operation)
{
    // The hold is cleared first, so calls made after release() answer at once instead of joining
    // the list taken here.
    m_held.remove(operation);
    const QList<std::coroutine_handle<>> waiters = m_waiting.take(operation);
    for (const std::coroutine_handle<> waiter : waiters) {
        // Resumption is queued instead of done here, so release() returns before any held call
        // continues; the calls resume on a later event-loop turn, in the order they arrived.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<QJsonValue> FakeWaiterApi::reply(const char *operation, QVariantMap arguments)
{
    const QString name = QString::fromLatin1(operation);
    // The call is recorded before the hold is checked, so calls(), lastArguments() and callsTo()
    // already show a held call.
    m_calls.append(name);
    m_arguments.insert(name, arguments);
    m_history[name].append(arguments);
    HeldCall held{this, name};
    co_await held;
    // The answer is looked up only after resumption, so a script changed while the call was held
    // is the one used.
    const QJsonValue value = respond(name, arguments);
    co_return value;
}

QJsonValue FakeWaiterApi::respond(const QString &operation, const QVariantMap &arguments) const
{
    // A default Answer holds a null QJsonValue; with no responder and no script the call returns
    // it, and the caller's toObject(), toArray() or toString() turns it into an empty object, list
    // or string.
    Answer answer;
    if (const auto responder = m_responders.constFind(operation); responder != m_responders.constEnd())
        answer = (*responder)(arguments);
    else if (const auto scripted = m_answers.constFind(operation); scripted != m_answers.constEnd())
        answer = *scripted;
    // A scripted ApiException is thrown as a copy into the awaiting coroutine, so the caller sees
    // it from its co_await.
    if (const auto *error = std::get_if<ApiException>(&answer))
        throw *error;
    return std::get<QJsonValue>(answer);
}

QCoro::Task<QJsonObject> FakeWaiterApi::pairStart()
{
    const QVariantMap arguments;
    const QJsonValue value = co_await reply("pairStart", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::pairStatus(QString pairingUuid)
{
    const QVariantMap arguments{{QStringLiteral("uuid"), pairingUuid}};
    const QJsonValue value = co_await reply("pairStatus", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::pairClaim(QString pairingUuid)
{
    const QVariantMap arguments{{QStringLiteral("uuid"), pairingUuid}};
    const QJsonValue value = co_await reply("pairClaim", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::login(std::optional<QString> email, std::optional<QString> password,
                                              std::optional<QString> pin)
{
    QVariantMap arguments;
    if (email)
        arguments.insert(QStringLiteral("email"), *email);
    if (password)
        arguments.insert(QStringLiteral("password"), *password);
    if (pin)
        arguments.insert(QStringLiteral("pin"), *pin);
    const QJsonValue value = co_await reply("login", arguments);
    co_return value.toObject();
}

QCoro::Task<> FakeWaiterApi::logout()
{
    const QVariantMap arguments;
    // Only logout swallows a scripted ApiException; closeSession and every other operation here
    // let it reach the caller.
    try {
        co_await reply("logout", arguments);
    } catch (const ApiException &) {
        // The real client never fails here either.
    }
}

QCoro::Task<> FakeWaiterApi::closeSession()
{
    const QVariantMap arguments;
    co_await reply("closeSession", arguments);
}

QCoro::Task<QJsonObject> FakeWaiterApi::bootstrap()
{
    const QVariantMap arguments;
    const QJsonValue value = co_await reply("bootstrap", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::tables()
{
    const QVariantMap arguments;
    const QJsonValue value = co_await reply("tables", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonArray> FakeWaiterApi::orders(QString scope, std::optional<qint64> waiterId)
{
    // waiter_id appears in the recorded arguments only when it is given, so a test can tell a
    // missing filter apart from any value.
    QVariantMap arguments{{QStringLiteral("scope"), scope}};
    if (waiterId)
        arguments.insert(QStringLiteral("waiter_id"), *waiterId);
    const QJsonValue value = co_await reply("orders", arguments);
    co_return value.toArray();
}

QCoro::Task<QJsonArray> FakeWaiterApi::kioskOrders()
{
    const QVariantMap arguments;
    const QJsonValue value = co_await reply("kioskOrders", arguments);
    co_return value.toArray();
}

QCoro::Task<QJsonObject> FakeWaiterApi::createOrder(QString clientUuid, QList<OrderRequestLine> items,
                                                    QString localReference, QString note,
                                                    std::optional<QDateTime> occurredAt, QString preparationPrintMode,
                                                    QString serviceMode, std::optional<qint64> tableId)
{
    // The items are recorded as the variant list of their JSON form; occurred_at and table_id
    // appear only when they are set.
    QVariantMap arguments{{QStringLiteral("client_uuid"), clientUuid},
                          {QStringLiteral("items"), toJsonArray(items).toVariantList()},
                          {QStringLiteral("local_reference"), localReference},
                          {QStringLiteral("note"), note},
                          {QStringLiteral("preparation_print_mode"), preparationPrintMode},
                          {QStringLiteral("service_mode"), serviceMode}};
    if (occurredAt)
        arguments.insert(QStringLiteral("occurred_at"), *occurredAt);
    if (tableId)
        arguments.insert(QStringLiteral("table_id"), *tableId);
    const QJsonValue value = co_await reply("createOrder", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::payOrder(qint64 orderId, QString paymentMethod, QString receiptPrintMode)
{
    const QVariantMap arguments{{QStringLiteral("order_id"), orderId},
                                {QStringLiteral("payment_method"), paymentMethod},
                                {QStringLiteral("receipt_print_mode"), receiptPrintMode}};
    const QJsonValue value = co_await reply("payOrder", arguments);
    co_return value.toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId)
{
    QVariantMap arguments{{QStringLiteral("order_id"), orderId}};
    if (tableId)
        arguments.insert(QStringLiteral("table_id"), *tableId);
    const QJsonValue value = co_await reply("confirmKioskOrder", arguments);
    co_return value.toObject();
}

QCoro::Task<> FakeWaiterApi::printLabels(qint64 orderId, int arabicFontSize, QString language)
{
    const QVariantMap arguments{{QStringLiteral("order_id"), orderId},
                                {QStringLiteral("arabic_font_size"), arabicFontSize},
                                {QStringLiteral("language"), language}};
    co_await reply("printLabels", arguments);
}

QCoro::Task<QString> FakeWaiterApi::updateTicketNumberMode(QString mode)
{
    const QVariantMap arguments{{QStringLiteral("mode"), mode}};
    const QJsonValue value = co_await reply("updateTicketNumberMode", arguments);
    co_return value.toString();
}
