#pragma once

#include "core/api_exception.h"
#include "core/waiter_api.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <variant>

// A backend client whose answers are scripted per operation name ("login", "bootstrap", …).
// An operation without a script answers an empty object (or list); every call is recorded.
class FakeWaiterApi : public WaiterApi
{
public:
    using Answer = std::variant<QJsonValue, ApiException>;
    // Chooses the answer of one call from its arguments.
    using Responder = std::function<Answer(const QVariantMap &arguments)>;

    explicit FakeWaiterApi(SessionStore &session);

    void answer(const QString &operation, const QJsonValue &value) { m_answers.insert(operation, value); }
    void fail(const QString &operation, const ApiException &error) { m_answers.insert(operation, error); }
    // Wins over answer() and fail() for that operation.
    void respondWith(const QString &operation, Responder responder) { m_responders.insert(operation, responder); }
    [[nodiscard]] QStringList calls() const { return m_calls; }
    [[nodiscard]] QVariantMap lastArguments(const QString &operation) const { return m_arguments.value(operation); }
    // The arguments of every call of that operation, oldest first.
    [[nodiscard]] QList<QVariantMap> callsTo(const QString &operation) const { return m_history.value(operation); }

    // Calls of a held operation are recorded at once but answered only after release(), with
    // the script as it is then: tests use it to act while a call is in flight.
    void hold(const QString &operation) { m_held.insert(operation); }
    void release(const QString &operation);

    QCoro::Task<QJsonObject> pairStart() override;
    QCoro::Task<QJsonObject> pairStatus(QString pairingUuid) override;
    QCoro::Task<QJsonObject> pairClaim(QString pairingUuid) override;
    QCoro::Task<QJsonObject> login(std::optional<QString> email, std::optional<QString> password,
                                   std::optional<QString> pin) override;
    QCoro::Task<> logout() override;
    QCoro::Task<> closeSession() override;
    QCoro::Task<QJsonObject> bootstrap() override;
    QCoro::Task<QJsonObject> tables() override;
    QCoro::Task<QJsonArray> orders(QString scope, std::optional<qint64> waiterId) override;
    QCoro::Task<QJsonArray> kioskOrders() override;
    QCoro::Task<QJsonObject> createOrder(QString clientUuid, QList<OrderRequestLine> items, QString localReference,
                                         QString note, std::optional<QDateTime> occurredAt,
                                         QString preparationPrintMode, QString serviceMode,
                                         std::optional<qint64> tableId) override;
    QCoro::Task<QJsonObject> payOrder(qint64 orderId, QString paymentMethod, QString receiptPrintMode) override;
    QCoro::Task<QJsonObject> confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId) override;
    QCoro::Task<> printLabels(qint64 orderId, int arabicFontSize, QString language) override;
    QCoro::Task<QString> updateTicketNumberMode(QString mode) override;

private:
    struct HeldCall;

    // Records the call, waits while the operation is held, then returns the scripted value or
    // throws the scripted failure.
    QCoro::Task<QJsonValue> reply(const char *operation, QVariantMap arguments);
    [[nodiscard]] QJsonValue respond(const QString &operation, const QVariantMap &arguments) const;

    QHash<QString, Answer> m_answers;
    QHash<QString, Responder> m_responders;
    QHash<QString, QVariantMap> m_arguments;
    QHash<QString, QList<QVariantMap>> m_history;
    QStringList m_calls;
    QSet<QString> m_held;
    QHash<QString, QList<std::coroutine_handle<>>> m_waiting;
};
