#pragma once

#include "core/app_config.h"
#include "core/session_store.h"
#include "models/order_request_line.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The terminal's only client of the restaurant backend (JSON over HTTPS under
// "/api/v1/waiter"). Every failure of an exchange arrives as an ApiException. Redirects are never
// followed, a successful answer that is not a JSON object counts as no answer, and a POST is
// never sent twice by the HTTP stack itself.
// Operations are virtual so that tests of the callers can replace the backend.
class WaiterApi : public QObject
{
    Q_OBJECT
public:
    struct Timeouts
    {
        std::chrono::milliseconds connect{12000};
        std::chrono::milliseconds receive{25000};
    };

    WaiterApi(AppConfig config, SessionStore &session, QObject *parent = nullptr);
    WaiterApi(AppConfig config, SessionStore &session, Timeouts timeouts, QObject *parent = nullptr);
    ~WaiterApi() override;

    virtual QCoro::Task<QJsonObject> pairStart();
    virtual QCoro::Task<QJsonObject> pairStatus(QString pairingUuid);
    virtual QCoro::Task<QJsonObject> pairClaim(QString pairingUuid);
    virtual QCoro::Task<QJsonObject> login(std::optional<QString> email, std::optional<QString> password,
                                           std::optional<QString> pin);
    // Never fails for network or HTTP reasons.
    virtual QCoro::Task<> logout();
    virtual QCoro::Task<> closeSession();
    virtual QCoro::Task<QJsonObject> bootstrap();
    virtual QCoro::Task<QJsonObject> tables();
    virtual QCoro::Task<QJsonArray> orders(QString scope, std::optional<qint64> waiterId);
    virtual QCoro::Task<QJsonArray> kioskOrders();
    virtual QCoro::Task<QJsonObject> createOrder(QString clientUuid, QList<OrderRequestLine> items,
                                                 QString localReference, QString note,
                                                 std::optional<QDateTime> occurredAt, QString preparationPrintMode,
                                                 QString serviceMode, std::optional<qint64> tableId);
    virtual QCoro::Task<QJsonObject> payOrder(qint64 orderId, QString paymentMethod, QString receiptPrintMode);
    virtual QCoro::Task<QJsonObject> confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId);
    virtual QCoro::Task<> printLabels(qint64 orderId, int arabicFontSize, QString language);
    virtual QCoro::Task<QString> updateTicketNumberMode(QString mode);

    // The version text sent as "X-App-Version" (and in "User-Agent").
    [[nodiscard]] QString appVersion();
    // The language sent as "Accept-Language": the terminal's current one ("fr" until set).
    void setLanguage(const QString &language);

    // Path of the waiter interface below the configured base URL.
    static constexpr auto kApiPath = "/api/v1/waiter";

private:
    struct Exchange; // one request: method, path, query and optional body

    // Prepares, sends and decodes one request; every failure of the exchange becomes an ApiException.
    QCoro::Task<QJsonObject> send(Exchange exchange);
    QCoro::Task<std::optional<QString>> credentialFor(QString path);
    [[nodiscard]] QNetworkRequest prepareRequest(const Exchange &exchange, const std::optional<QString> &token);
    [[nodiscard]] QNetworkReply *issue(const Exchange &exchange, const QNetworkRequest &request);

    AppConfig m_config;
    SessionStore &m_session;
    Timeouts m_timeouts;
    QNetworkAccessManager *m_network = nullptr;
    std::optional<QString> m_version;
    QString m_language = QStringLiteral("fr");
    QByteArray m_userAgent;
};
