#include "fake_waiter_api.h"

#include "core/app_config.h"

#include <QJsonArray>

FakeWaiterApi::FakeWaiterApi(SessionStore &session)
    : WaiterApi(AppConfig(QStringLiteral("http://127.0.0.1:9")), session)
{
}

QJsonValue FakeWaiterApi::respond(const QString &operation, const QVariantMap &arguments)
{
    m_calls.append(operation);
    m_arguments.insert(operation, arguments);
    const auto it = m_answers.constFind(operation);
    if (it == m_answers.constEnd())
        return QJsonValue();
    if (const auto *error = std::get_if<ApiException>(&*it))
        throw *error;
    return std::get<QJsonValue>(*it);
}

QCoro::Task<QJsonObject> FakeWaiterApi::pairStart()
{
    co_return respond(QStringLiteral("pairStart")).toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::pairStatus(QString pairingUuid)
{
    co_return respond(QStringLiteral("pairStatus"), {{QStringLiteral("uuid"), pairingUuid}}).toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::pairClaim(QString pairingUuid)
{
    co_return respond(QStringLiteral("pairClaim"), {{QStringLiteral("uuid"), pairingUuid}}).toObject();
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
    co_return respond(QStringLiteral("login"), arguments).toObject();
}

QCoro::Task<> FakeWaiterApi::logout()
{
    try {
        respond(QStringLiteral("logout"));
    } catch (const ApiException &) {
        // The real client never fails here either.
    }
    co_return;
}

QCoro::Task<> FakeWaiterApi::closeSession()
{
    respond(QStringLiteral("closeSession"));
    co_return;
}

QCoro::Task<QJsonObject> FakeWaiterApi::bootstrap()
{
    co_return respond(QStringLiteral("bootstrap")).toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::tables()
{
    co_return respond(QStringLiteral("tables")).toObject();
}

QCoro::Task<QJsonArray> FakeWaiterApi::orders(QString scope, std::optional<qint64> waiterId)
{
    QVariantMap arguments{{QStringLiteral("scope"), scope}};
    if (waiterId)
        arguments.insert(QStringLiteral("waiter_id"), *waiterId);
    co_return respond(QStringLiteral("orders"), arguments).toArray();
}

QCoro::Task<QJsonArray> FakeWaiterApi::kioskOrders()
{
    co_return respond(QStringLiteral("kioskOrders")).toArray();
}

QCoro::Task<QJsonObject> FakeWaiterApi::createOrder(QString clientUuid, QJsonArray items, QString localReference,
                                                    QString note, std::optional<QDateTime> occurredAt,
                                                    QString preparationPrintMode, QString serviceMode,
                                                    std::optional<qint64> tableId)
{
    QVariantMap arguments{{QStringLiteral("client_uuid"), clientUuid},
                          {QStringLiteral("items"), items.toVariantList()},
                          {QStringLiteral("local_reference"), localReference},
                          {QStringLiteral("note"), note},
                          {QStringLiteral("preparation_print_mode"), preparationPrintMode},
                          {QStringLiteral("service_mode"), serviceMode}};
    if (occurredAt)
        arguments.insert(QStringLiteral("occurred_at"), *occurredAt);
    if (tableId)
        arguments.insert(QStringLiteral("table_id"), *tableId);
    co_return respond(QStringLiteral("createOrder"), arguments).toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::payOrder(qint64 orderId, QString paymentMethod, QString receiptPrintMode)
{
    co_return respond(QStringLiteral("payOrder"), {{QStringLiteral("order_id"), orderId},
                                                   {QStringLiteral("payment_method"), paymentMethod},
                                                   {QStringLiteral("receipt_print_mode"), receiptPrintMode}})
        .toObject();
}

QCoro::Task<QJsonObject> FakeWaiterApi::confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId)
{
    QVariantMap arguments{{QStringLiteral("order_id"), orderId}};
    if (tableId)
        arguments.insert(QStringLiteral("table_id"), *tableId);
    co_return respond(QStringLiteral("confirmKioskOrder"), arguments).toObject();
}

QCoro::Task<> FakeWaiterApi::printLabels(qint64 orderId, int arabicFontSize, QString language)
{
    respond(QStringLiteral("printLabels"), {{QStringLiteral("order_id"), orderId},
                                            {QStringLiteral("arabic_font_size"), arabicFontSize},
                                            {QStringLiteral("language"), language}});
    co_return;
}

QCoro::Task<QString> FakeWaiterApi::updateTicketNumberMode(QString mode)
{
    co_return respond(QStringLiteral("updateTicketNumberMode"), {{QStringLiteral("mode"), mode}}).toString();
}
