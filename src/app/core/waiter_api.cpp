#include "core/waiter_api.h"

#include "core/api_exception.h"
#include "models/ordered_json.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

QJsonValue idOrNull(std::optional<qint64> id)
{
    return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null);
}

// Path segments built from caller data stay one segment, whatever they hold.
QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString orderPath(qint64 orderId, const char *action)
{
    return QStringLiteral("/orders/") + QString::number(orderId) + QLatin1Char('/') + QLatin1String(action);
}

QByteArray loginBody(const std::optional<QString> &email, const std::optional<QString> &password,
                     const std::optional<QString> &pin)
{
    OrderedJson body = OrderedJson::object();
    if (pin && !pin->isEmpty())
        body.append(QStringLiteral("pin"), *pin);
    if (email && !email->isEmpty())
        body.append(QStringLiteral("email"), *email);
    if (password && !password->isEmpty())
        body.append(QStringLiteral("password"), *password);
    return body.toJson();
}

QByteArray createOrderBody(const QString &clientUuid, const QJsonArray &items, const QString &localReference,
                           const QString &note, const std::optional<QDateTime> &occurredAt,
                           const QString &preparationPrintMode, const QString &serviceMode,
                           std::optional<qint64> tableId)
{
    OrderedJson body = OrderedJson::object();
    if (!clientUuid.isEmpty())
        body.append(QStringLiteral("client_uuid"), clientUuid);
    body.append(QStringLiteral("table_id"), idOrNull(tableId));
    if (!serviceMode.isEmpty())
        body.append(QStringLiteral("service_mode"), serviceMode);
    const QString trimmedNote = note.trimmed();
    if (!trimmedNote.isEmpty())
        body.append(QStringLiteral("note"), trimmedNote);
    body.append(QStringLiteral("items"), items);
    if (!localReference.isEmpty())
        body.append(QStringLiteral("local_reference"), localReference);
    const QString printMode = preparationPrintMode.trimmed();
    if (!printMode.isEmpty())
        body.append(QStringLiteral("preparation_print_mode"), printMode);
    // Milliseconds are kept so that two orders taken within one second stay ordered; an invalid
    // time cannot be written and counts as no time.
    if (occurredAt && occurredAt->isValid())
        body.append(QStringLiteral("occurred_at"), occurredAt->toUTC().toString(Qt::ISODateWithMs));
    return body.toJson();
}

QByteArray payOrderBody(const QString &paymentMethod, const QString &receiptPrintMode)
{
    OrderedJson body = OrderedJson::object();
    body.append(QStringLiteral("payment_method"), paymentMethod);
    const QString printMode = receiptPrintMode.trimmed();
    if (!printMode.isEmpty())
        body.append(QStringLiteral("receipt_print_mode"), printMode);
    return body.toJson();
}

// A successful answer whose body is empty, not JSON or not an object reads as an empty object:
// callers read named fields with their own fallbacks, so an unexpected body degrades to "fields
// absent" instead of failing an exchange the backend has accepted.
QJsonObject answerObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Decides on the HTTP status rather than on error(): a 4xx or 5xx answer sets error() but its
// body holds the backend's reason.
QJsonObject decodeAnswer(QNetworkReply &reply)
{
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply.error();
    // Only our own time-outs abort a reply; the status line may have come before the stall, but
    // no complete answer did.
    if (!statusAttribute.isValid() || error == QNetworkReply::OperationCanceledError)
        throw ApiException::from(std::nullopt, QByteArray());
    const int status = statusAttribute.toInt();
    const QByteArray body = reply.readAll();
    const bool successful = status >= 200 && status < 300;
    if (successful && error == QNetworkReply::NoError)
        return answerObject(body);
    // A success cut short by the connection is no answer either: an order sent again later is
    // deduplicated by its client uuid, whereas a refusal would drop it.
    if (successful)
        throw ApiException::from(std::nullopt, QByteArray());
    throw ApiException::from(status, body);
}

// QNetworkAccessManager has no connect time-out: the timer runs from issue until the request is
// on the wire (requestSent also fires on a reused connection) and aborts the reply otherwise.
void armConnectTimeout(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::requestSent, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(timeout);
}

// QCoro resumes the coroutine inside the reply's finished() signal, so the reply may only be
// deleted later.
struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

struct WaiterApi::Exchange
{
    enum class Method { Get, Post, Put };

    Method method = Method::Get;
    QString path;
    QUrlQuery query;
    std::optional<QByteArray> body;

    static Exchange get(QString path) { return Exchange{Method::Get, std::move(path), QUrlQuery(), std::nullopt}; }
    static Exchange post(QString path, std::optional<QByteArray> body = std::nullopt)
    {
        return Exchange{Method::Post, std::move(path), QUrlQuery(), std::move(body)};
    }
    static Exchange put(QString path, QByteArray body)
    {
        return Exchange{Method::Put, std::move(path), QUrlQuery(), std::move(body)};
    }
};

WaiterApi::WaiterApi(AppConfig config, SessionStore &session, QObject *parent)
    : WaiterApi(std::move(config), session, Timeouts(), parent)
{
}

WaiterApi::WaiterApi(AppConfig config, SessionStore &session, Timeouts timeouts, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_session(session),
      m_timeouts(timeouts),
      m_network(new QNetworkAccessManager(this))
{
}

WaiterApi::~WaiterApi() = default;

QString WaiterApi::appVersion()
{
    if (!m_version) {
        const QString text = AppConfig::versionText().trimmed();
        m_version = text.isEmpty() ? QStringLiteral("0.0.0") : text;
    }
    return *m_version;
}

QCoro::Task<QJsonObject> WaiterApi::pairStart()
{
    const QByteArray body = OrderedJson::object({{QStringLiteral("name"), QStringLiteral("Téléphone serveur")}}).toJson();
    return send(Exchange::post(QStringLiteral("/pair"), body));
}

QCoro::Task<QJsonObject> WaiterApi::pairStatus(QString pairingUuid)
{
    return send(Exchange::get(QStringLiteral("/pair/") + segment(pairingUuid)));
}

QCoro::Task<QJsonObject> WaiterApi::pairClaim(QString pairingUuid)
{
    return send(Exchange::post(QStringLiteral("/pair/") + segment(pairingUuid) + QStringLiteral("/claim")));
}

QCoro::Task<QJsonObject> WaiterApi::login(std::optional<QString> email, std::optional<QString> password,
                                          std::optional<QString> pin)
{
    return send(Exchange::post(QStringLiteral("/login"), loginBody(email, password, pin)));
}

QCoro::Task<> WaiterApi::logout()
{
    const Exchange exchange = Exchange::post(QStringLiteral("/logout"));
    try {
        co_await send(exchange);
    } catch (const ApiException &) {
        // Signing out on the terminal must not depend on the backend hearing about it.
    }
}

QCoro::Task<> WaiterApi::closeSession()
{
    const Exchange exchange = Exchange::post(QStringLiteral("/session/close"));
    co_await send(exchange);
}

QCoro::Task<QJsonObject> WaiterApi::bootstrap()
{
    return send(Exchange::get(QStringLiteral("/bootstrap")));
}

QCoro::Task<QJsonObject> WaiterApi::tables()
{
    return send(Exchange::get(QStringLiteral("/tables")));
}

QCoro::Task<QJsonArray> WaiterApi::orders(QString scope, std::optional<qint64> waiterId)
{
    Exchange exchange = Exchange::get(QStringLiteral("/orders"));
    exchange.query.addQueryItem(QStringLiteral("scope"), scope);
    if (waiterId)
        exchange.query.addQueryItem(QStringLiteral("waiter_id"), QString::number(*waiterId));
    const QJsonObject answer = co_await send(exchange);
    co_return answer.value(QLatin1String("orders")).toArray();
}

QCoro::Task<QJsonArray> WaiterApi::kioskOrders()
{
    Exchange exchange = Exchange::get(QStringLiteral("/orders/kiosk"));
    exchange.query.addQueryItem(QStringLiteral("pending"), QStringLiteral("0"));
    const QJsonObject answer = co_await send(exchange);
    co_return answer.value(QLatin1String("orders")).toArray();
}

QCoro::Task<QJsonObject> WaiterApi::createOrder(QString clientUuid, QJsonArray items, QString localReference,
                                                QString note, std::optional<QDateTime> occurredAt,
                                                QString preparationPrintMode, QString serviceMode,
                                                std::optional<qint64> tableId)
{
    const QByteArray body = createOrderBody(clientUuid, items, localReference, note, occurredAt,
                                            preparationPrintMode, serviceMode, tableId);
    const Exchange exchange = Exchange::post(QStringLiteral("/orders"), body);
    const QJsonObject answer = co_await send(exchange);
    co_return answer.value(QLatin1String("order")).toObject();
}

QCoro::Task<QJsonObject> WaiterApi::payOrder(qint64 orderId, QString paymentMethod, QString receiptPrintMode)
{
    const QByteArray body = payOrderBody(paymentMethod, receiptPrintMode);
    const Exchange exchange = Exchange::post(orderPath(orderId, "pay"), body);
    const QJsonObject answer = co_await send(exchange);
    co_return answer.value(QLatin1String("order")).toObject();
}

QCoro::Task<QJsonObject> WaiterApi::confirmKioskOrder(qint64 orderId, std::optional<qint64> tableId)
{
    const QByteArray body = OrderedJson::object({{QStringLiteral("table_id"), idOrNull(tableId)}}).toJson();
    const Exchange exchange = Exchange::post(orderPath(orderId, "confirm"), body);
    const QJsonObject answer = co_await send(exchange);
    co_return answer.value(QLatin1String("order")).toObject();
}

QCoro::Task<> WaiterApi::printLabels(qint64 orderId, int arabicFontSize, QString language)
{
    const QByteArray body = OrderedJson::object({{QStringLiteral("language"), language}, {QStringLiteral("arabic_font_size"), arabicFontSize}}).toJson();
    const Exchange exchange = Exchange::post(orderPath(orderId, "labels"), body);
    co_await send(exchange);
}

QCoro::Task<QString> WaiterApi::updateTicketNumberMode(QString mode)
{
    const QByteArray body = OrderedJson::object({{QStringLiteral("ticket_number_mode"), mode}}).toJson();
    const Exchange exchange = Exchange::put(QStringLiteral("/settings"), body);
    const QJsonObject answer = co_await send(exchange);
    const QJsonValue stored = answer.value(QLatin1String("ticket_number_mode"));
    if (stored.isString())
        co_return stored.toString();
    // An answer without the mode means the backend kept what was asked, in its two-value form.
    if (mode == QLatin1String("local"))
        co_return QStringLiteral("local");
    co_return QStringLiteral("server");
}

QCoro::Task<QJsonObject> WaiterApi::send(Exchange exchange)
{
    const std::optional<QString> token = co_await credentialFor(exchange.path);
    const QNetworkRequest request = prepareRequest(exchange, token);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(issue(exchange, request));
    QNetworkReply *const pending = reply.get();
    co_await pending;
    co_return decodeAnswer(*reply);
}

QCoro::Task<std::optional<QString>> WaiterApi::credentialFor(QString path)
{
    // Pairing happens before the terminal holds any credential.
    if (path.startsWith(QLatin1String("/pair")))
        co_return std::nullopt;
    // Read at every request, never cached: a new sign-in takes effect on the next request.
    if (path == QLatin1String("/login")) {
        const std::optional<QString> terminalToken = co_await m_session.terminalToken();
        co_return terminalToken;
    }
    const std::optional<QString> apiToken = co_await m_session.apiToken();
    co_return apiToken;
}

QNetworkRequest WaiterApi::prepareRequest(const Exchange &exchange, const std::optional<QString> &token)
{
    QUrl url(m_config.baseUrl() + QLatin1String(kApiPath) + exchange.path);
    if (!exchange.query.isEmpty())
        url.setQuery(exchange.query);
    QNetworkRequest request(url);
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Terminal-Platform", "android");
    request.setRawHeader("X-App-Version", appVersion().toUtf8());
    if (exchange.body)
        request.setRawHeader("Content-Type", "application/json");
    // An inactivity time-out: it trips when the backend stops sending, not on a slow trickle.
    request.setTransferTimeout(static_cast<int>(m_timeouts.receive.count()));
    return request;
}

QNetworkReply *WaiterApi::issue(const Exchange &exchange, const QNetworkRequest &request)
{
    QNetworkReply *reply = nullptr;
    switch (exchange.method) {
    case Exchange::Method::Get:
        reply = m_network->get(request);
        break;
    case Exchange::Method::Post:
        reply = m_network->post(request, exchange.body.value_or(QByteArray()));
        break;
    case Exchange::Method::Put:
        reply = m_network->put(request, exchange.body.value_or(QByteArray()));
        break;
    }
    armConnectTimeout(reply, m_timeouts.connect);
    return reply;
}
