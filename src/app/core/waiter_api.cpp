#include "core/waiter_api.h"

#include "core/api_exception.h"
#include "models/ordered_json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cstring>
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

QByteArray createOrderBody(const QString &clientUuid, const QList<OrderRequestLine> &items,
                           const QString &localReference, const QString &note,
                           const std::optional<QDateTime> &occurredAt, const QString &preparationPrintMode,
                           const QString &serviceMode, std::optional<qint64> tableId)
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
    body.append(QStringLiteral("items"), toJsonArray(items));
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

// The body of a successful answer: an empty body is an empty object. Any other body that is not
// a JSON object (a captive portal's page, a cut or garbled answer) is no answer at all: a caller
// that took it for an accepted exchange would drop an order the backend may never have stored.
QJsonObject answerObject(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ApiException::from(std::nullopt, QByteArray());
    return document.object();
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
    // Redirects are not followed (a redirect would carry the credentials elsewhere and turn a
    // POST into a GET): whatever sent one is not the backend answering.
    if (status >= 300 && status < 400)
        throw ApiException::from(std::nullopt, QByteArray());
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

// QNetworkAccessManager has no connect time-out: the timer runs from issue until something shows
// that the connection is up, and aborts the reply otherwise: the request written (requestSent,
// which Qt 6.4 emits for every request shape we issue, see issue()), a body being uploaded, or
// the answer's head. (Named apart from core/reply_timeouts.h's, which does not watch the upload.)
void armRequestConnectTimeout(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::requestSent, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(timeout);
}

// The body of a request that must not be sent twice. QNetworkAccessManager sends a request again
// by itself when its connection closes before the answer; no request attribute turns that off in
// Qt 6.4, but a resend needs the body from the start, and this device cannot go back there: the
// resend fails (ContentReSendError, no answer) instead of reaching the backend a second time.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, static_cast<size_t>(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

// "Tavelo/<version> (<system>; <processor>)", in the printable ASCII a header may hold.
QByteArray userAgent(const QString &version)
{
    QString platform = QSysInfo::prettyProductName() + QStringLiteral("; ") + QSysInfo::currentCpuArchitecture();
    for (QChar &c : platform) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('(') || c == QLatin1Char(')'))
            c = QLatin1Char('_');
    }
    return QStringLiteral("Tavelo/%1 (%2)").arg(version, platform).toLatin1();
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
{ }

WaiterApi::WaiterApi(AppConfig config, SessionStore &session, Timeouts timeouts, QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_session(session),
      m_timeouts(timeouts),
      m_network(new QNetworkAccessManager(this))
{ }

WaiterApi::~WaiterApi() = default;

void WaiterApi::setLanguage(const QString &language)
{
    // The code is whatever the user chose; only a plain language tag may go into a header.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{1,8}([-_][A-Za-z0-9]{1,8})*$"));
    m_language = tag.match(language).hasMatch() ? language : QStringLiteral("fr");
}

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
    const QByteArray body =
        OrderedJson::object({{QStringLiteral("name"), QStringLiteral("Téléphone serveur")}}).toJson();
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

QCoro::Task<QJsonObject> WaiterApi::createOrder(QString clientUuid, QList<OrderRequestLine> items,
                                                QString localReference, QString note,
                                                std::optional<QDateTime> occurredAt, QString preparationPrintMode,
                                                QString serviceMode, std::optional<qint64> tableId)
{
    const QByteArray body = createOrderBody(clientUuid, items, localReference, note, occurredAt, preparationPrintMode,
                                            serviceMode, tableId);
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
    const QByteArray body = OrderedJson::object({{QStringLiteral("language"), language},
                                                 {QStringLiteral("arabic_font_size"), arabicFontSize}})
                                .toJson();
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
    if (m_userAgent.isEmpty())
        m_userAgent = userAgent(appVersion()); // the system's name is read from files: once
    request.setRawHeader("User-Agent", m_userAgent);
    request.setRawHeader("Accept-Language", m_language.toLatin1());
    if (exchange.body)
        request.setRawHeader("Content-Type", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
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
        if (exchange.body) {
            // The body is read straight from a device that cannot be rewound, so the POST is never
            // sent twice by Qt itself (see OneShotBody).
            QNetworkRequest oneShot = request;
            oneShot.setHeader(QNetworkRequest::ContentLengthHeader, exchange.body->size());
            oneShot.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto *body = new OneShotBody(*exchange.body, nullptr);
            reply = m_network->post(oneShot, body);
            body->setParent(reply);
        } else {
            // Without any upload device: Qt 6.4 emits requestSent for it, which it does not for an
            // empty body, so the connect time-out ends when the connection is up. Qt may send these
            // again after a dropped connection; the claim, the sign-out and the session close give
            // the same outcome when repeated.
            QNetworkRequest bodiless = request;
            bodiless.setHeader(QNetworkRequest::ContentLengthHeader, 0);
            reply = m_network->sendCustomRequest(bodiless, "POST");
        }
        break;
    case Exchange::Method::Put:
        reply = m_network->put(request, exchange.body.value_or(QByteArray()));
        break;
    }
    armRequestConnectTimeout(reply, m_timeouts.connect);
    return reply;
}
