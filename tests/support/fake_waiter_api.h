#pragma once

#include "core/api_exception.h"
#include "core/waiter_api.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>

#include <variant>

// A backend client whose answers are scripted per operation name ("login", "bootstrap", …).
// An operation without a script answers an empty object (or list); every call is recorded.
class FakeWaiterApi : public WaiterApi
{
public:
    using Answer = std::variant<QJsonValue, ApiException>;

    explicit FakeWaiterApi(SessionStore &session);

    void answer(const QString &operation, const QJsonValue &value) { m_answers.insert(operation, value); }
    void fail(const QString &operation, const ApiException &error) { m_answers.insert(operation, error); }
    [[nodiscard]] QStringList calls() const { return m_calls; }
    [[nodiscard]] QVariantMap lastArguments(const QString &operation) const { return m_arguments.value(operation); }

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
    QCoro::Task<QJsonObject> createOrder(QString clientUuid, QJsonArray items, QString localReference, QString note,
                                         std::optional<QDateTime> occurredAt, QString preparationPrintMode,
                                         QString serviceMode, std::optional<qint64> tableId) override;
    QCoro::Task<QJsonObject> payOrder(qint64 orderId, QString paymentMethod, QString receiptPrintMode) override;
    QCoro::Task<QJsonObject> confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId) override;
    QCoro::Task<> printLabels(qint64 orderId, int arabicFontSize, QString language) override;
    QCoro::Task<QString> updateTicketNumberMode(QString mode) override;

private:
    // Records the call and returns the scripted value, or throws the scripted failure.
    QJsonValue respond(const QString &operation, const QVariantMap &arguments = {});

    QHash<QString, Answer> m_answers;
    QHash<QString, QVariantMap> m_arguments;
    QStringList m_calls;
};
