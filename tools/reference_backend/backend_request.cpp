#include "backend_request.h"

#include "backend_refusal.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

} // namespace

BackendRequest BackendRequest::fromHttp(const QHttpServerRequest &request)
{
    BackendRequest copy;
    copy.method = methodName(request.method());
    copy.path = request.url().path();
    copy.query = request.query();
    copy.headers = request.headers();
    copy.body = request.body();
    copy.remoteAddress = request.remoteAddress();
    return copy;
}

QByteArray BackendRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString BackendRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    static const QByteArray scheme = "bearer ";
    if (!value.toLower().startsWith(scheme))
        return {};
    return QString::fromUtf8(value.mid(scheme.size()).trimmed());
}

QJsonObject BackendRequest::jsonBody() const
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw BackendRefusal::invalid(QStringLiteral("Requête invalide."), QStringLiteral("invalid_body"));
    return document.object();
}
